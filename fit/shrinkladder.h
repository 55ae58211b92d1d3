#pragma once

// The order in which a plan that cannot fit gives things up, cheapest
// first: each audio track's rate down to its codec's least sensible rate,
// then stereo to mono, then the picture's height one step at a time, and the
// frame rate last. A lower height is softness a player scales up smoothly;
// a lower frame rate stutters in every movement, and its steps halve where a
// height's take a quarter. Pure: the plan applies each step and budgets again.

#include "rational.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {

// The picture heights offered and stepped down through, highest first.
inline constexpr std::array<int, 9> kLadderHeights{2160, 1440, 1080, 720, 540, 480, 360, 240, 144};
// The frame rates stepped down through, highest first: a step goes to the
// highest of them that drops at least a quarter of the frames.
inline constexpr std::array<int, 3> kLadderFrameRates{30, 15, 10};

struct ShrinkTrack {
    budget::Int128 bitsPerSecond = 0; // as asked now (measured, for a copy)
    int channels = 0;
    budget::Int128 leastBitsPerSecond = 0;     // the least worth asking, these channels
    budget::Int128 leastMonoBitsPerSecond = 0; // the same in mono
};

struct ShrinkState {
    std::vector<ShrinkTrack> audio; // the kept tracks, in the output's order
    int height = 0;
    budget::Rational framesPerSecond;
};

enum class ShrinkKind {
    AudioRate, // a track to `bitsPerSecond` (a copied one re-encoded)
    Mono,      // a track to one channel, at `bitsPerSecond`
    Height,    // the picture to `height`
    FrameRate  // the frames to `framesPerSecond`
};

struct ShrinkStep {
    ShrinkKind kind = ShrinkKind::AudioRate;
    std::size_t track = 0; // AudioRate, Mono: the output's track
    budget::Int128 bitsPerSecond = 0;
    int height = 0;
    budget::Rational framesPerSecond;

    friend bool operator==(const ShrinkStep&, const ShrinkStep&) = default;
};

// The next thing to give up, or nothing when all is given that may be.
[[nodiscard]] std::optional<ShrinkStep> NextShrink(const ShrinkState& state);
// `state` with `step` taken.
[[nodiscard]] ShrinkState AfterShrink(ShrinkState state, const ShrinkStep& step);

// "audio 1 at 16 kbit/s", "audio 1 in mono", "240 pixels high", "15 frames/s".
[[nodiscard]] std::string ShrinkText(const ShrinkStep& step);

} // namespace quillmere::fit
