#pragma once

// What a container adds to the streams it carries: headers written once, a
// few bytes for each frame and audio packet, the indexes that point at them,
// and for the transport stream its packet headers, stuffing and tables. The
// models count what ffmpeg's muxers write, from the formats' own definitions
// and, where the muxer decides (chunking, clustering, table periods), from
// measuring it; the figures and their sources are in containermodel.cpp.
//
// Each model is an upper bound for constant-rate video and for audio in
// packets of one duration. It depends on the mean frame and packet sizes
// (Matroska's size fields, the transport stream's stuffing), so a file's
// overhead is not linear in its video rate, but it never falls as the rate,
// the duration or a track's rate grows. Tags and chapters copied from a
// source are not counted: they are extras.

#include "rational.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillmere::budget {

enum class Container { None, Mp4, Mkv, Webm, Avi, MpegTs };

struct ContainerModel {
    Container container;
    std::string_view name; // as given to --container
    Int128 packetSize;     // bytes of a packet ...
    Int128 packetPayload;  // ... of which this many carry payload (1 of 1 when unpacketised)
    [[nodiscard]] bool CountsFrames() const { return container != Container::None; }
};

// Audio packets per second and track that the models count when the packet
// rate is not given: 50, the most that common codecs emit at up to 48 kHz.
inline constexpr Int128 kAudioPacketsPerSecond = 50;
// ... and the fewest, for the mean size of a packet: 20 (AC-3 at 32 kHz: 20.8).
inline constexpr Int128 kFewestAudioPacketsPerSecond = 20;

// Keyframes no closer than this many frames, by default: ffmpeg hands libx264
// a keyint_min of 25, so a scene cut starts a keyframe 25 frames after the
// last at the soonest (and keyint 250 at the latest).
inline constexpr Int128 kDefaultKeyframeSpacing = 25;

// The streams of one file, as the models read them.
struct MuxedStreams {
    Rational seconds;
    Rational framesPerSecond;    // above 0 for every model that counts frames
    Rational videoBitsPerSecond; // planned: the mean frame is this / 8 / fps
    std::vector<Int128> audioBitsPerSecond;
    Rational extraBytes;                              // carried as they are, for the packet share
    std::optional<Rational> audioPacketsPerSecond;    // shared by every track, when known
    Int128 keyframeSpacing = kDefaultKeyframeSpacing; // at least 1
    // Every frame lasts the same number of ticks of the video's time base (a
    // constant rate in a time base it divides). Otherwise, as with 30 fps in
    // Matroska's milliseconds (33, 33, 34 ms) or a variable rate, an MP4's
    // time-to-sample table may need an entry a frame.
    bool steadyFrameTicks = false;
};

// The bytes `container` adds to `streams`.
[[nodiscard]] Rational OverheadBytes(Container container, const MuxedStreams& streams);

[[nodiscard]] std::span<const ContainerModel> ContainerModels();
[[nodiscard]] const ContainerModel* FindContainerModel(std::string_view name);
[[nodiscard]] const ContainerModel& ModelOf(Container container);

} // namespace quillmere::budget
