// The picture size chosen for --scale auto: the candidates a source gives,
// which are measured and when measuring stops, and the choice from their
// figures, each in a table of cases.

#include "heightchoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {
namespace {

using budget::Rational;

// One source for HeightCandidates. displayWidth is the width the picture is shown at, and it
// differs from width when pixels are not square, as in the anamorphic row. mayHalve lets each size
// be offered again at half of fps.
struct CandidateRow {
    const char* name;
    Rational displayWidth;
    int width;
    int height;
    Rational fps;
    bool mayHalve;
    std::vector<std::string> expected; // CandidateText, in measuring order
};

// Each expected list runs from most pixels a second to fewest. In SixtyIsHalved, 640x360 at 30 fps
// (6.9 million a second) comes before 426x240 at 60 fps (6.1 million). NtscSixty halves 60000/1001
// to 30000/1001, shown as 29.97.
const CandidateRow kCandidateRows[] = {
    {"FullHdKeepsItsOwnAndEveryLowerHeight",
     Rational(1920),
     1920,
     1080,
     Rational(30),
     true,
     {"1920x1080 at 30 fps", "1280x720 at 30 fps", "960x540 at 30 fps", "854x480 at 30 fps",
      "640x360 at 30 fps", "426x240 at 30 fps", "256x144 at 30 fps"}},
    {"HeightOffTheLadderIsACandidateItself",
     Rational(1000),
     1000,
     500,
     Rational(25),
     true,
     {"1000x500 at 25 fps", "960x480 at 25 fps", "720x360 at 25 fps", "480x240 at 25 fps",
      "288x144 at 25 fps"}},
    {"OddEdgeIsCutAsThePlanCutsIt",
     Rational(321),
     321,
     241,
     Rational(24),
     true,
     {"320x240 at 24 fps", "192x144 at 24 fps"}},
    {"SixtyIsHalvedAndOrderedByPixelsASecond",
     Rational(640),
     640,
     360,
     Rational(60),
     true,
     {"640x360 at 60 fps", "640x360 at 30 fps", "426x240 at 60 fps", "426x240 at 30 fps",
      "256x144 at 60 fps", "256x144 at 30 fps"}},
    {"FiftyHalvesToTwentyFive",
     Rational(256),
     256,
     144,
     Rational(50),
     true,
     {"256x144 at 50 fps", "256x144 at 25 fps"}},
    {"NtscSixtyHalvesExactly",
     Rational(256),
     256,
     144,
     Rational(60000, 1001),
     true,
     {"256x144 at 59.94 fps", "256x144 at 29.97 fps"}},
    {"AGivenRateIsNeverHalved",
     Rational(256),
     256,
     144,
     Rational(60),
     false,
     {"256x144 at 60 fps"}},
    {"ThirtyIsNeverHalved", Rational(256), 256, 144, Rational(30), true, {"256x144 at 30 fps"}},
    // 720x576 with 16:11 pixels, shown 1047 wide: widths follow the shape,
    // and 982x540 and 872x480 in square pixels would hold more than 720x576.
    {"AnamorphicLeavesOutSizesWithMorePixels",
     Rational(720 * 16, 11),
     720,
     576,
     Rational(25),
     true,
     {"720x576 at 25 fps", "654x360 at 25 fps", "436x240 at 25 fps", "262x144 at 25 fps"}},
    {"TurnedPhoneClipByItsShownHeight",
     Rational(1080),
     1080,
     1920,
     Rational(30),
     true,
     {"1080x1920 at 30 fps", "810x1440 at 30 fps", "608x1080 at 30 fps", "404x720 at 30 fps",
      "304x540 at 30 fps", "270x480 at 30 fps", "202x360 at 30 fps", "136x240 at 30 fps",
      "80x144 at 30 fps"}},
    {"NoPictureGivesNoCandidates", Rational(0), 0, 0, Rational(30), true, {}},
};

class Candidates : public testing::TestWithParam<CandidateRow> {};

// The budget of 500 is the same for every row, so the rows differ only in the source's size, shape
// and rate.
TEST_P(Candidates, AreTheLadderUpToTheSourceInMeasuringOrder) {
    const CandidateRow& row = GetParam();
    std::vector<std::string> texts;
    for (const HeightCandidate& candidate :
         HeightCandidates(row.displayWidth, row.width, row.height, row.fps, row.mayHalve, 500)) {
        texts.push_back(CandidateText(candidate));
        // Every candidate must have an even width and height, including ones scaled from odd edges
        // such as 321x241.
        EXPECT_EQ(candidate.width % 2, 0);
        EXPECT_EQ(candidate.height % 2, 0);
    }
    EXPECT_EQ(texts, row.expected);
}

// Each row's name becomes the test's name, so the names must stay unique and made only of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(HeightChoice, Candidates, testing::ValuesIn(kCandidateRows),
                         [](const auto& row) { return std::string(row.param.name); });

