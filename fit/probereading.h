#pragma once

// ffprobe's outputs turned into the facts of a file, or into the reason it
// cannot be used. Pure: the caller runs ffprobe (sourceprobe.h) and hands in
// what it printed.
//
// Two steps, as ffprobe is run twice: the JSON of -show_format -show_streams
// states the streams, the duration and the rates; the packet listing then
// counts what the file really holds (packettally.h), which the JSON may not
// say at all (no bit rate for Opus in WebM or AAC in Matroska).

#include "packettally.h"
#include "rational.h"
#include "sourcemedia.h"

#include <map>
#include <optional>
#include <string_view>
#include <variant>

namespace quillmere::fit {

// What the JSON states, before the packets are counted: `media` has every
// field but the packets' figures, and the audio tracks' durations are their
// own, else the file's.
struct StatedSource {
    SourceMedia media;
    budget::Rational startSeconds;                 // the file's start time; 0 when not stated
    std::optional<budget::Rational> videoDuration; // the video stream's own, when stated
    std::optional<budget::Rational> videoRealRate; // its r_frame_rate, when stated
    // Each stream's stated start_time, by stream index (nothing when "N/A").
    std::map<int, std::optional<budget::Rational>> streamStarts;
    // The streams that state a duration of their own, which is kept over
    // their packets' span; the others are measured by their packets.
    std::map<int, bool> ownDuration;
};

// The JSON of `ffprobe -v error -print_format json -show_format -show_streams`
// for the file at `path` (which names it in the messages). Every field is
// optional and type-checked; a number that does not read exactly, or reads
// "N/A", counts as not stated. A file without a stated duration is read, with
// `media.durationFromPackets` set: its packets give it. Fails with NotVideo,
// NoVideoStream, NoDuration (a stated duration of 0), or Unreadable when the
// text is not such JSON.
[[nodiscard]] std::variant<StatedSource, ProbeError> ReadStatedSource(std::string_view path,
                                                                      std::string_view json);

// The stated facts completed with the packets counted in the listing: the
// video's frames, bytes and span, each audio track's packets, bytes and
// measured rate. Each stream's shown span starts at the later of its first
// packet and its stated start: packets before it are an edit list's pre-roll,
// decoded but never shown, and are not counted as frames. Without a stated
// duration, the packets' span over all streams is the file's (NoDuration
// when none has a time). Fails with Truncated when every stream's packets
// end well before the stated duration (more than max(0.5 s, 1 %) short), or when the
// video has no packet; with NotVideo when the only picture is a single frame
// without sound; with Unreadable when the listing was malformed.
[[nodiscard]] ProbeResult CompleteWithPackets(StatedSource stated, const PacketTally& tally);

// ffprobe ended without success; `stderrText` is what it said. Unreadable,
// with its last line as the reason (without the file name it starts with).
[[nodiscard]] ProbeError ProberFailed(std::string_view path, std::string_view stderrText);

} // namespace quillmere::fit
