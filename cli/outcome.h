#pragma once

// How a run of quillmere-calc ended, and the one place where that becomes an
// exit status. Every step that can end the run says which outcome it is.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quillmere::cli {

enum class Outcome {
    Answered,      // an answer was printed
    NoAnswer,      // "not possible", or nothing fits
    Refused,       // an argument was refused
    PresetFileBad, // the named-targets file is unreadable or invalid
    AlreadyFits,   // the source is within the limit as it is; nothing was made
    // The source file (--from) cannot be used.
    SourceUnreadable,
    SourceNotVideo,
    SourceNoVideoStream,
    SourceNoDuration,
    SourceTruncated,
    // Making the file (--encode).
    ToolMissing,    // no ffmpeg or ffprobe
    EncoderFailed,  // ffmpeg failed, or made a file that is not what was asked
    DiskFull,       // no space for the work files
    DidNotFit,      // no try fits; nothing was written
    OutputRefused,  // the output exists (without --force), is the source, or cannot be written
    SourceChanged,  // the source was replaced or changed while it was read
    Stalled,        // ffmpeg or ffprobe made no progress for a long time and was ended
    Interrupted,    // SIGINT (Ctrl+C) or SIGHUP
    Terminated,     // SIGTERM
    InternalFailure // a fault of the program itself; no input should get here
};

struct ExitStatusEntry {
    Outcome outcome;
    int status;
    std::string_view meaning; // for --help and the manual page
};

// Every outcome with its status, in the order the help lists them.
[[nodiscard]] std::span<const ExitStatusEntry> ExitStatuses();
[[nodiscard]] int ExitStatusOf(Outcome outcome);

// Why a run ends without an answer: the outcome and the message for stderr.
struct Refusal {
    Outcome outcome = Outcome::Refused;
    std::string message;
};

[[nodiscard]] inline Refusal Refuse(std::string message) {
    return {Outcome::Refused, std::move(message)};
}

// A value, or why there is none.
template <typename T> class OrRefusal {
public:
    OrRefusal(T value) : state_(std::move(value)) {} // NOLINT(google-explicit-constructor)
    OrRefusal(Refusal refusal)
        : state_(std::move(refusal)) {} // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool HasValue() const { return std::holds_alternative<T>(state_); }
    [[nodiscard]] const T& operator*() const { return std::get<T>(state_); }
    [[nodiscard]] T& operator*() { return std::get<T>(state_); }
    [[nodiscard]] const T* operator->() const { return &std::get<T>(state_); }
    [[nodiscard]] T* operator->() { return &std::get<T>(state_); }
    [[nodiscard]] const Refusal& GetRefusal() const { return std::get<Refusal>(state_); }

private:
    std::variant<T, Refusal> state_;
};

} // namespace quillmere::cli