// 400 is the rate in thousands of bits a second: 400000 / (1280 x 720 x 30) is about 0.0145 bits
// per pixel.
TEST(HeightChoice, BitsPerPixelAreAtTheBudgetedRate) {
    const std::vector<HeightCandidate> candidates =
        HeightCandidates(Rational(1280), 1280, 720, Rational(30), true, 400);
    // ASSERT stops the test here so that candidates[1] below is always in range.
    ASSERT_GE(candidates.size(), 2U);
    EXPECT_EQ(candidates[0].bitsPerPixel, Rational(400000, 1280 * 720 * 30));
    // The first candidate is flagged as the source's own height, and the one after it is not.
    EXPECT_TRUE(candidates[0].sourceHeight);
    EXPECT_FALSE(candidates[1].sourceHeight);
}

// Candidates by their bits per pixel (in thousandths) and figure: -1 not
// measured, -2 measured without a figure; and the sample's share of its
// rate in percent (0: not read).
struct Sample {
    // Thousandths, so 10 gives 0.010 bits per pixel and 120 gives 0.120.
    int milliBits;
    double ssim;
    int sharePercent = 0;
};

// Builds a ladder whose sizes only need to fall. Heights start at 2000 and drop by 200, and widths
// are 16:9 cut to even. The first is 3554x2000 (32000 / 9 = 3555, cut to 3554) and the second is
// 3200x1800.
std::vector<HeightCandidate> Ladder(const std::vector<Sample>& samples) {
    std::vector<HeightCandidate> candidates;
    int height = 2000;
    for (const Sample& sample : samples) {
        HeightCandidate candidate;
        candidate.height = height;
        candidate.width = height * 16 / 9 / 2 * 2;
        height -= 200;
        candidate.framesPerSecond = Rational(30);
        candidate.sourceHeight = candidates.empty();
        candidate.bitsPerPixel = Rational(sample.milliBits, 1000);
        // -1 and -2 both leave ssim empty. Only -2 also marks the sample as failed, which is how a
        // sampled but unusable candidate differs from one never sampled.
        if (sample.ssim >= 0) {
            candidate.ssim = sample.ssim;
        }
        candidate.sampleFailed = sample.ssim == -2;
        if (sample.sharePercent > 0) {
            candidate.sampleRateShare = Rational(sample.sharePercent, 100);
        }
        candidates.push_back(candidate);
    }
    return candidates;
}

struct MeasureRow {
    const char* name;
    std::vector<Sample> samples;
    // The index NextToMeasure should ask for, or nullopt once the search is over.
    std::optional<std::size_t> next;
};

