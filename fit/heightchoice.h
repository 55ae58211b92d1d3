#pragma once

// Which picture size a file is made at when the user leaves it to us
// (--scale auto): the candidates a source can give, which of them to
// measure next, and the one chosen from their measured likeness to the
// source. Pure: the figures come from short sample encodes (picturesample.h)
// run by the job, so the rule is tested with tables, without an encoder.

#include "rational.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {

struct HeightCandidate {
    int width = 0; // as shown, in square pixels; even
    int height = 0;
    budget::Rational framesPerSecond;
    bool halvedRate = false;       // the source's rate halved (60 to 30, 50 to 25)
    bool sourceHeight = false;     // the picture's own height, not scaled
    budget::Rational bitsPerPixel; // per pixel and frame at the budgeted rate
    std::optional<double> ssim;    // measured on the samples at the source's size
    bool sampleFailed = false;     // measured, but no figure came of it
    // The sample's video bits over what the budgeted rate gives its length.
    // A short one-pass sample at a small rate overshoots: its first
    // keyframe alone can take several times its share (a 1 s sample of
    // 640x360 at 11 kbit/s made 4,543 B of 1,375), and more so the larger
    // the picture, which then measures better than the whole file at its
    // rate will look.
    std::optional<budget::Rational> sampleRateShare;
};

// A candidate with at least this many bits per pixel and frame has enough:
// a smaller one only loses detail, so none below it is measured. The band
// sweep at medium (testsrc2, mandelbrot, noise at 1280x720) found SSIM
// still rising by less than 0.01 from 0.07 to 0.15 on the detailed clips.
inline const budget::Rational kEnoughBitsPerPixel{1, 10};
// The search starts (after the source's own size) at the largest candidate
// with this much: on the sweep the figure rose little above it at any size.
inline const budget::Rational kStartBitsPerPixel{5, 100};
// Figures closer than this are the samples' noise: the larger picture wins.
inline constexpr double kSsimTie = 0.003;
// A halved rate must measure this much better than it counts: on a 1 s
// sample its one-pass encode holds half the frames, and on testsrc2 at
// 1080p60 and 0.01 bits per pixel its sample measured 0.007 above the full
// rate's where the whole files came out 0.020 below.
inline constexpr double kHalvedRatePenalty = 0.02;
// A sample more than this far over its rate has its figure carried back
// to the rate (WeighedSsim); closer, the encode's own noise.
inline const budget::Rational kSampleOvershootTolerance{11, 10};
// At most this many sample encodes for one job.
inline constexpr int kMostSamples = 6;

// The width of a picture shown `displayWidth` wide (in square pixels) and
// `shownHeight` high, scaled to `height`: both even, as 4:2:0 needs, and at
// least 2.
[[nodiscard]] std::pair<int, int> ScaledSize(const budget::Rational& displayWidth, int shownHeight,
                                             int height);

// The candidates for a picture shown `displayWidth` x `shownHeight` at
// `framesPerSecond`, encoded at `videoKbps`: the heights of kHeightLadder
// below its own, in square pixels, that hold fewer pixels than its own, and
// its own size (on the ladder or not), each at
// the source's rate and, where the rate is 48 or more and `mayHalveRate`,
// at half of it. Ordered by pixels a second, most first (ties: the higher
// rate first).
[[nodiscard]] std::vector<HeightCandidate> HeightCandidates(const budget::Rational& displayWidth,
                                                            int shownWidth, int shownHeight,
                                                            const budget::Rational& framesPerSecond,
                                                            bool mayHalveRate,
                                                            budget::Int128 videoKbps);

// The candidate to measure next, or none when the choice can be made. The
// sizes at the source's rate come first: its own size, then the largest
// with kStartBitsPerPixel, then the middle of the wider unmeasured gap
// beside the best so far, until both gaps are closed (a peak). Then the
// peak's size at half the rate, where there is one. The candidates after
// the first with enough bits are never measured, and none after
// kMostSamples.
[[nodiscard]] std::optional<std::size_t>
NextToMeasure(const std::vector<HeightCandidate>& candidates);

// The figure a measured candidate is weighed by: its SSIM, carried back to
// the budgeted rate where its sample overshot it (1 - SSIM grows as the
// rate share to the fit's kErrorByBits, picturewarning.h), less
// kHalvedRatePenalty for a halved rate; nothing without a figure. An
// undershoot is left as measured: the encoder had bits to spare.
[[nodiscard]] std::optional<double> WeighedSsim(const HeightCandidate& candidate);

struct HeightChoice {
    std::size_t chosen = 0; // into the candidates
    std::string why;        // for --explain and the notes
};

// The measured candidate with the highest WeighedSsim, a tie going to the
// larger picture; the source's own size when nothing was measured.
[[nodiscard]] HeightChoice ChooseHeight(const std::vector<HeightCandidate>& candidates);

// "1280x720 at 30 fps": a candidate as the explanation names it.
[[nodiscard]] std::string CandidateText(const HeightCandidate& candidate);

} // namespace quillmere::fit
