/*
 * Tests the encode-time estimate. A piece of work (codec, preset, picture size and frame count) is
 * looked up in measured speeds for each codec and preset and turned into seconds that grow with
 * pixels and frames. The estimate is then written as a sentence naming the codec and preset. When
 * either choice costs more than H.264 at medium, the sentence adds how many times as long it
 * takes. Unmeasured presets and empty work give no text, and WorkOf builds the work from a fit
 * plan.
 */
#include "encodetime.h"

#include <gtest/gtest.h>

#include <regex>

namespace quillmere::fitwindow {
namespace {

using budget::VideoCodec;

// The width is height × 16 / 9 in integer division: 1080 gives 1920, 720 gives 1280 and 1440 gives
// 2560.
EncodeWork Work(VideoCodec codec, std::string_view preset, int height = 1080,
                double frames = 1800) {
    return {codec, preset, height * 16 / 9, height, frames};
}

TEST(EncodeTime, EveryCodecAtEveryPresetWordIsMeasured) {
    for (const budget::VideoCodecFacts& codec : budget::VideoCodecs()) {
        for (const std::string_view preset : budget::kEncoderPresets) {
            const EncodeSpeed* speed = SpeedOf(codec.codec, preset);
            ASSERT_NE(speed, nullptr) << codec.name << " " << preset;
            EXPECT_GT(speed->firstPass, 0);
            EXPECT_GT(speed->secondPass, 0);
        }
    }
}

TEST(EncodeTime, TheTimeGrowsWithThePixelsAndTheFrames) {
    const double one = *EstimatedSeconds(Work(VideoCodec::H264, "medium", 720, 900));
    // Twice the frames takes twice the time.
    EXPECT_NEAR(*EstimatedSeconds(Work(VideoCodec::H264, "medium", 720, 1800)), 2 * one, 1e-9);
    // Doubling the height doubles the width too, so the pixels grow fourfold; the larger figure
    // gets a wider tolerance.
    EXPECT_NEAR(*EstimatedSeconds(Work(VideoCodec::H264, "medium", 1440, 900)), 4 * one, 1e-6);
}

struct TextCase {
    const char* name;
    EncodeWork work;
    const char* pattern; // the whole text, as a regular expression; empty: no text
};

class EstimateText_ : public testing::TestWithParam<TextCase> {};

TEST_P(EstimateText_, SaysTheTimeAndWhatCostsMuchMore) {
    const std::string text = EstimateText(GetParam().work);
    EXPECT_TRUE(std::regex_match(text, std::regex(GetParam().pattern))) << text;
}

// Times are written as m:ss, or as h:mm:ss in the hours case: 108,000 frames at 2160 high.
const TextCase kTexts[] = {
    {"TheDefaultSaysOnlyItsTime", Work(VideoCodec::H264, "medium"),
     R"(Making it takes about \d+:\d\d \(two passes of H\.264 at the medium preset\)\.)"},
    {"VpNineSaysItCostsMore", Work(VideoCodec::Vp9, "medium"),
     R"(Making it takes about [0-9:]+ \(two passes of VP9 at the medium preset\)\. VP9 takes about [0-9.]+× as long as H\.264\.)"},
    {"ASlowPresetSaysItCostsMore", Work(VideoCodec::H264, "veryslow"),
     R"(.*\. The veryslow preset takes about [0-9.]+× as long as medium\.)"},
    {"BothSaidTogether", Work(VideoCodec::Vp9, "veryslow"),
     R"(.*\. VP9 at veryslow takes about [0-9.]+× as long as H\.264 at medium\.)"},
    {"AFasterPresetSaysNothingMore", Work(VideoCodec::H264, "ultrafast"),
     R"(Making it takes about [0-9:]+ \(two passes of H\.264 at the ultrafast preset\)\.)"},
    {"AnHourIsWrittenWithHours", Work(VideoCodec::H264, "medium", 2160, 30 * 3600),
     R"(Making it takes about \d+:\d\d:\d\d .*)"},
    {"APresetNotMeasuredSaysNothing", Work(VideoCodec::H264, "placebo"), ""},
    {"NoFramesSaysNothing", Work(VideoCodec::H264, "medium", 1080, 0), ""},
    {"NoPictureSaysNothing", Work(VideoCodec::H264, "medium", 0), ""},
};

INSTANTIATE_TEST_SUITE_P(EncodeTime, EstimateText_, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<TextCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(EncodeTime, APlansWorkIsItsScaledPictureAndFrames) {
    fit::FitPlan plan;
    plan.videoCodec = VideoCodec::Vp9;
    plan.picture = {640, 360};
    plan.framesPerSecond = budget::Rational(30000, 1001);
    // 30000/1001 frames/s over 1001/10 s is exactly 3000 frames.
    plan.videoSeconds = budget::Rational(1001, 10);
    EncodeWork work = WorkOf(plan, "slow");
    EXPECT_EQ(work.codec, VideoCodec::Vp9);
    EXPECT_EQ(work.preset, "slow");
    EXPECT_EQ(work.width, 640);
    EXPECT_EQ(work.height, 360);
    EXPECT_DOUBLE_EQ(work.frames, 3000);
    plan.videoFrames = budget::Rational(2998); // counted frames, where known, win
    EXPECT_DOUBLE_EQ(WorkOf(plan, "slow").frames, 2998);
}

} // namespace
} // namespace quillmere::fitwindow