// Bits per pixel rise as sizes fall, as they would at one rate. In these rows 60 or more
// thousandths count as bits to spare, and 30 or fewer do not. AtMostSixSamples ends on an
// unmeasured candidate because five figures and one failure already make six samples.
const MeasureRow kMeasureRows[] = {
    {"StartsWithTheSourceSize", {{10, -1}, {20, -1}, {60, -1}, {120, -1}}, 0},
    {"ThenTheLargestWithBitsToSpare", {{10, 0.80}, {20, -1}, {60, -1}, {120, -1}}, 2},
    {"ThenTheLargerNeighbourOfTheBest", {{10, 0.80}, {20, -1}, {60, 0.90}, {120, -1}}, 1},
    {"ThenTheSmallerNeighbour", {{10, 0.80}, {20, 0.85}, {60, 0.90}, {80, -1}, {120, -1}}, 3},
    {"ABestWithBothNeighboursMeasuredIsThePeak",
     {{10, 0.80}, {20, 0.85}, {60, 0.90}, {80, 0.88}, {120, -1}},
     std::nullopt},
    {"ClimbsTowardsTheLargerWhileItRises",
     {{10, 0.80}, {20, -1}, {30, 0.92}, {60, 0.90}, {80, 0.88}},
     1},
    {"ASourceSizeThatWinsEndsAfterItsNeighbour",
     {{10, 0.95}, {20, 0.93}, {60, 0.90}, {120, -1}},
     std::nullopt},
    {"AFailedSampleLeavesTheSearchToTheBest", {{10, 0.80}, {20, -1}, {60, -2}, {120, -1}}, 1},
    {"NoFigureAtAllTriesTheRestInOrder", {{10, -2}, {20, -1}, {60, -2}, {120, -1}}, 1},
    {"NothingBelowTheFirstWithEnoughBits", {{10, 0.80}, {100, 0.85}, {200, -1}}, std::nullopt},
    {"WithoutBitsToSpareTheSearchStartsAtTheSmallest", {{10, 0.80}, {20, -1}, {30, -1}}, 2},
    {"EnoughBitsAtTheSourceSizeNeedNoSample", {{100, -1}, {200, -1}}, std::nullopt},
    {"OneCandidateNeedsNoSample", {{10, -1}}, std::nullopt},
    {"AtMostSixSamples",
     {{1, 0.60}, {2, 0.61}, {3, 0.62}, {4, 0.63}, {5, 0.64}, {6, -2}, {7, -1}},
     std::nullopt},
};

class Measuring : public testing::TestWithParam<MeasureRow> {};

