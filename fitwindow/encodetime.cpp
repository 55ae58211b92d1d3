#include "encodetime.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace quillmere::fitwindow {

using budget::VideoCodec;

namespace {

// Measured with speed_bench --seconds 3 --threads 4 on 2026-12-17, one run
// per codec over a noisy 640x360 clip at 30 fps and 1 Mbit/s, on an 8-core
// machine with little else running: megapixels a second in pass 1 and 2.
// VP9's and AV1's first passes are a fast analysis at every word; their
// second passes carry the preset.
constexpr std::array kSpeeds{
    EncodeSpeed{VideoCodec::H264, "ultrafast", 36.33, 44.35},
    EncodeSpeed{VideoCodec::H264, "superfast", 35.03, 34.54},
    EncodeSpeed{VideoCodec::H264, "veryfast", 28.30, 33.25},
    EncodeSpeed{VideoCodec::H264, "faster", 25.55, 31.30},
    EncodeSpeed{VideoCodec::H264, "fast", 25.89, 26.20},
    EncodeSpeed{VideoCodec::H264, "medium", 22.99, 23.09},
    EncodeSpeed{VideoCodec::H264, "slow", 25.40, 12.61},
    EncodeSpeed{VideoCodec::H264, "slower", 17.08, 8.78},
    EncodeSpeed{VideoCodec::H264, "veryslow", 13.27, 5.67},
    EncodeSpeed{VideoCodec::Hevc, "ultrafast", 21.72, 22.66},
    EncodeSpeed{VideoCodec::Hevc, "superfast", 17.97, 18.02},
    EncodeSpeed{VideoCodec::Hevc, "veryfast", 13.60, 15.10},
    EncodeSpeed{VideoCodec::Hevc, "faster", 15.76, 14.96},
    EncodeSpeed{VideoCodec::Hevc, "fast", 12.70, 13.62},
    EncodeSpeed{VideoCodec::Hevc, "medium", 12.78, 12.28},
    EncodeSpeed{VideoCodec::Hevc, "slow", 5.98, 6.14},
    EncodeSpeed{VideoCodec::Hevc, "slower", 1.73, 1.67},
    EncodeSpeed{VideoCodec::Hevc, "veryslow", 1.01, 0.95},
    EncodeSpeed{VideoCodec::Av1, "ultrafast", 14.72, 2.95},
    EncodeSpeed{VideoCodec::Av1, "superfast", 16.98, 2.90},
    EncodeSpeed{VideoCodec::Av1, "veryfast", 15.11, 2.81},
    EncodeSpeed{VideoCodec::Av1, "faster", 15.88, 2.87},
    EncodeSpeed{VideoCodec::Av1, "fast", 15.52, 3.04},
    EncodeSpeed{VideoCodec::Av1, "medium", 17.24, 1.91},
    EncodeSpeed{VideoCodec::Av1, "slow", 16.25, 0.63},
    EncodeSpeed{VideoCodec::Av1, "slower", 15.39, 0.46},
    EncodeSpeed{VideoCodec::Av1, "veryslow", 15.17, 0.14},
    EncodeSpeed{VideoCodec::Vp9, "ultrafast", 21.86, 4.94},
    EncodeSpeed{VideoCodec::Vp9, "superfast", 21.41, 4.13},
    EncodeSpeed{VideoCodec::Vp9, "veryfast", 21.17, 3.98},
    EncodeSpeed{VideoCodec::Vp9, "faster", 21.75, 5.29},
    EncodeSpeed{VideoCodec::Vp9, "fast", 23.87, 3.63},
    EncodeSpeed{VideoCodec::Vp9, "medium", 25.20, 2.10},
    EncodeSpeed{VideoCodec::Vp9, "slow", 22.51, 1.18},
    EncodeSpeed{VideoCodec::Vp9, "slower", 24.19, 1.16},
    EncodeSpeed{VideoCodec::Vp9, "veryslow", 22.80, 0.49},
};

// A time as people read it: "0:40", "12:05", "1:02:00".
std::string Clock(double seconds) {
    const auto whole = static_cast<long long>(std::llround(seconds));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    char text[32];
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
    const budget::Rational frames =
        plan.videoFrames ? *plan.videoFrames : plan.framesPerSecond * plan.videoSeconds;
    work.frames = static_cast<double>(frames.Numerator()) /
                  static_cast<double>(frames.Denominator() == 0 ? 1 : frames.Denominator());
    return work;
}

std::optional<double> EstimatedSeconds(const EncodeWork& work) {
    const EncodeSpeed* speed = SpeedOf(work.codec, work.preset);
    if (speed == nullptr || work.width <= 0 || work.height <= 0 || !(work.frames > 0)) {
        return std::nullopt;
    }
    const double megapixels = work.frames * work.width * work.height / 1e6;
    return megapixels / speed->firstPass + megapixels / speed->secondPass;
}

std::optional<double> CostAgainstDefault(const EncodeWork& work) {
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
    std::string text = "Making it takes about " + Clock(std::max(*seconds, 1.0)) +
                       " (two passes of " + codec + " at the " + std::string(work.preset) +
                       " preset).";
    const double cost = CostAgainstDefault(work).value_or(1);
    if (cost >= 2) {
        const bool otherCodec = work.codec != VideoCodec::H264;
        const bool otherPreset = work.preset != budget::kDefaultPreset;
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
