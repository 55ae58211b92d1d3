#pragma once

// The next video rate after a try whose real size is known. A step on the
// measured gap between the try and the aim, never a ratio over modelled bytes
// alone: the models over-count on purpose, and a ratio over them overshoots
// whenever the try came out under. Both directions leave room for the
// encoder's own miss, which changes from one rate to the next.

#include "rational.h"
#include "targetbudget.h"

namespace quillmere::budget {

struct RateStep {
    Rational usedKbps;
    Int128 actualBytes = 0;
    Int128 limitBytes = 0;
    Rational aimBytes;   // what the next try aims at: the limit less the margin
    bool fits = false;   // the try is within the limit
    Rational gapKbps;    // the rate that moves the file by the measured gap
    Rational missKbps;   // the video rate the encoder's miss at the used rate calls for
    Rational roomKbps;   // what is held back for the encoder's next miss
    Int128 nextKbps = 0; // below the used rate when over; above it only when the gap allows
    bool moves = false;  // nextKbps differs from the used rate
};

// `streams` describe the file (duration, audio, extras and container), as in
// the budget; `besideVideoBytes` are the real (or modelled) bytes beside the
// video in the try. Over the limit the next rate is below the used one by at
// least what the miss needs and at least 1 kbit/s; within it, above the used
// rate only by what the measured gap allows less the room kept for the
// encoder's miss (and not at all when that leaves nothing).
[[nodiscard]] RateStep NextRate(const StreamSet& streams, Int128 limitBytes,
                                const Rational& aimBytes, const Rational& besideVideoBytes,
                                const Rational& usedBitsPerSecond, Int128 actualBytes);

} // namespace quillmere::budget
