// Budgets worked out by hand, the rounding that must never give one kbit/s
// too many and the longest duration.

#include "targetbudget.h"

#include <gtest/gtest.h>

#include <random>

namespace quillmere::budget {
namespace {

struct BudgetRow {
    const char* name;
    const char* arithmetic; // how the expected rate was worked out
    Rational seconds;
    std::optional<Rational> fps;
    std::vector<Int128> audio;
    Int128 extra;
    Container container;
    Int128 limit;
    Rational margin;
    Int128 kbps;
};

const BudgetRow kBudgets[] = {
    {"StreamsAlone",
     "10 MiB x 8 = 83886080 bit, less 128000 x 90 audio = 72366080 bit, / 90 s "
     "= 804067.5 bit/s",
     Rational(90),
     std::nullopt,
     {128000},
     0,
     Container::None,
     10 * 1024 * 1024,
     Rational(0),
     804},
    {"MarginOfTheLimit",
     "10 MB less 2 % = 9800000 B x 8 / 60 s = 1306666.7 bit/s",
     Rational(60),
     std::nullopt,
     {},
     0,
     Container::None,
     10000000,
     Rational(2),
     1306},
    {"ExactFitCounts",
     "1000 B x 8 / 8 s = 1000 bit/s exactly",
     Rational(8),
     std::nullopt,
     {},
     0,
     Container::None,
     1000,
     Rational(0),
     1},
    {"OneByteShortFitsNothing",
     "999 B x 8 / 8 s = 999 bit/s",
     Rational(8),
     std::nullopt,
     {},
     0,
     Container::None,
     999,
     Rational(0),
     0},
    {"Extras",
     "10 MB less 1 MB of extras = 9000000 B x 8 / 60 s = 1200000 bit/s",
     Rational(60),
     std::nullopt,
     {},
     1000000,
     Container::None,
     10000000,
     Rational(0),
     1200},
    {"Mp4FramesAndHeaders",
     "1 MB less 4096 B headers less 250 frames x 20 B = 990904 B x 8 / 10 "
     "s = 792723.2 bit/s",
     Rational(10),
     Rational(25),
     {},
     0,
     Container::Mp4,
     1000000,
     Rational(0),
     792},
    {"TransportStreamPackets",
     "(100000 B less 22 x 188 B of tables) x 184/188 = 93824.3 B of payload, less 25 x 111 B of "
     "PES and 400 B of PCR = 90649.3 B x 8 / 1 s = 725194.7 bit/s",
     Rational(1),
     Rational(25),
     {},
     0,
     Container::MpegTs,
     100000,
     Rational(0),
     725},
    {"AviChunksOfTwoTracks",
     "1 MiB less 2 x 64000 x 2 s / 8 = 32000 B audio, 60 frames and 200 "
     "audio chunks x 33 B, 4096 B headers = 1003900 B x 8 / 2 s",
     Rational(2),
     Rational(30),
     {64000, 64000},
     0,
     Container::Avi,
     1024 * 1024,
     Rational(0),
     4015},
    {"StartedFrameCountsWhole",
     "0.5 s x 25 fps = 12.5, 13 frames x 13 B + 1 cluster x 52 B + "
     "4096 B = 4317 B; 5683 B x 8 / 0.5 s = 90928 bit/s",
     Rational(1, 2),
     Rational(25),
     {},
     0,
     Container::Mkv,
     10000,
     Rational(0),
     90},
};

class BudgetTest : public testing::TestWithParam<BudgetRow> {};

TEST_P(BudgetTest, GivesTheHighestRateThatFits) {
    const BudgetRow& row = GetParam();
    SCOPED_TRACE(row.arithmetic);
    const StreamSet streams{row.seconds, row.fps, row.audio, row.extra, row.container};
    const TargetBudget budget = SolveVideoRate(streams, row.limit, row.margin);
    EXPECT_EQ(ToDecimalString(budget.videoKbps), ToDecimalString(row.kbps));
    // The parts are those of the answer; when nothing fits, of the least rate, which is over.
    if (budget.Fits()) {
        EXPECT_LE(budget.parts.Total(), budget.budgetBytes);
    } else {
        EXPECT_GT(budget.parts.Total(), budget.budgetBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(HandChecked, BudgetTest, testing::ValuesIn(kBudgets),
                         [](const auto& row) { return std::string(row.param.name); });

// Under every model: the answer fits, and one kbit/s more does not.
TEST(BudgetTest, RoundsDownToTheLastRateThatFits) {
    std::mt19937_64 random(20261216);
    const Container containers[] = {Container::None, Container::Mp4, Container::Mkv,
                                    Container::Webm, Container::Avi, Container::MpegTs};
    for (int i = 0; i < 3000; ++i) {
        StreamSet streams;
        streams.durationSeconds = Rational(static_cast<Int128>(random() % 10000000 + 1), 1000);
        streams.framesPerSecond = Rational(static_cast<Int128>(random() % 60000 + 1000), 1001);
        for (std::uint64_t track = random() % 3; track > 0; --track) {
            streams.audioBitsPerSecond.push_back(static_cast<Int128>(random() % 512000));
        }
        streams.extraBytes = static_cast<Int128>(random() % 100000);
        streams.container = containers[random() % 6];
        const Int128 limit = static_cast<Int128>(random() % (Int128{1} << 40) + 1);
        const Rational margin(static_cast<Int128>(random() % 1000), 100);
        const TargetBudget budget = SolveVideoRate(streams, limit, margin);
        if (budget.videoKbps < 1) {
            continue;
        }
        SCOPED_TRACE(i);
        EXPECT_LE(PartsAt(streams, Rational(budget.videoKbps * 1000)).Total(), budget.budgetBytes);
        EXPECT_GT(PartsAt(streams, Rational((budget.videoKbps + 1) * 1000)).Total(),
                  budget.budgetBytes);
    }
}

TEST(LongestDurationTest, CountsWholeStepsThatFit) {
    StreamSet streams;
    // 1000000 B x 8 / 1 Mbit/s = 8 s exactly, in milliseconds.
    EXPECT_EQ(LongestDuration(streams, Rational(1000000), Rational(1000000), Rational(1, 1000)),
              Rational(8));
    // mp4 at 25 fps: 5000 B of video + 20 B per frame, and 4096 B of headers: 5020 n <= 995904
    // gives n = 198 frames, 7.92 s.
    streams.container = Container::Mp4;
    streams.framesPerSecond = Rational(25);
    EXPECT_EQ(LongestDuration(streams, Rational(1000000), Rational(1000000), Rational(1, 25)),
              Rational(198, 25));
    // The headers alone are over the limit.
    EXPECT_EQ(LongestDuration(streams, Rational(1000000), Rational(4000), Rational(1, 25)),
              Rational(0));
}

TEST(RationalTest, ReportsOverflowInsteadOfWrapping) {
    const Rational huge(Int128{1} << 100);
    EXPECT_THROW((void)(huge * huge), ArithmeticRangeError);
    EXPECT_EQ(Rational(-7, 2).Floor(), -4);
    EXPECT_EQ(Rational(-7, 2).Ceil(), -3);
    EXPECT_EQ(ToFixedString(Rational(-1, 8), 2), "-0.13");
}

TEST(RationalTest, RoundsToNearestWithTiesToEven) {
    EXPECT_EQ(ToRoundedString(Rational(9956, 1000), 2), "9.96"); // cutting gives 9.95
    EXPECT_EQ(ToRoundedString(Rational(125, 1000), 2), "0.12");  // a tie, to even
    EXPECT_EQ(ToRoundedString(Rational(135, 1000), 2), "0.14");
    EXPECT_EQ(ToRoundedString(Rational(-9956, 1000), 2), "-9.96");
    EXPECT_EQ(RoundToNearest(Rational(5, 2)), 2);
    EXPECT_EQ(RoundToNearest(Rational(-5, 2)), -2);
}

} // namespace
} // namespace quillmere::budget
