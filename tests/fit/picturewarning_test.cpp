// The warning before anything is encoded that the picture will look blocky
// or smeared, with what would help, and the words after the job.

#include "picturequality.h"
#include "picturewarning.h"

#include <gtest/gtest.h>

namespace quillmere::fit {
namespace {

using budget::Rational;

// 20 s of 1280x720 at 30 frames/s.
PictureBudget Clip(budget::Int128 videoBitsPerSecond, budget::Int128 audioBitsPerSecond = 0) {
    // Only the video rate and the audio rate vary between calls. With no audio, 35000 bit/s over
    // 1280 x 720 x 30 = 27,648,000 pixels a second gives about 0.00127 bits per pixel per frame.
    PictureBudget budget;
    budget.videoBitsPerSecond = videoBitsPerSecond;
    budget.width = 1280;
    budget.height = 720;
    budget.framesPerSecond = Rational(30);
    budget.seconds = Rational(20);
    budget.audioBitsPerSecond = audioBitsPerSecond;
    return budget;
}

// One row per budget. The name becomes the test's name, and warns says whether WarnOfPicture must
// return a warning. Helps lists the remedies in the order expected, each with its figure or with
// none.
struct WarningCase {
    std::string name;
    PictureBudget budget;
    bool warns;
    std::vector<PictureHelp> helps;
};

// Takes the budget by value and changes only the picture size and the rate, so the bit rates and
// the 20 s stay as Clip set them.
PictureBudget At(PictureBudget budget, int width, int height, int rate) {
    budget.width = width;
    budget.height = height;
    budget.framesPerSecond = Rational(rate);
    return budget;
}

// The rows expect a measured SSIM to outweigh the prediction from the bits, both when it lifts a
// starved budget out of the warning and when it pulls a rich one in.
PictureBudget Measured(PictureBudget budget, double ssim) {
    budget.measuredSsim = ssim;
    return budget;
}

using enum PictureRemedy;

// Figures on the helps come only in some rows. When audio takes most of the bytes, the row expects
// a height of 240, a rate of 15 and a cut of 18 s. At 256x144 and 10 frames/s, only the cut and
// dropping the audio remain. NoAudio appears only where there is audio.
const WarningCase kWarningCases[] = {
    // 100 kB for 20 s of 720p without audio: 35 kbit/s, 0.001 bits per pixel.
    {"AHundredKilobytesFor720p",
     Clip(35000),
     true,
     {{LowerHeight, std::nullopt}, {LowerFrameRate, std::nullopt}, {ShorterCut, Rational(5)}}},
    {"TwoMegabitsAt720pIsWatchable", Clip(2'000'000), false, {}},
    {"JustAboveTheBandIsWatchable", Clip(400'000), false, {}},
    {"AudioThatTakesMostOfTheBytesIsNamed",
     Clip(60'000, 500'000),
     true,
     {{LowerHeight, Rational(240)},
      {LowerFrameRate, Rational(15)},
      {ShorterCut, Rational(18)},
      {NoAudio, std::nullopt}}},
    {"AtTheLeastHeightAndRateOnlyTheCutAndTheAudioHelp",
     At(Clip(2000, 16000), 256, 144, 10),
     true,
     {{ShorterCut, Rational(12)}, {NoAudio, std::nullopt}}},
    {"AMeasuredFigureAboveTheBandWins", Measured(Clip(35000), 0.9), false, {}},
    {"AMeasuredFigureBelowTheBandWarns",
     Measured(Clip(2'000'000), 0.5),
     true,
     {{LowerHeight, std::nullopt}, {LowerFrameRate, std::nullopt}, {ShorterCut, std::nullopt}}},
    {"NoPictureNoWarning", At(Clip(35000), 0, 0, 30), false, {}},
};

class WarnOfPictureTest : public testing::TestWithParam<WarningCase> {};

TEST_P(WarnOfPictureTest, WarnsOnlyInTheWorstBandAndNamesWhatHelps) {
    const std::optional<PictureWarning> warning = WarnOfPicture(GetParam().budget);
    // ASSERT_EQ stops the test when presence differs, so the warning is never dereferenced when
    // absent. The helps must match element by element, in order.
    ASSERT_EQ(warning.has_value(), GetParam().warns);
    if (warning) {
        EXPECT_LT(warning->ssim, kBlockyBelowSsim);
        EXPECT_EQ(warning->helps, GetParam().helps);
    }
}

// The fourth argument names each instance after its row, so row names must be unique and made only
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Budgets, WarnOfPictureTest, testing::ValuesIn(kWarningCases),
                         [](const testing::TestParamInfo<WarningCase>& row) {
                             return row.param.name;
                         });

TEST(PredictedSsim, RisesWithTheBitsAndFallsWithTheHeight) {
    double last = 0;
    // Starting from 0 means the smallest figure must already be above zero. Each later figure must
    // give a strictly higher SSIM.
    for (const double bits : {0.0005, 0.001, 0.003, 0.01, 0.03, 0.1, 1.0}) {
        const double ssim = PredictedSsim(bits, 720);
        EXPECT_GT(ssim, last) << bits;
        EXPECT_LE(ssim, 1.0);
        last = ssim;
    }
    EXPECT_LT(PredictedSsim(0.01, 144), PredictedSsim(0.01, 720));
    // Zero or negative bits, or a zero height, must give exactly 0, not a small figure.
    EXPECT_EQ(PredictedSsim(0, 720), 0);
    EXPECT_EQ(PredictedSsim(-1, 720), 0);
    EXPECT_EQ(PredictedSsim(0.01, 0), 0);
}

TEST(WarningText, SaysTheFigureAndEveryHelp) {
    // The text still reads 0.0013 with 16 kbit/s of audio added: 35000 / 27,648,000 ≈ 0.00127.
    // Counting the audio would give 51000 / 27,648,000 ≈ 0.0018, so the bits per pixel come from
    // the video rate alone.
    const std::optional<PictureWarning> warning = WarnOfPicture(Clip(35000, 16000));
    ASSERT_TRUE(warning);
    const std::string text = WarningText(*warning, 1280, 720);
    // rfind from position 0 checks only that the text starts with this prefix. The SSIM digits
    // after "0." are left open.
    EXPECT_EQ(text.rfind("the picture will look blocky or smeared (SSIM about 0.", 0), 0) << text;
    EXPECT_NE(text.find("0.0013 bits per pixel per frame, 1280x720): a lower height, a lower "
                        "frame rate, a shorter cut ("),
              std::string::npos)
        << text;
    // The cut's figure between "(" and " s or less)" is not checked. With audio in the budget, the
    // last help reads "or less or no audio".
    EXPECT_NE(text.find(" s or less) or less or no audio would help"), std::string::npos) << text;
}

TEST(MadeWarningText, OnlyInTheWorstBand) {
    // 0.88 gives nothing while 0.612 warns, so the worst band's edge lies above 0.612 and at or
    // below 0.88.
    EXPECT_FALSE(MadeWarningText(0.88));
    EXPECT_FALSE(MadeWarningText(0.95));
    const std::optional<std::string> text = MadeWarningText(0.612);
    ASSERT_TRUE(text);
    // Without a budget every remedy is named, ending in "less audio" rather than "no audio".
    EXPECT_EQ(*text, "the picture looks blocky or smeared (SSIM 0.612): a lower height, a lower "
                     "frame rate, a shorter cut or less audio would help");
    // With the budget it was made at, only what applies, and no figures: the
    // prediction behind them did not hold.
    PictureBudget least = At(Clip(2000), 256, 144, 10);
    // At the least height and rate, with no audio, only the cut remains.
    EXPECT_EQ(MadeWarningText(0.612, least),
              "the picture looks blocky or smeared (SSIM 0.612): a shorter cut would help");
}

} // namespace
} // namespace quillmere::fit
