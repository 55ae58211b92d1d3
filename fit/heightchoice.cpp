#include "heightchoice.h"

#include "heightladder.h"
#include "picturewarning.h"

#include <algorithm>
#include <cmath>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

std::string SsimText(double ssim) {
    return budget::ToFixedString(Rational(static_cast<Int128>(std::llround(ssim * 1000)), 1000), 3);
}

bool Measured(const HeightCandidate& candidate) {
    return candidate.ssim || candidate.sampleFailed;
}

// The last candidate worth measuring: the first with enough bits.
std::size_t LastWorthMeasuring(const std::vector<HeightCandidate>& candidates) {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].bitsPerPixel >= kEnoughBitsPerPixel) {
            return i;
        }
    }
    return candidates.empty() ? 0 : candidates.size() - 1;
}

std::optional<double> Score(const HeightCandidate& candidate) {
    return WeighedSsim(candidate);
}

double ToDouble(const Rational& value) {
    return static_cast<double>(value.Numerator()) / static_cast<double>(value.Denominator());
}

// "0.640", or where the sample overshot its rate "0.587 at the budgeted
// rate (0.640 as sampled, at 1.45 times the rate)".
std::string FigureText(const HeightCandidate& candidate) {
    const std::string sampled = SsimText(*candidate.ssim);
    if (!candidate.sampleRateShare || *candidate.sampleRateShare <= kSampleOvershootTolerance) {
        return sampled;
    }
    const double atRate = *WeighedSsim(candidate) + (candidate.halvedRate ? kHalvedRatePenalty : 0);
    return SsimText(atRate) + " at the budgeted rate (" + sampled + " as sampled, at " +
           budget::ToRoundedString(*candidate.sampleRateShare, 2) + " times the rate)";
}

Rational PixelsPerSecond(const HeightCandidate& candidate) {
    return Rational(candidate.width) * Rational(candidate.height) * candidate.framesPerSecond;
}

} // namespace

std::optional<double> WeighedSsim(const HeightCandidate& candidate) {
    if (!candidate.ssim) {
        return std::nullopt;
    }
    double ssim = *candidate.ssim;
    if (candidate.sampleRateShare && *candidate.sampleRateShare > kSampleOvershootTolerance) {
        const double worse = std::pow(ToDouble(*candidate.sampleRateShare), -kErrorByBits);
        ssim = 1 - std::min(1.0, (1 - ssim) * worse);
    }
    return ssim - (candidate.halvedRate ? kHalvedRatePenalty : 0);
}

std::pair<int, int> ScaledSize(const Rational& displayWidth, int shownHeight, int height) {
    const auto even = [](const Rational& value) {
        const Int128 rounded = budget::RoundToNearest(value / Rational(2)) * 2;
        return static_cast<int>(std::max<Int128>(rounded, 2));
    };
    return {even(displayWidth * Rational(height) / Rational(shownHeight)),
            std::max(2, height + height % 2)};
}

std::vector<HeightCandidate> HeightCandidates(const Rational& displayWidth, int shownWidth,
                                              int shownHeight, const Rational& framesPerSecond,
                                              bool mayHalveRate, Int128 videoKbps) {
    std::vector<HeightCandidate> candidates;
    if (shownWidth < 2 || shownHeight < 2 || framesPerSecond <= Rational(0)) {
        return candidates;
    }
    std::vector<Rational> rates{framesPerSecond};
    if (mayHalveRate && framesPerSecond >= Rational(48)) {
        rates.push_back(framesPerSecond / Rational(2));
    }
    const auto add = [&](int width, int height, bool own) {
        for (std::size_t r = 0; r < rates.size(); ++r) {
            HeightCandidate candidate;
            candidate.width = width;
            candidate.height = height;
            candidate.framesPerSecond = rates[r];
            candidate.halvedRate = r == 1;
            candidate.sourceHeight = own;
            const Rational pixels = Rational(width) * Rational(height) * rates[r];
            candidate.bitsPerPixel = Rational(videoKbps * 1000) / pixels;
            candidates.push_back(candidate);
        }
    };
    // The source's own size, its odd edge cut as the plan cuts it.
    const int ownWidth = shownWidth - shownWidth % 2;
    const int ownHeight = shownHeight - shownHeight % 2;
    add(ownWidth, ownHeight, true);
    for (const int height : kHeightLadder) {
        const auto [width, even] = ScaledSize(displayWidth, shownHeight, height);
        // Lower, and smaller: square pixels from a wide anamorphic source
        // can hold more than its own at a height just below its own.
        if (height < ownHeight && width * even < ownWidth * ownHeight) {
            add(width, even, false);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const HeightCandidate& a, const HeightCandidate& b) {
                         const Rational pa = PixelsPerSecond(a);
                         const Rational pb = PixelsPerSecond(b);
                         if (pa != pb) {
                             return pa > pb;
                         }
                         return a.framesPerSecond > b.framesPerSecond;
                     });
    return candidates;
}

