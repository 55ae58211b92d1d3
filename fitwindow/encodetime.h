#pragma once

// How long a job's encode takes, told before it starts: the pixels of its
// two video passes over each encoder's measured speed at the preset word,
// and a word where a choice costs much more than H.264 at the default
// preset ("VP9 takes about 5× as long as H.264"). The speeds are measured
// by bench/speed_bench on this project's build machine; another machine's
// pace differs, so the window says "about", and the job's own progress
// takes over once it runs.

#include "fitplan.h"
#include "mediaformats.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere::fitwindow {

// One encoder at one preset word, in millions of pixels encoded a second
// (frames a second times the picture's pixels), for its first and second pass.
struct EncodeSpeed {
    budget::VideoCodec codec;
    std::string_view preset;
    double firstPass;
    double secondPass;
};
// The day the table was measured.
inline constexpr std::string_view kSpeedsMeasured = "2026-12-17";
[[nodiscard]] std::span<const EncodeSpeed> MeasuredSpeeds();
// The row for a codec and preset word; nullptr for a preset not measured.
[[nodiscard]] const EncodeSpeed* SpeedOf(budget::VideoCodec codec, std::string_view preset);

// The encode's work: its codec and preset, its picture and its frames.
struct EncodeWork {
    budget::VideoCodec codec = budget::VideoCodec::H264;
    std::string_view preset = budget::kDefaultPreset;
    int width = 0;
    int height = 0;
    double frames = 0;
};
// The work of a plan's video passes at `preset`.
[[nodiscard]] EncodeWork WorkOf(const fit::FitPlan& plan, std::string_view preset);

// Seconds for the two passes of one try; nothing for work not measured or empty.
[[nodiscard]] std::optional<double> EstimatedSeconds(const EncodeWork& work);
// How much longer than H.264 at the default preset, for the same picture.
[[nodiscard]] std::optional<double> CostAgainstDefault(const EncodeWork& work);

// "Making it takes about 1:20 (two passes of H.264 at the medium preset)."
// and, where it costs at least twice the default, a second sentence saying
// what costs. Empty when nothing is known.
[[nodiscard]] std::string EstimateText(const EncodeWork& work);

} // namespace quillmere::fitwindow
