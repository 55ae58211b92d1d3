#pragma once

// What a user's video file holds, as FFmpeg's reader reports it and as its
// packets measure: the facts a budget and an encode are planned from.

#include "rational.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillmere::fit {

struct VideoStreamFacts {
    int index = 0; // the stream's index in the file
    std::string codec;
    int width = 0;
    int height = 0;
    budget::Rational sampleAspect{1};  // 1 for square pixels
    budget::Rational averageFrameRate; // frames over duration as the reader states it
    budget::Rational durationSeconds;  // its packets' span, else its own or the file's duration
    std::int64_t frames = 0;           // packets counted in the file
    // The counted frames disagree with averageFrameRate x durationSeconds, or
    // the reader's stated rates disagree with each other.
    bool variableFrameRate = false;
    std::int64_t bytes = 0; // the sum of the packets' sizes
};

struct AudioStreamFacts {
    int index = 0;      // the stream's index in the file
    int audioIndex = 0; // its place among the audio streams (0:a:N)
    std::string codec;  // "aac", "opus", "mp3", "ac3"...
    int sampleRate = 0;
    int channels = 0;
    std::int64_t packets = 0;
    std::int64_t bytes = 0;                          // the sum of the packets' sizes
    budget::Rational durationSeconds;                // the track's own, else the file's
    budget::Rational bitsPerSecond;                  // measured: bytes x 8 / duration
    std::optional<std::int64_t> statedBitsPerSecond; // the reader's figure, when it gives one
    std::string language;                            // from the tags; may be empty
};

// A stream that an encode leaves out: subtitles, attachments, data, cover pictures.
struct OtherStreamFacts {
    int index = 0;
    std::string kind; // "subtitle", "attachment", "data", "cover picture"
    std::string codec;
};

struct SourceMedia {
    std::string path;
    std::string formatName; // the reader's, as "mov,mp4,m4a,3gp,3g2,mj2"
    std::int64_t fileBytes = 0;
    budget::Rational durationSeconds;
    VideoStreamFacts video; // the first video stream that is not a cover picture
    std::vector<AudioStreamFacts> audio;
    std::vector<OtherStreamFacts> others;
    // The whole file's rate: its bytes x 8 / duration.
    [[nodiscard]] budget::Rational BitsPerSecond() const {
        return budget::Rational(fileBytes) * budget::Rational(8) / durationSeconds;
    }
};

// Why a file cannot be used, each with its own message and exit status.
enum class ProbeFailure {
    ProberMissing, // no ffprobe on PATH
    Unreadable,    // cannot be opened or read, or the reader failed
    NotVideo,      // read, but no stream at all is a video (an audio file, a picture)
    NoVideoStream, // streams, but the only pictures are attached covers
    NoDuration,    // zero or unknown duration
    Truncated,     // the packets end well before the stated duration
    Cancelled      // the caller stopped the read
};

struct ProbeError {
    ProbeFailure failure = ProbeFailure::Unreadable;
    std::string message; // for the user: what is wrong with which file
};

// The facts of a file, or why there are none.
class [[nodiscard]] ProbeResult {
public:
    ProbeResult(SourceMedia media)
        : state_(std::move(media)) {} // NOLINT(google-explicit-constructor)
    ProbeResult(ProbeError error)
        : state_(std::move(error)) {} // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool HasValue() const { return std::holds_alternative<SourceMedia>(state_); }
    // Preconditions: HasValue() for the media, !HasValue() for the error.
    [[nodiscard]] const SourceMedia& operator*() const { return std::get<SourceMedia>(state_); }
    [[nodiscard]] SourceMedia& operator*() { return std::get<SourceMedia>(state_); }
    [[nodiscard]] const SourceMedia* operator->() const { return &std::get<SourceMedia>(state_); }
    [[nodiscard]] const ProbeError& Error() const { return std::get<ProbeError>(state_); }

private:
    std::variant<SourceMedia, ProbeError> state_;
};

} // namespace quillmere::fit
