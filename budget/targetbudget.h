#pragma once

// The budget of a file that must fit a size: the limit less a margin, the
// audio tracks, the extra streams and the container's overhead; what is left
// is the video's. All in exact fractions, so that the answer is the highest
// whole kbit/s that fits under the model, never one more.

#include "containermodel.h"
#include "rational.h"

#include <optional>
#include <vector>

namespace quillmere::budget {

struct StreamSet {
    Rational durationSeconds;                // above 0
    std::optional<Rational> framesPerSecond; // needed by models that count frames
    std::vector<Int128> audioBitsPerSecond;  // one per track
    Int128 extraBytes = 0;                   // subtitles and other streams
    Container container = Container::None;
};

// The parts of one file, in bytes.
struct FileParts {
    Rational video;
    Rational audio;
    Int128 extra = 0;
    Rational overhead;
    [[nodiscard]] Rational Total() const { return video + audio + Rational(extra) + overhead; }
};

// The file that `streams` make with video at `videoBitsPerSecond`.
[[nodiscard]] FileParts PartsAt(const StreamSet& streams, const Rational& videoBitsPerSecond);

struct TargetBudget {
    Int128 limitBytes = 0;
    Rational marginPercent;
    Rational marginBytes; // limit x margin / 100
    Rational budgetBytes; // limit less margin
    FileParts parts;      // at videoKbps
    Int128 videoKbps = 0; // below 1 when nothing fits
};

// The highest whole kbit/s v with PartsAt(streams, 1000 v).Total() <= budget.
[[nodiscard]] TargetBudget SolveVideoRate(const StreamSet& streams, Int128 limitBytes,
                                          const Rational& marginPercent);

// The longest duration, in whole steps of `step` seconds (a millisecond or a
// frame), whose file at the given video rate fits the budget; 0 when not even
// one step fits.
[[nodiscard]] Rational LongestDuration(StreamSet streams, const Rational& videoBitsPerSecond,
                                       const Rational& budgetBytes, const Rational& step);

// The next rate to try after an encode at `usedBitsPerSecond` came out at
// `actualBytes`: the used video rate scaled by the ratio of the video bytes
// the budget allows to the video bytes the encode produced, rounded down, and
// at least 1 kbit/s away from the used rate, downwards when the file was over
// the budget and upwards when it was under. Nothing when the actual size does
// not even hold the audio, extras and overhead.
[[nodiscard]] std::optional<Int128> CorrectedKbps(const StreamSet& streams,
                                                  const Rational& budgetBytes,
                                                  const Rational& usedBitsPerSecond,
                                                  Int128 actualBytes);

} // namespace quillmere::budget