std::optional<std::size_t> NextToMeasure(const std::vector<HeightCandidate>& candidates) {
    if (candidates.size() < 2) {
        return std::nullopt;
    }
    const std::size_t last = LastWorthMeasuring(candidates);
    if (last == 0) {
        return std::nullopt; // the largest has enough: nothing to compare
    }
    const auto measured = std::count_if(candidates.begin(), candidates.end(), Measured);
    if (measured >= kMostSamples) {
        return std::nullopt;
    }
    // The source's own size, the figure every other is weighed against.
    if (!Measured(candidates[0])) {
        return 0;
    }
    // Then the largest with bits to spare, where the figure usually peaks.
    std::size_t start = last;
    for (std::size_t i = 1; i <= last; ++i) {
        if (candidates[i].bitsPerPixel >= kStartBitsPerPixel) {
            start = i;
            break;
        }
    }
    if (!Measured(candidates[start])) {
        return start;
    }
    // Then up the slope: the neighbours of the best so far, the larger first,
    // until both are measured (a peak).
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i <= last; ++i) {
        if (candidates[i].ssim && (!best || *Score(candidates[i]) > *Score(candidates[*best]))) {
            best = i;
        }
    }
    if (!best) {
        for (std::size_t i = 1; i <= last; ++i) {
            if (!Measured(candidates[i])) {
                return i; // no figure yet: the next in order
            }
        }
        return std::nullopt;
    }
    if (*best > 0 && !Measured(candidates[*best - 1])) {
        return *best - 1;
    }
    if (*best < last && !Measured(candidates[*best + 1])) {
        return *best + 1;
    }
    return std::nullopt;
}

HeightChoice ChooseHeight(const std::vector<HeightCandidate>& candidates) {
    HeightChoice choice;
    if (candidates.empty()) {
        choice.why = "no picture size to choose from";
        return choice;
    }
    std::optional<double> best;
    for (const HeightCandidate& candidate : candidates) {
        if (candidate.ssim && (!best || *Score(candidate) > *best)) {
            best = Score(candidate);
        }
    }
    const HeightCandidate& first = candidates.front();
    if (!best) {
        if (candidates.size() == 1 || first.bitsPerPixel >= kEnoughBitsPerPixel) {
            choice.why = CandidateText(first) + " has " +
                         budget::ToFixedString(first.bitsPerPixel, 3) +
                         " bits per pixel, enough: a smaller picture would only lose detail";
        } else {
            choice.why = "no sample could be measured: the source's own size is kept";
        }
        return choice;
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].ssim && *Score(candidates[i]) >= *best - kSsimTie) {
            choice.chosen = i;
            break;
        }
    }
    const HeightCandidate& chosen = candidates[choice.chosen];
    choice.why = CandidateText(chosen) + " looks most like the source on the samples (SSIM " +
                 FigureText(chosen) + ")";
    if (*Score(chosen) < *best) {
        choice.why += ", within " + SsimText(kSsimTie) + " of the best (" + SsimText(*best) +
                      "): the larger picture is kept";
    }
    // Against the source's own size, the choice's usual alternative.
    if (choice.chosen != 0 && first.ssim) {
        choice.why += "; at the source's own size it measured " + FigureText(first);
    }
    return choice;
}

std::string CandidateText(const HeightCandidate& candidate) {
    // "30", "29.97", "23.976": the rate to the thousandth, without trailing zeros.
    std::string rate = budget::ToFixedString(candidate.framesPerSecond, 3);
    rate.erase(rate.find_last_not_of('0') + 1);
    if (rate.back() == '.') {
        rate.pop_back();
    }
    return std::to_string(candidate.width) + "x" + std::to_string(candidate.height) + " at " +
           rate + " fps";
}

} // namespace quillmere::fit
