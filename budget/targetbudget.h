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
    // The packets per second of every audio track, when they share one codec
    // and sample rate (AAC at 48 kHz: 48000 / 1024); without it the models
    // count up to kAudioPacketsPerSecond a track, with no relation between them.
    std::optional<Rational> audioPacketsPerSecond;
    // The fewest frames from one keyframe to the next: 1 for all-intra.
    Int128 keyframeSpacing = kDefaultKeyframeSpacing;
    bool steadyFrameTicks = false; // as MuxedStreams has it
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

// The margin when none is given, in percent of the limit: room for the
// encoders' miss, the audio's and the video's together, beside the container
// model's error. fit_bench at the default preset medium over 40 synthetic
// cases (360 to 1080 lines, 10 and 40 s, every container) found every first
// try within it, the fullest kMeasuredEncoderMissPercent beyond its budget,
// and the files the encoder does not saturate 99.1 % full on the mean (98.8 %
// at 0.5 %); at veryfast one first try of 20 came out 0.25 % of the limit
// beyond it (285 B over 10 MB) and went again.
inline const Rational kDefaultMarginPercent(1, 4);
// The encoders' miss as measured: the most that a first try's file came out
// beyond its budget (the limit less the margin), in percent of the limit;
// below 0 when every first try came in under it. bench/fit_bench over its
// synthetic corpus in mp4 at the default preset medium, with the default
// margin (AAC at 128k, libx264 with its second pass's VBV), on 2026-12-17:
// the fullest 0.14 % of the limit beyond its budget (360p noise at 0.05
// bits per pixel; at veryfast +0.25 %), before mp4's model counted the
// time-to-sample entries, which leave more room.
inline const Rational kMeasuredEncoderMissPercent(14, 100);

// The margin rule: `marginPercent` percent of the limit is left free.
[[nodiscard]] Rational MarginBytes(Int128 limitBytes, const Rational& marginPercent);
// What the file may take: the limit less the margin.
[[nodiscard]] Rational BudgetBytes(Int128 limitBytes, const Rational& marginPercent);

// The "fits" rule: a video rate is an answer when it is at least 1 kbit/s.
inline constexpr Int128 kLeastVideoKbps = 1;
[[nodiscard]] constexpr bool VideoRateFits(Int128 kbps) {
    return kbps >= kLeastVideoKbps;
}

struct TargetBudget {
    Int128 limitBytes = 0;
    Rational marginPercent;
    Rational marginBytes; // limit x margin / 100
    Rational budgetBytes; // limit less margin
    FileParts parts;      // at videoKbps, or at the least rate when nothing fits
    Int128 videoKbps = 0; // below kLeastVideoKbps when nothing fits
    [[nodiscard]] bool Fits() const { return VideoRateFits(videoKbps); }
    // The budget less the file's parts: negative when nothing fits.
    [[nodiscard]] Rational Unused() const { return budgetBytes - parts.Total(); }
};

// The highest whole kbit/s v with PartsAt(streams, 1000 v).Total() <= budget,
// found by halving: the total never falls as the rate grows.
[[nodiscard]] TargetBudget SolveVideoRate(const StreamSet& streams, Int128 limitBytes,
                                          const Rational& marginPercent);

// The longest duration, in whole steps of `step` seconds (a millisecond or a
// frame), whose file at the given video rate fits the budget; 0 when not even
// one step fits.
[[nodiscard]] Rational LongestDuration(StreamSet streams, const Rational& videoBitsPerSecond,
                                       const Rational& budgetBytes, const Rational& step);

} // namespace quillmere::budget
