#pragma once

// Whether a finished try is whole: every stream the plan asked for is in it,
// starts where it should against the others, lasts to its end and holds the
// frames and packets it should. An encoder's exit status proves none of this
// (ffmpeg 5.1 exits 0 after "No space left on device" in its trailer), and a
// file's stated duration is that of its longest stream. Pure: it reads the
// try's packet listing, as tallied.

#include "fitplan.h"
#include "packettally.h"

#include <string>
#include <vector>

namespace quillmere::fit {

struct ExpectedStream {
    int index = 0;                 // in the output
    std::string name;              // for people: "the video", "audio track 2"
    budget::Rational startSeconds; // after the earliest stream's start
    budget::Rational durationSeconds;
    std::optional<budget::Rational> packets; // frames for the video, where known
    budget::Rational packetSeconds;          // one frame or packet: the tolerances' unit
};

// The streams a try of `plan` holds, in the output's order: the video, then
// each kept audio track.
[[nodiscard]] std::vector<ExpectedStream> ExpectedStreamsOf(const FitPlan& plan);

// How far a stream may be from what was asked: a start within two frames or
// packets plus 40 ms (encoders' priming, muxers' rounding, and AVI, which
// keeps no presentation times: they are made from the order, two frames
// late with B-frames); an end within two of them plus 100 ms; a count within 2 % plus 2
// (passed-through timing keeps every frame, but a variable rate is counted over the whole source).
inline const budget::Rational kStartSlackSeconds(40, 1000);
inline const budget::Rational kEndSlackSeconds(100, 1000);
inline const budget::Rational kCountSlackShare(2, 100);

// Nothing when the try is whole; else what is wrong, for people: which
// stream is short, or late, and by how much.
[[nodiscard]] std::optional<std::string>
JudgeTryStreams(const std::vector<ExpectedStream>& expected, const PacketTally& tally);

} // namespace quillmere::fit
