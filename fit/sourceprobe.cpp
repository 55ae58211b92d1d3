/*
 * Reads a video file's facts by running ffprobe as a child program, by one of two paths.
 * ProbeSource first resolves the program and checks with stat that the path is a non-empty regular
 * file. Unless every packet is asked for, it then reads the file's own index from its first bytes.
 * When an index is found, ProbeWithIndex runs ffprobe for the description alone and tallies the
 * packets from that index. When there is no index, or it does not serve, ProbeWithPackets runs one
 * ffprobe that both describes the file and lists its packets, streaming that output into
 * DescribedPackets and reporting progress by byte position. Both paths bound each run with Limits
 * and turn how a run ended into a ProbeError through RunFailure.
 */
#include "sourceprobe.h"

#include "childprocess.h"
#include "describedpackets.h"
#include "indexreading.h"
#include "mp4index.h"
#include "packettally.h"
#include "probereading.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::fit {
namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Every read error names the quoted path; the failure kind is Unreadable unless a caller gives
// another.
ProbeError CannotRead(const std::string& path, const std::string& why,
                      ProbeFailure failure = ProbeFailure::Unreadable) {
    return ProbeError{failure, "cannot read " + Quoted(path) + ": " + why};
}

// Only a regular file that holds something is read. A FIFO would hold
// ffprobe in open() for ever; a device or a socket is no film. Says what is
// wrong before ffprobe says it less plainly ("Invalid data found" for an
// empty file).
std::variant<std::int64_t, ProbeError> CheckIsFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        // ENOENT and ENOTDIR both mean some part of the path is not there, so both read as "there
        // is no such file"; any other errno is given in strerror's words.
        return CannotRead(path, error == ENOENT || error == ENOTDIR ? "there is no such file"
                                                                    : std::strerror(error));
    }
    std::string problem;
    if (S_ISDIR(status.st_mode)) {
        problem = "it is a folder, not a file";
    } else if (S_ISFIFO(status.st_mode)) {
        problem = "it is a pipe (FIFO), not a file; only a regular file can be read";
    } else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        problem = "it is a device, not a file; only a regular file can be read";
    } else if (S_ISSOCK(status.st_mode)) {
        problem = "it is a socket, not a file; only a regular file can be read";
    } else if (!S_ISREG(status.st_mode)) {
        problem = "it is not a regular file";
    } else if (status.st_size == 0) {
        problem = "the file is empty";
    }
    if (!problem.empty()) {
        return CannotRead(path, problem);
    }
    // The size goes on to the index reader and to the progress fraction, and is never zero here.
    return static_cast<std::int64_t>(status.st_size);
}

// The first bytes, to tell the file's kind; empty when they cannot be read.
std::string Head(const std::string& path) {
    // O_NONBLOCK keeps open() from waiting should the path name a FIFO by now, and O_CLOEXEC keeps
    // the descriptor out of any child started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    std::array<char, 16> bytes{};
    // One read of up to 16 bytes: a short file gives fewer, and an error or end of file gives the
    // empty string.
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    return got > 0 ? std::string(bytes.data(), static_cast<std::size_t>(got)) : std::string{};
}

// Milliseconds as seconds to a truncated tenth: 60000 gives "60 s", 1550 gives "1.5 s".
std::string Seconds(std::chrono::milliseconds time) {
    const auto whole = time.count() / 1000;
    const auto tenths = time.count() % 1000 / 100;
    return std::to_string(whole) + (tenths != 0 ? "." + std::to_string(tenths) : "") + " s";
}

// Nothing when the run succeeded.
std::optional<ProbeError> RunFailure(const std::string& path, const platform::ChildRun& run,
                                     const ProbeOptions& options) {
    // A program that never started is reported as ProberMissing, with the reason from the start
    // attempt.
    if (!run.started) {
        return CannotRead(path, "ffprobe did not start (" + run.startError + ")",
                          ProbeFailure::ProberMissing);
    }
    // How the run was ended is checked before its exit status, so a run ended by the limits or by
    // stop is reported by that cause.
    switch (run.ended) {
    case platform::RunStop::Stopped:
        return ProbeError{ProbeFailure::Cancelled, "reading " + Quoted(path) + " was cancelled"};
    case platform::RunStop::Stalled:
        return CannotRead(path, "ffprobe made no progress for " + Seconds(options.stallAfter) +
                                    " (it wrote nothing and used no CPU) and was ended");
    case platform::RunStop::OutputLimit:
        // Shifting by 20 gives whole MiB: the default 64 << 20 bytes reads "64 MiB".
        return CannotRead(path, "ffprobe's description passed " +
                                    std::to_string(options.maxDescriptionBytes >> 20) +
                                    " MiB, more than any real file's; it was ended");
    case platform::RunStop::None:
        break;
    }
    if (!run.exit.exited) {
        return CannotRead(path, "ffprobe was ended by signal " + std::to_string(run.exit.signal));
    }
    if (run.exit.status != 0) {
        // A nonzero exit status is handed to ProberFailed together with the kept tail of stderr.
        return ProberFailed(path, run.err);
    }
    return std::nullopt;
}

