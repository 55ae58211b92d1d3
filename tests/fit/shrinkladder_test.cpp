// The order a plan that cannot fit gives things up in, one step at a time,
// and the least rates the encoders really write that the steps stop at.

#include "leastrates.h"
#include "shrinkladder.h"

#include <gtest/gtest.h>

namespace quillmere::fit {
namespace {

using budget::Rational;

struct LadderCase {
    std::string name;
    ShrinkState state;
    std::optional<std::string> next; // ShrinkText of the step, or nothing
};

ShrinkTrack Aac(budget::Int128 rate, int channels) {
    return {rate, channels, channels == 1 ? 16000 : 24000, 16000};
}

ShrinkTrack Opus(budget::Int128 rate, int channels) {
    return {rate, channels, 6000, 6000};
}

class NextShrinkTest : public testing::TestWithParam<LadderCase> {};

TEST_P(NextShrinkTest, TakesTheCheapestStepLeft) {
    const std::optional<ShrinkStep> step = NextShrink(GetParam().state);
    ASSERT_EQ(step.has_value(), GetParam().next.has_value());
    if (step) {
        EXPECT_EQ(ShrinkText(*step), *GetParam().next);
    }
}

const LadderCase kLadderCases[] = {
    {"EveryTracksRateBeforeAnyChannel",
     {{Aac(24000, 2), Aac(128000, 2)}, 1080, Rational(30)},
     "audio 2 at 24.0 kbit/s"},
    {"StereoAtItsLeastGoesMono", {{Aac(24000, 2)}, 1080, Rational(30)}, "audio 1 in mono"},
    {"OpusWhoseMonoSavesNothingStaysStereo",
     {{Opus(6000, 2)}, 1080, Rational(30)},
     "720 pixels high"},
    {"ThenTheHeightOneStep", {{}, 2160, Rational(30)}, "1440 pixels high"},
    {"AHeightBetweenStepsGoesToTheNextBelow", {{}, 700, Rational(30)}, "540 pixels high"},
    {"TheFrameRateOnlyAtTheLeastHeight", {{}, 144, Rational(30)}, "15 frames/s"},
    {"SixtyFramesHalve", {{}, 144, Rational(60)}, "30 frames/s"},
    {"TwentyFiveGoesToFifteen", {{}, 144, Rational(25)}, "15 frames/s"},
    {"NtscFilmGoesToFifteen", {{}, 144, Rational(24000, 1001)}, "15 frames/s"},
    {"FifteenGoesToTen", {{}, 144, Rational(15)}, "10 frames/s"},
    {"TwelveIsTooCloseToTen", {{}, 144, Rational(12)}, std::nullopt},
    {"NothingLeftAtTheLadderEnd", {{Aac(16000, 1)}, 144, Rational(10)}, std::nullopt},
    {"ABelowLeastTrackIsNotRaised", {{Aac(12000, 1)}, 144, Rational(10)}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Ladder, NextShrinkTest, testing::ValuesIn(kLadderCases),
                         [](const testing::TestParamInfo<LadderCase>& row) {
                             return row.param.name;
                         });

TEST(NextShrink, EndsAfterEveryStepOnce) {
    ShrinkState state{{Aac(128000, 2)}, 1080, Rational(30)};
    std::vector<std::string> steps;
    while (const std::optional<ShrinkStep> step = NextShrink(state)) {
        steps.push_back(ShrinkText(*step));
        state = AfterShrink(state, *step);
        ASSERT_LT(steps.size(), 20U) << "the ladder does not end";
    }
    const std::vector<std::string> expected{"audio 1 at 24.0 kbit/s",
                                            "audio 1 in mono",
                                            "720 pixels high",
                                            "540 pixels high",
                                            "480 pixels high",
                                            "360 pixels high",
                                            "240 pixels high",
                                            "144 pixels high",
                                            "15 frames/s",
                                            "10 frames/s"};
    EXPECT_EQ(steps, expected);
}

struct AudioFloorCase {
    std::string name;
    std::string encoder;
    int channels;
    int sampleRate;
    budget::Int128 asked;
    budget::Int128 written; // AudioBitsPerSecondWritten
    budget::Int128 least;   // LeastAudioBitsPerSecond
};

class AudioFloorTest : public testing::TestWithParam<AudioFloorCase> {};

TEST_P(AudioFloorTest, BudgetsWhatTheEncoderWrites) {
    const AudioFloorCase& row = GetParam();
    EXPECT_EQ(AudioBitsPerSecondWritten(row.encoder, row.channels, row.sampleRate, row.asked),
              row.written);
    EXPECT_EQ(LeastAudioBitsPerSecond(row.encoder, row.channels, row.sampleRate), row.least);
}

const AudioFloorCase kAudioFloorCases[] = {
    {"AacMono48kAskedTwelve", "aac", 1, 48000, 12000, 15600, 15000},
    {"AacStereo44kAskedTwelve", "aac", 2, 44100, 12000, 23200, 23000},
    {"AacAboveItsFloorKeepsTheAskedRate", "aac", 2, 48000, 96000, 96000, 23000},
    {"AacAtAnUnmeasuredRateTakesTheNextAbove", "aac", 1, 32000, 6000, 15100, 15000},
    {"AacAbove48kGrowsWithTheRate", "aac", 1, 96000, 6000, 31200, 31000},
    {"AacAtEightKilohertz", "aac", 1, 8000, 6000, 6300, 6000},
    {"OpusKeepsUnderTheRateAsked", "libopus", 2, 48000, 6000, 6000, 6000},
    {"Mp3HoldsMpeg1sLeastRate", "libmp3lame", 2, 48000, 8000, 32100, 32000},
    {"Mp3BelowThirtyTwoKilohertz", "libmp3lame", 1, 22050, 8000, 8100, 8000},
};

INSTANTIATE_TEST_SUITE_P(Encoders, AudioFloorTest, testing::ValuesIn(kAudioFloorCases),
                         [](const testing::TestParamInfo<AudioFloorCase>& row) {
                             return row.param.name;
                         });

TEST(LeastVideoKbps, GrowsWithThePictureAndTheFrames) {
    using budget::VideoCodec;
    // Above libx264's own estimated minimum (7 kbit/s at 720p30, 3 at 144p30).
    EXPECT_GT(LeastVideoKbps(VideoCodec::H264, 1280, 720, Rational(30)), 7);
    EXPECT_GT(LeastVideoKbps(VideoCodec::H264, 256, 144, Rational(30)), 3);
    EXPECT_LT(LeastVideoKbps(VideoCodec::H264, 256, 144, Rational(15)),
              LeastVideoKbps(VideoCodec::H264, 256, 144, Rational(30)));
    EXPECT_LT(LeastVideoKbps(VideoCodec::H264, 256, 144, Rational(30)),
              LeastVideoKbps(VideoCodec::H264, 1280, 720, Rational(30)));
    // libvpx keeps to nothing below 24 kbit/s at 144p30.
    EXPECT_GE(LeastVideoKbps(VideoCodec::Vp9, 256, 144, Rational(30)), 24);
    EXPECT_GE(LeastVideoKbps(VideoCodec::H264, 0, 0, Rational(0)), 1);
}

} // namespace
} // namespace quillmere::fit
