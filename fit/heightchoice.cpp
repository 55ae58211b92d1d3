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
    const std::size_t lastOfAll = LastWorthMeasuring(candidates);
    if (lastOfAll == 0) {
        return std::nullopt; // the largest has enough: nothing to compare
    }
    const auto measured = std::count_if(candidates.begin(), candidates.end(), Measured);
    if (measured >= kMostSamples) {
        return std::nullopt;
    }
    // The sizes at the source's rate are climbed first; a halved rate is
    // then tried at the best of them. Mixed in one list by pixels a second,
    // a halved rate's figure (its penalty taken) stopped the climb one size
    // from the source's, short of the peak.
    std::vector<std::size_t> full;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].halvedRate) {
            full.push_back(i);
        }
    }
    if (full.empty()) {
        return std::nullopt;
    }
    std::size_t last = full.size() - 1; // in `full`
    for (std::size_t k = 0; k < full.size(); ++k) {
        if (candidates[full[k]].bitsPerPixel >= kEnoughBitsPerPixel) {
            last = k;
            break;
        }
    }
    // The source's own size, the figure every other is weighed against.
    if (!Measured(candidates[full[0]])) {
        return full[0];
    }
    // Then the largest with bits to spare, where the figure usually peaks.
    std::size_t start = last;
    for (std::size_t k = 1; k <= last; ++k) {
        if (candidates[full[k]].bitsPerPixel >= kStartBitsPerPixel) {
            start = k;
            break;
        }
    }
    if (last > 0 && !Measured(candidates[full[start]])) {
        return full[start];
    }
    // Then towards the peak: the figure rises from the source's size to a
    // peak and falls after it, so the peak lies between the best so far and
    // its nearest measured neighbours. The middle of the wider of those two
    // gaps is measured next (on a tie, the gap beside the better neighbour,
    // else the larger pictures'), until both are closed.
    std::optional<std::size_t> best;
    for (std::size_t k = 0; k <= last; ++k) {
        const HeightCandidate& candidate = candidates[full[k]];
        if (candidate.ssim && (!best || *Score(candidate) > *Score(candidates[full[*best]]))) {
            best = k;
        }
    }
    if (!best) {
        for (std::size_t k = 1; k <= last; ++k) {
            if (!Measured(candidates[full[k]])) {
                return full[k]; // no figure yet: the next in order
            }
        }
        return std::nullopt;
    }
    std::optional<std::size_t> left;
    for (std::size_t k = *best; k-- > 0;) {
        if (Measured(candidates[full[k]])) {
            left = k;
            break;
        }
    }
    std::optional<std::size_t> right;
    for (std::size_t k = *best + 1; k <= last; ++k) {
        if (Measured(candidates[full[k]])) {
            right = k;
            break;
        }
    }
    // The gaps as half-open bounds: (lower, upper) exclusive.
    const std::size_t leftBound = left.value_or(0);
    const std::size_t leftGap = left ? *best - *left - 1 : *best;
    const std::size_t rightBound = right.value_or(last + 1);
    const std::size_t rightGap = rightBound - *best - 1;
    const auto scoreOf = [&](std::optional<std::size_t> k) {
        return k ? Score(candidates[full[*k]]) : std::nullopt;
    };
    if (leftGap > 0 || rightGap > 0) {
        bool toLeft = leftGap > rightGap;
        if (leftGap == rightGap) {
            const std::optional<double> leftScore = scoreOf(left);
            const std::optional<double> rightScore = scoreOf(right);
            toLeft = !rightScore || (leftScore && *leftScore >= *rightScore);
        }
        if (toLeft) {
            // Without a measured neighbour on the left the gap starts at 0.
            return full[left ? (leftBound + *best) / 2 : (*best - 1) / 2];
        }
        return full[(*best + rightBound) / 2];
    }
    // At the peak, its size at half the rate, where there is one.
    const HeightCandidate& peak = candidates[full[best.value_or(0)]];
    for (std::size_t i = 0; i <= lastOfAll; ++i) {
        const HeightCandidate& twin = candidates[i];
        if (twin.halvedRate && twin.width == peak.width && twin.height == peak.height) {
            return Measured(twin) ? std::nullopt : std::optional<std::size_t>(i);
        }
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
