#include "sourceprobe.h"

#include "childprocess.h"
#include "packettally.h"
#include "probereading.h"

#include <filesystem>
#include <system_error>

namespace quillmere::fit {
namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Says what is wrong with a path that is no file to read, before ffprobe
// says it less plainly ("Invalid data found" for an empty file).
std::optional<ProbeError> CheckIsFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    std::string problem;
    if (status.type() == std::filesystem::file_type::not_found) {
        problem = "there is no such file";
    } else if (status.type() == std::filesystem::file_type::directory) {
        problem = "it is a folder, not a file";
    } else if (status.type() == std::filesystem::file_type::regular &&
               std::filesystem::file_size(path, error) == 0 && !error) {
        problem = "the file is empty";
    }
    if (problem.empty()) {
        return std::nullopt;
    }
    return ProbeError{ProbeFailure::Unreadable, "cannot read " + Quoted(path) + ": " + problem};
}

// Nothing when the run succeeded.
std::optional<ProbeError> RunFailure(const std::string& path, const platform::ChildRun& run) {
    if (!run.started) {
        return ProbeError{ProbeFailure::ProberMissing, "cannot read " + Quoted(path) +
                                                           ": ffprobe did not start (" +
                                                           run.startError + ")"};
    }
    if (!run.exit.exited) {
        return ProbeError{ProbeFailure::Unreadable, "cannot read " + Quoted(path) +
                                                        ": ffprobe was ended by signal " +
                                                        std::to_string(run.exit.signal)};
    }
    if (run.exit.status != 0) {
        return ProberFailed(path, run.err);
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> DescribeCommand(const std::string& ffprobe, const std::string& path) {
    return {ffprobe,         "-v", "error",       "-print_format", "json", "-show_format",
            "-show_streams", "-i", "file:" + path};
}

std::vector<std::string> PacketListingCommand(const std::string& ffprobe, const std::string& path) {
    return {ffprobe, "-v",      "error", "-show_entries", std::string(PacketTally::kEntries),
            "-of",   "csv=p=0", "-i",    "file:" + path};
}

ProbeResult ProbeSource(const std::string& path, const std::string& ffprobe) {
    const std::optional<std::string> program = platform::FindProgram(ffprobe);
    if (!program) {
        return ProbeError{ProbeFailure::ProberMissing,
                          "cannot read " + Quoted(path) + ": " + ffprobe +
                              " was not found; it comes with the Debian package ffmpeg "
                              "(sudo apt-get install ffmpeg)"};
    }
    if (std::optional<ProbeError> notFile = CheckIsFile(path)) {
        return std::move(*notFile);
    }

    const platform::ChildRun described = platform::RunToEnd(DescribeCommand(*program, path));
    if (std::optional<ProbeError> failure = RunFailure(path, described)) {
        return std::move(*failure);
    }
    std::variant<StatedSource, ProbeError> stated = ReadStatedSource(path, described.out);
    if (ProbeError* error = std::get_if<ProbeError>(&stated)) {
        return std::move(*error);
    }

    PacketTally tally;
    const platform::ChildRun listed =
        platform::RunToEnd(PacketListingCommand(*program, path),
                           [&tally](std::string_view piece) { tally.Feed(piece); });
    if (std::optional<ProbeError> failure = RunFailure(path, listed)) {
        return std::move(*failure);
    }
    tally.Finish();
    return CompleteWithPackets(std::get<StatedSource>(std::move(stated)), tally);
}

} // namespace quillmere::fit