TEST_P(Measuring, ClimbsToAPeakFromTheSizeWithBitsToSpare) {
    EXPECT_EQ(NextToMeasure(Ladder(GetParam().samples)), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(HeightChoice, Measuring, testing::ValuesIn(kMeasureRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Every candidate from the third on at half the rate.
std::vector<HeightCandidate> HalvedFromThird(std::vector<HeightCandidate> candidates) {
    // The vector is taken by value, so the caller's ladder is left alone. Indices 0 and 1 stay at
    // the full rate.
    for (std::size_t i = 2; i < candidates.size(); ++i) {
        candidates[i].halvedRate = true;
    }
    return candidates;
}

struct WeighRow {
    const char* name;
    std::optional<double> ssim;
    int sharePercent; // 0: not read
    bool halved;
    // The expected result. 200 percent of the rate gives 1 - 0.2 x 1.28894 = 0.7422. 110 percent
    // passes unchanged. 100000 percent would drive the figure below zero, and it is held at 0.
    std::optional<double> weighed;
};

// 1 - 0.2 x 2^0.3662: the fit's slope carries twice the rate back.
const WeighRow kWeighRows[] = {
    {"AtItsRateAsMeasured", 0.80, 100, false, 0.80},
    {"UnreadShareAsMeasured", 0.80, 0, false, 0.80},
    {"WithinTheToleranceAsMeasured", 0.80, 110, false, 0.80},
    {"AnOvershootIsCarriedBackToTheRate", 0.80, 200, false, 1 - 0.2 * 1.28894},
    {"AnUndershootIsLeftAsMeasured", 0.80, 50, false, 0.80},
    {"AHalvedRatePaysItsPenalty", 0.80, 100, true, 0.78},
    {"AFarOvershootStopsAtNothingAlike", 0.10, 100000, false, 0.0},
    {"NoFigureIsNotWeighed", std::nullopt, 100, false, std::nullopt},
};

class Weighing : public testing::TestWithParam<WeighRow> {};

TEST_P(Weighing, CarriesAnOvershotSampleBackToItsRate) {
    const WeighRow& row = GetParam();
    HeightCandidate candidate;
    candidate.ssim = row.ssim;
    candidate.halvedRate = row.halved;
    // A share of 0 leaves sampleRateShare unset, the not-read case, which UnreadShareAsMeasured
    // expects to weigh as measured.
    if (row.sharePercent > 0) {
        candidate.sampleRateShare = Rational(row.sharePercent, 100);
    }
    const std::optional<double> weighed = WeighedSsim(candidate);
    // ASSERT ends the test before an empty optional would be read.
    ASSERT_EQ(weighed.has_value(), row.weighed.has_value());
    if (weighed) {
        // 1e-4 leaves room for 1.28894 being a rounded power.
        EXPECT_NEAR(*weighed, *row.weighed, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(HeightChoice, Weighing, testing::ValuesIn(kWeighRows),
                         [](const auto& row) { return std::string(row.param.name); });

// 1080p60 at 0.002 bits per pixel: figures by height and rate, rising to a
// peak at 240 lines, measured as the search asks for them.
std::vector<std::string> SearchOrder(std::vector<HeightCandidate>& candidates, double halved240) {
    std::vector<std::string> order;
    // Each pass writes a figure into the candidate asked for, so the next call sees it. The loop
    // ends when NextToMeasure returns nullopt. The vector is never resized, so the reference stays
    // valid.
    while (const std::optional<std::size_t> next = NextToMeasure(candidates)) {
        HeightCandidate& candidate = candidates[*next];
        order.push_back(CandidateText(candidate));
        // Full-rate figures rise from 0.85 at 1080 lines to 0.93 at 240, then fall back to 0.91 at
        // 144, so 240 is the peak.
        const double full = candidate.height == 1080  ? 0.85
                            : candidate.height == 720 ? 0.87
                            : candidate.height == 540 ? 0.89
                            : candidate.height == 480 ? 0.90
                            : candidate.height == 360 ? 0.92
                            : candidate.height == 240 ? 0.93
                                                      : 0.91;
        // At half the rate every size measures 0.80, except 240, whose figure the test passes in
        // to decide whether the halved peak wins.
        candidate.ssim = candidate.halvedRate ? (candidate.height == 240 ? halved240 : 0.80) : full;
    }
    return order;
}

TEST(HeightChoice, TheSizesAreClimbedAtTheSourcesRateThenThePeakIsTriedAtHalfOfIt) {
    // The two runs differ only in the figure 426x240 gets at 30 fps.
    for (const auto& [halved240, chosen] :
         {std::pair{0.94, "426x240 at 60 fps"}, std::pair{0.96, "426x240 at 30 fps"}}) {
        // 249000 / (1920 x 1080 x 60) is about 0.002 bits per pixel at the source size. 256x144 at
        // 60 fps gets 249000 / 2211840, about 0.113.
        std::vector<HeightCandidate> candidates =
            HeightCandidates(Rational(1920), 1920, 1080, Rational(60), true, 249);
        EXPECT_EQ(SearchOrder(candidates, halved240),
                  (std::vector<std::string>{"1920x1080 at 60 fps", "256x144 at 60 fps",
                                            "854x480 at 60 fps", "640x360 at 60 fps",
                                            "426x240 at 60 fps", "426x240 at 30 fps"}));
        // The figures were filled in by SearchOrder. A halved 0.94 keeps 426x240 at 60 fps, and
        // 0.96 takes it at 30 fps over the full rate's 0.93. A failure prints the halved240 in
        // use.
        EXPECT_EQ(CandidateText(candidates[ChooseHeight(candidates).chosen]), chosen) << halved240;
    }
}

TEST(HeightChoice, AHalvedRateMustWinClearly) {
    const std::vector<HeightCandidate> close =
        HalvedFromThird(Ladder({{10, 0.90}, {20, 0.91}, {40, 0.925}}));
    // AHalvedRatePaysItsPenalty takes 0.02 off a halved figure. By that, 0.925 weighs 0.905, under
    // index 1's 0.91. 0.935 weighs 0.915, above it.
    EXPECT_EQ(ChooseHeight(close).chosen, 1U);
    const std::vector<HeightCandidate> clear =
        HalvedFromThird(Ladder({{10, 0.90}, {20, 0.91}, {40, 0.935}}));
    EXPECT_EQ(ChooseHeight(clear).chosen, 2U);
}

struct ChoiceRow {
    const char* name;
    std::vector<Sample> samples;
    std::size_t chosen;
    // The choice's reason only has to contain this text.
    const char* why; // a part of the reason
};

// In the overshoot row, 0.62 at 3.30 times the rate weighs 1 - 0.38 x 3.3^0.3662 = 1 - 0.38 x
// 1.548, about 0.412. That is under the second candidate's 0.60, whose 105 percent passes as
// measured. In the tie rows, 0.851 against 0.853 keeps the larger picture, and 0.849 against it
// does not.
const ChoiceRow kChoiceRows[] = {
    {"TheHighestFigureWins", {{10, 0.80}, {20, 0.86}, {40, 0.84}}, 1, "SSIM 0.860"},
    {"TheSourceSizeWhenItLooksBest", {{30, 0.90}, {60, 0.88}, {120, 0.85}}, 0, "SSIM 0.900"},
    {"ATieGoesToTheLargerPicture",
     {{10, 0.80}, {20, 0.851}, {40, 0.853}},
     1,
     "the larger picture is kept"},
    {"JustPastTheTieTheSmallerWins", {{10, 0.80}, {20, 0.849}, {40, 0.853}}, 2, "SSIM 0.853"},
    {"TheReasonGivesTheSourceSizesFigure",
     {{10, 0.80}, {20, 0.86}},
     1,
     "at the source's own size it measured 0.800"},
    {"AFailedSampleIsNeverChosen", {{10, -2}, {20, 0.70}, {40, -1}}, 1, "SSIM 0.700"},
    {"NothingMeasuredKeepsTheSourceSize", {{10, -2}, {20, -2}}, 0, "no sample could be measured"},
    {"EnoughBitsKeepTheSourceSize", {{150, -1}, {300, -1}}, 0, "enough"},
    // A large picture's short sample that could not keep to a small rate
    // looks better than its whole file will.
    {"ASampleOverItsRateLosesToOneThatKeptIt",
     {{2, 0.62, 330}, {5, 0.60, 105}},
     1,
     "at the source's own size it measured 0.412 at the budgeted rate (0.620 as sampled, at 3.30 "
     "times the rate)"},
    {"EqualOvershootsKeepTheOrder", {{2, 0.62, 150}, {5, 0.60, 150}}, 0, "0.620 as sampled"},
};

class Choosing : public testing::TestWithParam<ChoiceRow> {};

TEST_P(Choosing, TakesTheBestMeasured) {
    // The ladder is built fresh for each row, so no figures carry over between rows.
    const HeightChoice choice = ChooseHeight(Ladder(GetParam().samples));
    EXPECT_EQ(choice.chosen, GetParam().chosen);
    // find looks for the row's text anywhere in why, and the whole reason is printed when it is
    // missing.
    EXPECT_NE(choice.why.find(GetParam().why), std::string::npos) << choice.why;
}

INSTANTIATE_TEST_SUITE_P(HeightChoice, Choosing, testing::ValuesIn(kChoiceRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace quillmere::fit
