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
    budget::Rational realFrameRate;    // the rate every timestamp fits (r_frame_rate); 0 if none
    // Its first shown time, in the file's timestamps: a frame before the
    // stream's stated start (pre-roll an edit list hides) is not shown.
    budget::Rational startSeconds;
    budget::Rational durationSeconds; // its shown packets' span, else its own or the file's
    std::int64_t frames = 0;          // frames a player shows: packets less hiddenFrames
    std::int64_t hiddenFrames = 0;    // packets before the stated start (an edit list's pre-roll)
    // Degrees the picture is turned for showing (the display matrix), 0, 90,
    // 180 or 270 clockwise; a turn of 90 or 270 shows it height by width.
    int rotationDegrees = 0;
    std::string fieldOrder;     // "progressive", "tt", "bb", "tb", "bt"; empty when not stated
    std::string pixelFormat;    // "yuv420p10le"...
    std::string colorTransfer;  // "arib-std-b67" (HLG), "smpte2084" (PQ), "bt709"...
    std::string colorPrimaries; // "bt2020", "bt709"...
    std::string colorSpace;     // "bt2020nc"...
    // The counted frames disagree with averageFrameRate x durationSeconds, or
    // the reader's stated rates disagree with each other.
    bool variableFrameRate = false;
    std::int64_t bytes = 0; // the sum of the packets' sizes

    [[nodiscard]] bool Interlaced() const {
        return fieldOrder == "tt" || fieldOrder == "bb" || fieldOrder == "tb" || fieldOrder == "bt";
    }
    // High dynamic range: HLG or PQ, which an 8-bit SDR file must tone-map.
    [[nodiscard]] bool HighDynamicRange() const {
        return colorTransfer == "arib-std-b67" || colorTransfer == "smpte2084";
    }
    [[nodiscard]] bool Turned() const { return rotationDegrees == 90 || rotationDegrees == 270; }
};

struct AudioStreamFacts {
    int index = 0;      // the stream's index in the file
    int audioIndex = 0; // its place among the audio streams (0:a:N)
    std::string codec;  // "aac", "opus", "mp3", "ac3"...
    int sampleRate = 0;
    int channels = 0;
    std::string channelLayout; // "stereo", "5.1(side)"; empty when unknown
    std::int64_t packets = 0;
    std::int64_t bytes = 0;           // the sum of the packets' sizes
    budget::Rational startSeconds;    // its first shown time, in the file's timestamps
    budget::Rational durationSeconds; // its shown packets' span, else its own, else the file's
    budget::Rational bitsPerSecond;   // measured: bytes x 8 / duration
    std::optional<std::int64_t> statedBitsPerSecond; // the reader's figure, when it gives one
    std::string language;                            // from the tags; may be empty
    std::string title;                               // from the tags; may be empty
};

// A stream that an encode leaves out: subtitles, attachments, data, cover pictures.
struct OtherStreamFacts {
    int index = 0;
    std::string kind; // "subtitle", "attachment", "data", "cover picture"
    std::string codec;
    std::string language = {}; // from the tags; may be empty
    std::string title = {};
};

struct SourceMedia {
    std::string path;
    std::string formatName; // the reader's, as "mov,mp4,m4a,3gp,3g2,mj2"
    std::int64_t fileBytes = 0;
    budget::Rational durationSeconds;
    // The file states no duration (a WebM written as a stream): the packets'
    // span is taken instead.
    bool durationFromPackets = false;
    // The file's start in its own timestamps (its earliest stream), from which
    // ffmpeg counts -ss and each stream's place in the output.
    budget::Rational startSeconds;
    VideoStreamFacts video; // the first video stream that is not a cover picture
    std::vector<AudioStreamFacts> audio;
    std::vector<OtherStreamFacts> others;
    int chapters = 0; // marks the file names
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
