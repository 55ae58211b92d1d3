/*
 * Estimates how long a job's two video passes take, from a table of measured encoder speeds.
 * WorkOf takes the codec, picture and frame count from a plan. EstimatedSeconds divides the work's
 * megapixels by the first-pass and second-pass speeds of the row that SpeedOf finds.
 * CostAgainstDefault compares that with H.264 at the default preset on the same work. EstimateText
 * puts both into sentences, adding the second only when the cost reaches twice the default.
 */
#include "encodetime.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace quillmere::fitwindow {

using budget::VideoCodec;

namespace {

// Measured with speed_bench --threads 4 on 2026-12-17 over a noisy 640x360
// clip of 6 s at 30 fps at 1 Mbit/s, on the shared 8-core build machine with
// other jobs running: H.264 the fastest of four runs per pass, VP9 of one.
// VP9's three fastest words are one libvpx speed (cpu-used 5): their spread
// is the machine's.
constexpr std::array kSpeeds{
    EncodeSpeed{VideoCodec::H264, "ultrafast", 19.39, 12.80},
    EncodeSpeed{VideoCodec::H264, "superfast", 17.60, 14.96},
    EncodeSpeed{VideoCodec::H264, "veryfast", 9.95, 14.55},
    EncodeSpeed{VideoCodec::H264, "faster", 9.88, 9.80},
    EncodeSpeed{VideoCodec::H264, "fast", 9.43, 8.66},
    EncodeSpeed{VideoCodec::H264, "medium", 10.25, 9.04},
    EncodeSpeed{VideoCodec::H264, "slow", 11.09, 3.14},
    EncodeSpeed{VideoCodec::H264, "slower", 10.60, 2.04},
    EncodeSpeed{VideoCodec::H264, "veryslow", 6.87, 1.90},
    EncodeSpeed{VideoCodec::Vp9, "ultrafast", 14.45, 2.85},
    EncodeSpeed{VideoCodec::Vp9, "superfast", 15.09, 2.54},
    EncodeSpeed{VideoCodec::Vp9, "veryfast", 13.80, 2.56},
    EncodeSpeed{VideoCodec::Vp9, "faster", 11.95, 2.86},
    EncodeSpeed{VideoCodec::Vp9, "fast", 17.68, 1.63},
    EncodeSpeed{VideoCodec::Vp9, "medium", 13.44, 0.70},
    EncodeSpeed{VideoCodec::Vp9, "slow", 12.10, 0.50},
    EncodeSpeed{VideoCodec::Vp9, "slower", 12.73, 0.28},
    EncodeSpeed{VideoCodec::Vp9, "veryslow", 15.80, 0.11},
};

// A time as people read it: "0:40", "12:05", "1:02:00".
std::string Clock(double seconds) {
    // The time is rounded to whole seconds first, so 59.6 s shows as 1:00 rather than 0:60.
    const auto whole = static_cast<long long>(std::llround(seconds));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    char text[32];
    // Hours appear only from 3600 s: 3720 gives 1:02:00, and 725 gives 12:05.
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
    }
    return text;
}

// "5" from 4.7, "2.5" from 2.46: whole above 3, else a tenth.
std::string Times(double factor) {
    char text[16];
    // At exactly 3 the whole form is used, so 3.0 prints as 3.
    if (factor >= 3) {
        std::snprintf(text, sizeof text, "%.0f", factor);
    } else {
        std::snprintf(text, sizeof text, "%.1f", factor);
    }
    return text;
}

} // namespace

std::span<const EncodeSpeed> MeasuredSpeeds() {
    return kSpeeds;
}

const EncodeSpeed* SpeedOf(VideoCodec codec, std::string_view preset) {
    for (const EncodeSpeed& speed : kSpeeds) {
        // Presets match by exact word. A word in another case, or one not in the table, gives
        // nullptr.
        if (speed.codec == codec && speed.preset == preset) {
            return &speed;
        }
    }
    return nullptr;
}

EncodeWork WorkOf(const fit::FitPlan& plan, std::string_view preset) {
    EncodeWork work;
    work.codec = plan.videoCodec;
    work.preset = preset;
    work.width = plan.picture.width;
    work.height = plan.picture.height;
    // A counted frame total wins over rate times duration when the plan has one.
    const budget::Rational frames =
        plan.videoFrames ? *plan.videoFrames : plan.framesPerSecond * plan.videoSeconds;
    // The Rational becomes a double as its numerator over its denominator, with a zero denominator
    // treated as 1.
    work.frames = static_cast<double>(frames.Numerator()) /
                  static_cast<double>(frames.Denominator() == 0 ? 1 : frames.Denominator());
    return work;
}

std::optional<double> EstimatedSeconds(const EncodeWork& work) {
    const EncodeSpeed* speed = SpeedOf(work.codec, work.preset);
    // !(frames > 0) also refuses a NaN frame count, which frames <= 0 would let through.
    if (speed == nullptr || work.width <= 0 || work.height <= 0 || !(work.frames > 0)) {
        return std::nullopt;
    }
    // Example: 1280x720 over 900 frames is 829.44 megapixels. For H.264 at medium that is
    // 829.44/10.25 + 829.44/9.04, about 80.9 + 91.8 = 172.7 s.
    const double megapixels = work.frames * work.width * work.height / 1e6;
    return megapixels / speed->firstPass + megapixels / speed->secondPass;
}

std::optional<double> CostAgainstDefault(const EncodeWork& work) {
    // Only the codec and preset change, so the picture and frames are the same and the ratio
    // depends on the table's speeds alone.
    EncodeWork usual = work;
    usual.codec = VideoCodec::H264;
    usual.preset = budget::kDefaultPreset;
    const auto seconds = EstimatedSeconds(work);
    const auto usualSeconds = EstimatedSeconds(usual);
    if (!seconds || !usualSeconds) {
        return std::nullopt;
    }
    return *seconds / *usualSeconds;
}

std::string EstimateText(const EncodeWork& work) {
    const auto seconds = EstimatedSeconds(work);
    if (!seconds) {
        return {};
    }
    const std::string codec(budget::FactsOf(work.codec).label);
    // At least 1 s, so a very short clip never shows 0:00.
    std::string text = "Making it takes about " + Clock(std::max(*seconds, 1.0)) +
                       " (two passes of " + codec + " at the " + std::string(work.preset) +
                       " preset).";
    // An unknown cost counts as 1, so no second sentence is added.
    const double cost = CostAgainstDefault(work).value_or(1);
    // Example on the work above: the VP9 medium row gives 829.44/13.44 + 829.44/0.70, about 1246.6
    // s. That is about 7.2 times 172.7 s, and Times prints it as 7.
    if (cost >= 2) {
        const bool otherCodec = work.codec != VideoCodec::H264;
        const bool otherPreset = work.preset != budget::kDefaultPreset;
        // The sentence names only what differs from the default: the codec and preset, the codec
        // alone, or the preset alone. The comparison below mirrors that choice.
        const std::string what = otherCodec && otherPreset
                                     ? codec + " at " + std::string(work.preset)
                                 : otherCodec ? codec
                                              : "The " + std::string(work.preset) + " preset";
        const std::string against = otherCodec && otherPreset
                                        ? "H.264 at " + std::string(budget::kDefaultPreset)
                                    : otherCodec ? std::string("H.264")
                                                 : std::string(budget::kDefaultPreset);
        text += " " + what + " takes about " + Times(cost) + "× as long as " + against + ".";
    }
    return text;
}

} // namespace quillmere::fitwindow
