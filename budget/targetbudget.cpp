/*
 * Computes a file's byte parts at a given video rate and searches over that model. PartsAt adds
 * the video, audio and extra bytes to the container overhead from OverheadBytes. SolveVideoRate
 * halves over whole kbit/s, and LongestDuration over whole duration steps, each calling PartsAt on
 * every probe. Both searches keep low fitting and high not fitting. Each starts high where the
 * streams alone already pass the budget.
 */
#include "targetbudget.h"

#include <algorithm>

namespace quillmere::budget {
namespace {

Rational AudioBytes(const StreamSet& streams) {
    Rational bits;
    // Bits are summed per track over the whole duration and divided by 8 once; no tracks give 0.
    for (const Int128 rate : streams.audioBitsPerSecond) {
        bits += Rational(rate) * streams.durationSeconds;
    }
    return bits / Rational(8);
}

MuxedStreams MuxedAt(const StreamSet& streams, const Rational& videoBitsPerSecond) {
    MuxedStreams muxed;
    muxed.seconds = streams.durationSeconds;
    // Callers check that models counting frames have a frame rate.
    muxed.framesPerSecond = streams.framesPerSecond.value_or(Rational(0));
    muxed.videoBitsPerSecond = videoBitsPerSecond;
    muxed.audioBitsPerSecond = streams.audioBitsPerSecond;
    muxed.extraBytes = Rational(streams.extraBytes);
    muxed.audioPacketsPerSecond = streams.audioPacketsPerSecond;
    muxed.keyframeSpacing = streams.keyframeSpacing;
    muxed.steadyFrameTicks = streams.steadyFrameTicks;
    return muxed;
}

Rational TotalAtKbps(const StreamSet& streams, Int128 kbps) {
    return PartsAt(streams, Rational(CheckedMultiply(kbps, 1000))).Total();
}

} // namespace

FileParts PartsAt(const StreamSet& streams, const Rational& videoBitsPerSecond) {
    FileParts parts;
    parts.video = videoBitsPerSecond * streams.durationSeconds / Rational(8);
    parts.audio = AudioBytes(streams);
    parts.extra = streams.extraBytes;
    parts.overhead = OverheadBytes(streams.container, MuxedAt(streams, videoBitsPerSecond));
    return parts;
}

Rational MarginBytes(Int128 limitBytes, const Rational& marginPercent) {
    return Rational(limitBytes) * marginPercent / Rational(100);
}

Rational BudgetBytes(Int128 limitBytes, const Rational& marginPercent) {
    return Rational(limitBytes) - MarginBytes(limitBytes, marginPercent);
}

TargetBudget SolveVideoRate(const StreamSet& streams, Int128 limitBytes,
                            const Rational& marginPercent) {
    TargetBudget budget;
    budget.limitBytes = limitBytes;
    budget.marginPercent = marginPercent;
    budget.marginBytes = MarginBytes(limitBytes, marginPercent);
    budget.budgetBytes = BudgetBytes(limitBytes, marginPercent);

    // The video alone passes the budget at `high`; halve towards the last
    // rate that fits.
    Int128 low = 0;
    // At this rate the video alone is larger than the budget. For 20,000,000 B over 20 s, that is
    // 160,000,000 bits, or 8000 kbit/s, so high is 8001.
    Int128 high =
        (budget.budgetBytes * Rational(8) / (streams.durationSeconds * Rational(1000))).Floor() + 1;
    // When even the least rate does not fit, low stays 0 and the budget reports no fit.
    if (high > low + 1 && TotalAtKbps(streams, kLeastVideoKbps) <= budget.budgetBytes) {
        low = kLeastVideoKbps;
        while (high - low > 1) { // fits(low) and !fits(high)
            const Int128 middle = low + (high - low) / 2;
            (TotalAtKbps(streams, middle) <= budget.budgetBytes ? low : high) = middle;
        }
    }
    budget.videoKbps = low;
    // Parts are never computed at 0, so when nothing fits Unused shows how far the least rate goes
    // over.
    const Int128 partsKbps = std::max(budget.videoKbps, kLeastVideoKbps);
    budget.parts = PartsAt(streams, Rational(CheckedMultiply(partsKbps, 1000)));
    return budget;
}

Rational LongestDuration(StreamSet streams, const Rational& videoBitsPerSecond,
                         const Rational& budgetBytes, const Rational& step) {
    const auto fits = [&](Int128 steps) {
        // The lambda writes into the by-value copy of streams, so the caller's set is untouched.
        streams.durationSeconds = Rational(steps) * step;
        return PartsAt(streams, videoBitsPerSecond).Total() <= budgetBytes;
    };
    // Returning here keeps the search's rule that low always fits.
    if (!fits(1)) {
        return Rational(0);
    }
    // The streams alone grow at least this fast, so no more steps can fit.
    Rational streamBits = videoBitsPerSecond;
    for (const Int128 rate : streams.audioBitsPerSecond) {
        streamBits += Rational(rate);
    }
    Int128 low = 1;
    // At high steps the video and audio bits alone exceed the budget's bits, so the search never
    // has to test that count.
    Int128 high = (budgetBytes * Rational(8) / (streamBits * step)).Floor() + 1;
    while (high - low > 1) { // fits(low) and !fits(high)
        const Int128 middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return Rational(low) * step;
}

} // namespace quillmere::budget
