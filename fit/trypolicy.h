#pragma once

// Which try a fit job keeps, the rate of the next one and when to stop: one
// pure function of the tries so far. The job only carries its decisions out,
// so every rule here is tested with tables and simulated encoders.

#include "ratestep.h"
#include "targetbudget.h"

#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {

struct TryRecord {
    budget::Int128 videoKbps = 0;
    std::int64_t bytes = 0;
    bool fits = false;
};

// What the policy weighs every try against.
struct TryTerms {
    budget::StreamSet streams; // the budget, with the measured audio once known
    budget::Int128 limitBytes = 0;
    budget::Rational marginPercent;
    std::optional<budget::Rational> fillPercent; // step up until at least this full
    int maxTries = 1;
    // The least rate the encoder takes at the picture and frames: no try below it.
    budget::Int128 leastKbps = budget::kLeastVideoKbps;
};

enum class TryStop {
    None,          // a next try is called for
    FullEnough,    // it fits, and fills as much as asked (or no more was asked)
    NoGain,        // a higher rate no longer makes the file larger
    NoStepWorthIt, // the measured gap leaves no step up worth a second pass
    EncoderFloor,  // a lower rate no longer makes the file smaller, or none the encoder takes
    NoRateBetween, // every rate between the kept try and one that went over is tried
    NoTriesLeft
};

struct TryDecision {
    bool keep = false;                      // the try just judged becomes the kept file
    std::optional<budget::Int128> nextKbps; // the next try's rate, or nothing: stop
    TryStop stop = TryStop::None;
};

// Whether a file of `bytes` is within the limit.
[[nodiscard]] bool TryFits(std::int64_t bytes, budget::Int128 limitBytes);

// The decision after the last of `tries` (every judged try, in order; at
// least one) was judged.
[[nodiscard]] TryDecision DecideAfterTry(const TryTerms& terms,
                                         const std::vector<TryRecord>& tries);

// Why no further try is made, for people.
[[nodiscard]] std::string_view StopReasonText(TryStop stop);

} // namespace quillmere::fit
