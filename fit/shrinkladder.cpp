#include "shrinkladder.h"

#include <algorithm>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

ShrinkStep Step(ShrinkKind kind, std::size_t track, Int128 bitsPerSecond) {
    ShrinkStep step;
    step.kind = kind;
    step.track = track;
    step.bitsPerSecond = bitsPerSecond;
    return step;
}

} // namespace

std::optional<ShrinkStep> NextShrink(const ShrinkState& state) {
    for (std::size_t i = 0; i < state.audio.size(); ++i) {
        const ShrinkTrack& track = state.audio[i];
        if (track.bitsPerSecond > track.leastBitsPerSecond) {
            return Step(ShrinkKind::AudioRate, i, track.leastBitsPerSecond);
        }
    }
    for (std::size_t i = 0; i < state.audio.size(); ++i) {
        const ShrinkTrack& track = state.audio[i];
        if (track.channels > 1 && track.leastMonoBitsPerSecond < track.bitsPerSecond) {
            return Step(ShrinkKind::Mono, i, track.leastMonoBitsPerSecond);
        }
    }
    const auto* lower = std::find_if(kLadderHeights.begin(), kLadderHeights.end(),
                                     [&](int height) { return height < state.height; });
    if (lower != kLadderHeights.end()) {
        ShrinkStep step = Step(ShrinkKind::Height, 0, 0);
        step.height = *lower;
        return step;
    }
    for (const int rate : kLadderFrameRates) {
        if (Rational(rate) * Rational(4) <= state.framesPerSecond * Rational(3)) {
            ShrinkStep step = Step(ShrinkKind::FrameRate, 0, 0);
            step.framesPerSecond = Rational(rate);
            return step;
        }
    }
    return std::nullopt;
}

ShrinkState AfterShrink(ShrinkState state, const ShrinkStep& step) {
    switch (step.kind) {
    case ShrinkKind::AudioRate:
        state.audio.at(step.track).bitsPerSecond = step.bitsPerSecond;
        break;
    case ShrinkKind::Mono:
        state.audio.at(step.track).bitsPerSecond = step.bitsPerSecond;
        state.audio.at(step.track).channels = 1;
        state.audio.at(step.track).leastBitsPerSecond = step.bitsPerSecond;
        break;
    case ShrinkKind::Height:
        state.height = step.height;
        break;
    case ShrinkKind::FrameRate:
        state.framesPerSecond = step.framesPerSecond;
        break;
    }
    return state;
}

std::string ShrinkText(const ShrinkStep& step) {
    const std::string track = "audio " + std::to_string(step.track + 1);
    switch (step.kind) {
    case ShrinkKind::AudioRate:
        return track + " at " + budget::ToFixedString(Rational(step.bitsPerSecond, 1000), 1) +
               " kbit/s";
    case ShrinkKind::Mono:
        return track + " in mono";
    case ShrinkKind::Height:
        return std::to_string(step.height) + " pixels high";
    case ShrinkKind::FrameRate:
        return budget::ToDecimalString(step.framesPerSecond.Floor()) + " frames/s";
    }
    return "";
}

} // namespace quillmere::fit
