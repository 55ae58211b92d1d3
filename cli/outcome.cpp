#include "outcome.h"

#include <array>

namespace quillmere::cli {
namespace {

constexpr std::array<ExitStatusEntry, 20> kExitStatuses{{
    {Outcome::Answered, 0, "an answer was printed, or the file was made and fits"},
    {Outcome::NoAnswer, 1, "\"not possible\" or nothing fits"},
    {Outcome::Refused, 2, "an argument was refused"},
    {Outcome::PresetFileBad, 3, "the named-targets file is unreadable or invalid"},
    {Outcome::AlreadyFits, 4, "the source already fits the limit; nothing was made"},
    {Outcome::SourceUnreadable, 10, "the source cannot be opened or read"},
    {Outcome::SourceNotVideo, 11, "the source is not a video"},
    {Outcome::SourceNoVideoStream, 12, "the source has no video stream, only cover pictures"},
    {Outcome::SourceNoDuration, 13, "the source's duration is zero or unknown"},
    {Outcome::SourceTruncated, 14, "the source is truncated"},
    {Outcome::ToolMissing, 15, "ffmpeg or ffprobe is not installed (Debian package ffmpeg)"},
    {Outcome::EncoderFailed, 16, "ffmpeg failed; its last lines are shown"},
    {Outcome::DiskFull, 17, "the disk is full; the partial files were removed"},
    {Outcome::DidNotFit, 18, "no try fits the limit; nothing was written"},
    {Outcome::OutputRefused, 19,
     "the output exists (give --force), is the source, or cannot be "
     "written"},
    {Outcome::SourceChanged, 20,
     "the source was replaced or changed during the job; nothing was written"},
    {Outcome::Stalled, 21,
     "ffmpeg or ffprobe made no progress for a minute and was ended; nothing was written"},
    {Outcome::Interrupted, 130,
     "stopped by Ctrl+C (SIGINT), SIGHUP, SIGQUIT or a closed pipe (SIGPIPE); the partial "
     "files were removed"},
    {Outcome::Terminated, 143, "stopped by SIGTERM; the partial files were removed"},
    {Outcome::InternalFailure, 70, "a fault of the program itself, worth reporting"},
}};

} // namespace

std::span<const ExitStatusEntry> ExitStatuses() {
    return kExitStatuses;
}

int ExitStatusOf(Outcome outcome) {
    for (const ExitStatusEntry& entry : kExitStatuses) {
        if (entry.outcome == outcome) {
            return entry.status;
        }
    }
    return kExitStatuses.back().status;
}

} // namespace quillmere::cli
