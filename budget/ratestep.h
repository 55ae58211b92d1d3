#pragma once

// The next video rate after a try whose real size is known. A step on the
// measured gap between the try and the aim, never a ratio over modelled bytes
// alone: the models over-count on purpose, and a ratio over them overshoots
// whenever the try came out under. Both directions leave room for the
// encoder's own miss, which changes from one rate to the next.

#include "rational.h"
#include "targetbudget.h"

#include <optional>

namespace quillmere::budget {

// The room held back for the encoder's next miss, as a share of the used
// rate: 0.5 %. libx264 two-pass came out between -1.0 % and +0.11 % of its
// rate in our runs, and its miss moved by about 0.3 % from one rate to the
// next: a 20 s file for a 20,000,000 B limit missed by -1.0 % on its first
// try and by -0.7 % on the next, so a step on the exact gap put it over. A
// step corrects the miss it has measured; the room covers the change.
inline const Rational kEncoderMissRoom(5, 1000);

// The least step up worth a try, as a share of the used rate (and at least
// 1 kbit/s): a try costs a whole second pass, and one that could only add a
// share of a per cent of the rate is not worth it.
inline const Rational kLeastStepUp(5, 1000);

struct RateStep {
    Rational usedKbps;
    Int128 actualBytes = 0;
    Int128 limitBytes = 0;
    Rational aimBytes;                 // what the next try aims at: the limit less the margin
    bool fits = false;                 // the try is within the limit
    Rational gapKbps;                  // the rate that moves the file by the measured gap
    std::optional<Rational> ratioKbps; // over the limit: the used rate x (aim - beside) /
                                       // (actual - beside), where actual is above beside
    Rational roomKbps;                 // what is held back for the encoder's next miss
    Int128 nextKbps = 0; // over: below the used rate (below 1 when nothing fits); within: above
                         // it when `moves`, else the used rate rounded down
    bool moves = false;  // a next try is called for: always when over, when within only at a
                         // whole rate at least kLeastStepUp above the used one
};

// `streams` describe the file (duration, audio, extras and container), as in
// the budget; `besideVideoBytes` are the real (or modelled) bytes beside the
// video in the try. Over the limit the next rate is the lower of the gap and
// the ratio rates less the room, rounded down, and at least 1 kbit/s below the
// used rate (the ratio alone where the gap, an additive step, would go below
// the least rate: a try far over); within it, the gap rate less the room, rounded down, and a move
// only when that is above the used rate. A rate below 1 kbit/s over the limit
// means that nothing fits.
[[nodiscard]] RateStep NextRate(const StreamSet& streams, Int128 limitBytes,
                                const Rational& aimBytes, const Rational& besideVideoBytes,
                                const Rational& usedBitsPerSecond, Int128 actualBytes);

} // namespace quillmere::budget