// The stdout cap comes from the options and the stderr tail is always kKeptProberErrorBytes;
// ProbeWithPackets overrides the cap and the stop afterwards.
platform::RunLimits Limits(const ProbeOptions& options) {
    platform::RunLimits limits;
    limits.maxStdoutBytes = options.maxDescriptionBytes;
    limits.keptStderrBytes = kKeptProberErrorBytes;
    limits.stallAfter = options.stallAfter;
    limits.stop = options.stop;
    return limits;
}

// The description alone, and the packets from the file's index; nothing when
// the index does not serve, and the packets are read instead.
std::optional<ProbeResult> ProbeWithIndex(const std::string& path, const std::string& program,
                                          const FileIndex& index, std::int64_t fileBytes,
                                          const ProbeOptions& options) {
    const platform::ChildRun described =
        platform::RunToEnd(DescribeCommand(program, path), Limits(options));
    // A failed ffprobe or an unreadable description ends the probe here; only an index that cannot
    // give the packets falls back.
    if (std::optional<ProbeError> failure = RunFailure(path, described, options)) {
        return ProbeResult(std::move(*failure));
    }
    std::variant<StatedSource, ProbeError> stated = ReadStatedSource(path, described.out);
    if (ProbeError* error = std::get_if<ProbeError>(&stated)) {
        return ProbeResult(std::move(*error));
    }
    // A string from TallyFromIndex means the index does not serve; returning nothing makes
    // ProbeSource run ffprobe a second time, with packets.
    std::variant<PacketTally, std::string> tally =
        TallyFromIndex(index, described.out, std::get<StatedSource>(stated), fileBytes);
    if (std::holds_alternative<std::string>(tally)) {
        return std::nullopt;
    }
    return CompleteWithPackets(std::get<StatedSource>(std::move(stated)),
                               std::get<PacketTally>(tally));
}

ProbeResult ProbeWithPackets(const std::string& path, const std::string& program,
                             std::int64_t fileBytes, const ProbeOptions& options) {
    // The reader itself keeps the description within maxDescriptionBytes, because this run's
    // stdout is streamed unbounded.
    DescribedPackets reader(options.maxDescriptionBytes);
    platform::RunLimits limits = Limits(options);
    limits.maxStdoutBytes = 0; // streamed: the reader bounds what it keeps
    bool userStop = false;
    // The user's stop and the reader's own failure both end the run; userStop records which one it
    // was, so a run ended by the reader is not reported as cancelled.
    limits.stop = [&] {
        userStop = options.stop && options.stop();
        return userStop || reader.Failed();
    };
    // Starting at -1 means the first computed value, even 0, is always reported.
    long shownPermille = -1;
    const platform::ChildRun run = platform::RunToEnd(
        DescribedPacketsCommand(program, path), limits, [&](std::string_view piece) {
            reader.Feed(piece);
            const std::optional<std::int64_t> at = reader.Packets().FurthestPos();
            if (options.progress && at && fileBytes > 0) {
                // The fraction is clamped to 1; for example, a packet at byte 250,000,000 of
                // 1,000,000,000 gives 0.25, which is permille 250, and progress is called only
                // when the permille changes.
                const double fraction =
                    std::min(1.0, static_cast<double>(*at) / static_cast<double>(fileBytes));
                const long permille = std::lround(fraction * 1000);
                if (permille != shownPermille) {
                    shownPermille = permille;
                    options.progress(fraction);
                }
            }
        });
    // When the run was stopped only because the reader failed, RunFailure is skipped so that the
    // reader's own error is reported below.
    if (run.ended != platform::RunStop::Stopped || userStop) {
        if (std::optional<ProbeError> failure = RunFailure(path, run, options)) {
            return std::move(*failure);
        }
    }
    // The reader's verdicts are read only after Finish, in this order: the packets' error, then a
    // description that was too long, then any other reader failure.
    reader.Finish();
    if (reader.Packets().Failed()) {
        return CannotRead(path, "its packets: " + reader.Packets().Error());
    }
    if (reader.TooLong()) {
        return CannotRead(path, reader.Error() + "; it was ended");
    }
    if (reader.Failed()) {
        return CannotRead(path, reader.Error());
    }
    std::variant<StatedSource, ProbeError> stated = ReadStatedSource(path, reader.Description());
    if (ProbeError* error = std::get_if<ProbeError>(&stated)) {
        return std::move(*error);
    }
    return CompleteWithPackets(std::get<StatedSource>(std::move(stated)), reader.Packets());
}

} // namespace

// -v error limits stderr to errors, so the kept tail holds ffprobe's verdict; the JSON output is
// what ReadStatedSource parses.
std::vector<std::string> DescribeCommand(const std::string& ffprobe, const std::string& path) {
    return {ffprobe, "-v",           "error",         "-print_format",
            "json",  "-show_format", "-show_streams", "-show_chapters",
            "-i",    "file:" + path};
}

// Packet entries are limited to the five fields listed, which keeps the streamed output small.
std::vector<std::string> DescribedPacketsCommand(const std::string& ffprobe,
                                                 const std::string& path) {
    return {ffprobe,
            "-v",
            "error",
            "-print_format",
            "json=compact=1",
            "-show_format",
            "-show_streams",
            "-show_chapters",
            "-show_entries",
            "packet=stream_index,pts_time,duration_time,size,pos",
            "-i",
            "file:" + path};
}

// csv=p=0 leaves the section name off each line, so every line holds only the fields named by
// PacketTally::kEntries.
std::vector<std::string> PacketListingCommand(const std::string& ffprobe, const std::string& path) {
    return {ffprobe, "-v",      "error", "-show_entries", std::string(PacketTally::kEntries),
            "-of",   "csv=p=0", "-i",    "file:" + path};
}

// Default options, apart from the program to run.
ProbeResult ProbeSource(const std::string& path, const std::string& ffprobe) {
    ProbeOptions options;
    options.ffprobe = ffprobe;
    return ProbeSource(path, options);
}

ProbeResult ProbeSource(const std::string& path, const ProbeOptions& options) {
    // The program is resolved before the file is checked, so a missing ffprobe is reported even
    // when the path is also bad.
    const std::optional<std::string> program = platform::FindProgram(options.ffprobe);
    if (!program) {
        return ProbeError{ProbeFailure::ProberMissing,
                          "cannot read " + Quoted(path) + ": " + options.ffprobe +
                              " was not found; it comes with the Debian package ffmpeg "
                              "(sudo apt-get install ffmpeg)"};
    }
    std::variant<std::int64_t, ProbeError> file = CheckIsFile(path);
    if (ProbeError* notFile = std::get_if<ProbeError>(&file)) {
        return std::move(*notFile);
    }
    const std::int64_t fileBytes = std::get<std::int64_t>(file);

    // With Always, the index is never read, and every file goes through ProbeWithPackets.
    if (options.packets == PacketReading::WhereNeeded) {
        MkvReadControl control;
        control.progress = options.progress;
        control.stop = options.stop;
        // Head's bytes tell the index reader the file's kind; the control passes on progress and
        // stop, so the index walk reports and can be cancelled as a packet listing can.
        const IndexRead index = ReadFileIndex(path, Head(path), control);
        // A stop during the index walk ends the probe as Cancelled without running ffprobe.
        if (index.stopped) {
            return ProbeError{ProbeFailure::Cancelled,
                              "reading " + Quoted(path) + " was cancelled"};
        }
        // No index, or an index whose tally fails, falls through to reading every packet.
        if (index.index) {
            if (std::optional<ProbeResult> read =
                    ProbeWithIndex(path, *program, *index.index, fileBytes, options)) {
                return std::move(*read);
            }
        }
    }
    return ProbeWithPackets(path, *program, fileBytes, options);
}

} // namespace quillmere::fit
