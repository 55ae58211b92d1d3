// Budgets worked out by hand, the rounding that must never give one kbit/s
// too many, totals that never fall as the rate or the duration grows (the
// search for the rate relies on it), and the longest duration.

#include "targetbudget.h"

#include <gtest/gtest.h>

#include <random>

namespace quillmere::budget {
namespace {

// One hand-worked budget. The test copies each field into a StreamSet, and kbps is the expected
// videoKbps. The last three fields default to unknown audio packets, the default keyframe spacing
// and unsteady frame ticks, so rows that leave them out exercise those defaults.
struct BudgetRow {
    const char* name;
    const char* arithmetic; // how the expected rate was worked out
    Rational seconds;
    std::optional<Rational> fps;
    std::vector<Int128> audio;
    Int128 extra;
    Container container;
    Int128 limit;
    // In percent of the limit: Rational(2) takes 2 % off, so 10 MB leaves 9800000 B.
    Rational margin;
    // Whole kbit/s, rounded down: 804067.5 bit/s is expected as 804, and 999 bit/s as 0.
    Int128 kbps;
    std::optional<Rational> audioPackets = std::nullopt; // per second, shared by the tracks
    Int128 keyframeSpacing = kDefaultKeyframeSpacing;
    bool steadyFrameTicks = false;
};

// The arithmetic text of each row is the hand check of its kbps. Tables, chunks, packets and
// headers are counted as bytes beside the video before dividing by the duration, so a change to
// any container model's byte counts must be traced through these rows.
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
     "1 MB less 2048 B of headers, 250 frames x 20 B (stsz, ctts, stts), 10 keyframes x 4 B "
     "(stss) and 2 chunks of 512 KiB or more x 16 B (stco, stsc) = 992880 B x 8 / 10 s = "
     "794304 bit/s",
     Rational(10),
     Rational(25),
     {},
     0,
     Container::Mp4,
     1000000,
     Rational(0),
     794},
    {"Mp4SteadyTicksNeedNoTimeTable",
     "the same with every frame of one duration: stts in the headers, 250 frames x 12 B; "
     "994880 B x 8 / 10 s = 795904 bit/s",
     Rational(10),
     Rational(25),
     {},
     0,
     Container::Mp4,
     1000000,
     Rational(0),
     795,
     std::nullopt,
     kDefaultKeyframeSpacing,
     true},
    {"Mp4AudioOnASharedClock",
     "46.875 AAC packets a second beside 25 frames: 1.875 a chunk, so the chunk size changes "
     "at most 2 x 0.125 x 251 chunks, + 8 + 4: 75 stsc entries x 12 B; 471 packets x 4 B, "
     "502 chunks x 4 B, 250 frames x 20 B, 10 keyframes x 4 B, 3072 B of headers: 12904 B; "
     "2 MB less 160000 B of audio less 12904 B = 1827096 B x 8 / 10 s = 1461676.8 bit/s",
     Rational(10),
     Rational(25),
     {128000},
     0,
     Container::Mp4,
     2000000,
     Rational(0),
     1461,
     Rational(48000, 1024)},
    {"Mp4AudioOfUnknownPackets",
     "the same with up to 50 packets a second and no clock: every chunk may change, 253 stsc "
     "entries; 502 packets: 15164 B; 1824836 B x 8 / 10 s = 1459868.8 bit/s",
     Rational(10),
     Rational(25),
     {128000},
     0,
     Container::Mp4,
     2000000,
     Rational(0),
     1459},
    {"TransportStreamPackets",
     "(100000 B less 27 x 188 B of tables: PAT and PMT 10 a second, at the keyframe and once "
     "more, SDT 2 a second and once more) x 184/188 = 92904.3 B of payload, less 25 frames x "
     "(19 PES + 7 AUD + 96 stuffing), 19 PCRs x 8 B (every 60 ms, once more and at the "
     "keyframe) and 1600 B = 88102.3 B x 8 / 1 s = 704818.7 bit/s",
     Rational(1),
     Rational(25),
     {},
     0,
     Container::MpegTs,
     100000,
     Rational(0),
     704},
    {"TransportStreamStuffsSmallFramesMore",
     "154.2 B frames at 37 kbit/s and 30 fps leave 96 + 62 x (1 - 154.2 / 736) = 145.0 B of "
     "stuffing each: 300 x 171 B, 163 PCRs x 8 B and 1600 B, x 188/184, and 247 tables x "
     "188 B; 38 kbit/s is over",
     Rational(10),
     Rational(30),
     {},
     0,
     Container::MpegTs,
     150000,
     Rational(0),
     37},
    {"AviChunksOfTwoTracks",
     "1 MiB less 2 x 64000 x 2 s / 8 = 32000 B audio, 60 frames and 2 x 102 audio chunks x "
     "25 B, 6144 B headers and 2 x 4352 B per track = 995128 B x 8 / 2 s",
     Rational(2),
     Rational(30),
     {64000, 64000},
     0,
     Container::Avi,
     1024 * 1024,
     Rational(0),
     3980},
    {"AviPastOneGibGainsTheOpenDmlIndex",
     "2 GB in an hour at 25 fps: 90000 chunks x (25 + 8) B, 3 RIFF lists x (24 + 32) B and "
     "6144 B = 2976312 B; 1997023688 B x 8 / 3600 s = 4437830.4 bit/s",
     Rational(3600),
     Rational(25),
     {},
     0,
     Container::Avi,
     2000000000,
     Rational(0),
     4437},
    {"StartedFrameCountsWhole",
     "0.5 s x 25 fps = 12.5: 13 blocks x (7 + 45/1024) B for 620 B frames (their sizes take "
     "2 + 624/16383 bytes on average at most, each share rounded up to 1/1024), 3 clusters "
     "x 20 B, a CuePoint of 29 B and 2048 B of headers = 2228.6 B; 7771.4 B x 8 / 0.5 s",
     Rational(1, 2),
     Rational(25),
     {},
     0,
     Container::Mkv,
     10000,
     Rational(0),
     124},
    {"MatroskaKeyframeEveryFrame",
     "all-intra: 25 CuePoints x 29 B and 27 clusters x 20 B, 25 blocks x (7 + 248/1024) B "
     "and 2048 B = 3494.1 B; 96505.9 B x 8 / 1 s = 772047 bit/s",
     Rational(1),
     Rational(25),
     {},
     0,
     Container::Mkv,
     100000,
     Rational(0),
     772,
     std::nullopt,
     1},
};

class BudgetTest : public testing::TestWithParam<BudgetRow> {};

TEST_P(BudgetTest, GivesTheHighestRateThatFits) {
    const BudgetRow& row = GetParam();
    // Attaches the row's hand arithmetic to any failure message, so a mismatch shows how the
    // expected rate was derived.
    SCOPED_TRACE(row.arithmetic);
    StreamSet streams;
    streams.durationSeconds = row.seconds;
    streams.framesPerSecond = row.fps;
    streams.audioBitsPerSecond = row.audio;
    streams.extraBytes = row.extra;
    streams.container = row.container;
    streams.audioPacketsPerSecond = row.audioPackets;
    streams.keyframeSpacing = row.keyframeSpacing;
    streams.steadyFrameTicks = row.steadyFrameTicks;
    const TargetBudget budget = SolveVideoRate(streams, row.limit, row.margin);
    // Compared as decimal strings, so a failure prints both rates as plain numbers.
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

// Every Container value that RandomStreams may draw; it indexes this array with random() % 6, so
// the modulus must change with the length.
const Container kContainers[] = {Container::None, Container::Mp4, Container::Mkv,
                                 Container::Webm, Container::Avi, Container::MpegTs};

// Duration runs from 0.001 to 10000 s in millisecond steps, and the frame rate from 1000/1001 to
// 60999/1001. There are 0 to 2 audio tracks under 512000 bit/s each and extras under 100000 B. The
// packet rate is unknown, 48000/1024, 44100/1152 or 50, and keyframes come every 1, 25 or 250
// frames. The draw order fixes every case under a given seed.
StreamSet RandomStreams(std::mt19937_64& random) {
    StreamSet streams;
    streams.durationSeconds = Rational(static_cast<Int128>(random() % 10000000 + 1), 1000);
    streams.framesPerSecond = Rational(static_cast<Int128>(random() % 60000 + 1000), 1001);
    for (std::uint64_t track = random() % 3; track > 0; --track) {
        streams.audioBitsPerSecond.push_back(static_cast<Int128>(random() % 512000));
    }
    streams.extraBytes = static_cast<Int128>(random() % 100000);
    streams.container = kContainers[random() % 6];
    const std::optional<Rational> packetRates[] = {std::nullopt, Rational(48000, 1024),
                                                   Rational(44100, 1152), Rational(50)};
    streams.audioPacketsPerSecond = packetRates[random() % 4];
    const Int128 spacings[] = {1, 25, 250};
    streams.keyframeSpacing = spacings[random() % 3];
    return streams;
}

// Under every model: the answer fits, and one kbit/s more does not.
TEST(BudgetTest, RoundsDownToTheLastRateThatFits) {
    // A fixed seed makes the 3000 cases the same on every run; a failure can be replayed from the
    // traced index.
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 3000; ++i) {
        const StreamSet streams = RandomStreams(random);
        // Limits from 1 B to 2^40 B, with margins from 0 to 9.99 % in hundredths.
        const Int128 limit = static_cast<Int128>(random() % (Int128{1} << 40) + 1);
        const Rational margin(static_cast<Int128>(random() % 1000), 100);
        const TargetBudget budget = SolveVideoRate(streams, limit, margin);
        // Answers below 1 kbit/s are skipped, so only positive rates are held to the
        // fit-and-one-more check.
        if (budget.videoKbps < 1) {
            continue;
        }
        SCOPED_TRACE(i);
        // PartsAt takes bit/s, so whole kbit/s are multiplied by 1000. The answer's parts must
        // fit, and 1 kbit/s more must not.
        EXPECT_LE(PartsAt(streams, Rational(budget.videoKbps * 1000)).Total(), budget.budgetBytes);
        EXPECT_GT(PartsAt(streams, Rational((budget.videoKbps + 1) * 1000)).Total(),
                  budget.budgetBytes);
    }
}

// The overhead depends on the mean frame (Matroska's size lengths, the
// transport stream's stuffing) and on the file's size (64-bit offsets in MP4,
// OpenDML indexes in AVI): the total must still grow with the rate and the
// duration. Rates from 1 kbit/s to 100 Mbit/s cross those steps.
TEST(BudgetTest, TotalNeverFallsAsTheRateOrTheDurationGrows) {
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 3000; ++i) {
        StreamSet streams = RandomStreams(random);
        // Rates from 1000 x 2^0 to 1000 x 2^16 bit/s, each plus under 1000; the step from one to
        // the next is 1/7 to 5000/7 bit/s, so it is rarely whole.
        const Rational rate(static_cast<Int128>(1000 << (random() % 17)) +
                            static_cast<Int128>(random() % 1000));
        const Rational more = rate + Rational(static_cast<Int128>(random() % 5000 + 1), 7);
        SCOPED_TRACE(i);
        const Rational total = PartsAt(streams, rate).Total();
        EXPECT_LE(total, PartsAt(streams, more).Total());
        // The duration grows by 0.001 to 100 s at the same rate; the total at that rate must not
        // fall below the earlier one.
        streams.durationSeconds += Rational(static_cast<Int128>(random() % 100000 + 1), 1000);
        EXPECT_LE(total, PartsAt(streams, rate).Total());
    }
}

// The arguments after the streams are the rate in bit/s, the limit in bytes and the step. The
// answer is a whole number of steps that fit. In mp4, 198 frames cost 198 x 5020 + 8 keyframes x 4
// + 2 chunks x 16 + 2048 = 996072 B. 199 frames reach 1001092 B.
TEST(LongestDurationTest, CountsWholeStepsThatFit) {
    StreamSet streams;
    // 1000000 B x 8 / 1 Mbit/s = 8 s exactly, in milliseconds.
    EXPECT_EQ(LongestDuration(streams, Rational(1000000), Rational(1000000), Rational(1, 1000)),
              Rational(8));
    // mp4 at 25 fps: 5000 B of video and 20 B of tables a frame (stsz, ctts, stts), 4 B a
    // keyframe of 25 frames, 16 B a chunk of 512 KiB and 2048 B of headers: 198 frames make
    // 996072 B, 199 are over.
    streams.container = Container::Mp4;
    streams.framesPerSecond = Rational(25);
    EXPECT_EQ(LongestDuration(streams, Rational(1000000), Rational(1000000), Rational(1, 25)),
              Rational(198, 25));
    // One frame and the headers are over the limit.
    EXPECT_EQ(LongestDuration(streams, Rational(1000000), Rational(7000), Rational(1, 25)),
              Rational(0));
}

// 2^100 squared is 2^200, past Int128, so multiplying throws rather than wraps. Floor and Ceil go
// down and up on negatives: -3.5 gives -4 and -3. ToFixedString writes -0.125 as -0.13 at two
// places, whereas ToRoundedString would take a tie to the even digit.
TEST(RationalTest, ReportsOverflowInsteadOfWrapping) {
    const Rational huge(Int128{1} << 100);
    EXPECT_THROW((void)(huge * huge), ArithmeticRangeError);
    EXPECT_EQ(Rational(-7, 2).Floor(), -4);
    EXPECT_EQ(Rational(-7, 2).Ceil(), -3);
    EXPECT_EQ(ToFixedString(Rational(-1, 8), 2), "-0.13");
}

// Ties go to the even last digit: 0.125 gives 0.12, while 0.135 gives 0.14. RoundToNearest does
// the same at whole numbers, so 2.5 and -2.5 give 2 and -2.
TEST(RationalTest, RoundsToNearestWithTiesToEven) {
    EXPECT_EQ(ToRoundedString(Rational(9956, 1000), 2), "9.96"); // cutting gives 9.95
    EXPECT_EQ(ToRoundedString(Rational(125, 1000), 2), "0.12");  // a tie, to even
    EXPECT_EQ(ToRoundedString(Rational(135, 1000), 2), "0.14");
    EXPECT_EQ(ToRoundedString(Rational(-9956, 1000), 2), "-9.96");
    EXPECT_EQ(RoundToNearest(Rational(5, 2)), 2);
    EXPECT_EQ(RoundToNearest(Rational(-5, 2)), -2);
}

// The sign stays outside the groups, so -999 takes no comma and -123456 gives -123,456.
TEST(RationalTest, GroupsDigitsInThrees) {
    EXPECT_EQ(ToGroupedString(0), "0");
    EXPECT_EQ(ToGroupedString(999), "999");
    EXPECT_EQ(ToGroupedString(20000000), "20,000,000");
    EXPECT_EQ(ToGroupedString(-123456), "-123,456");
    EXPECT_EQ(ToGroupedString(-999), "-999");
}

struct TrimRow {
    const char* name;
    const char* text;
    const char* trimmed;
};

// WithoutTrailingZeros drops zeros only after a decimal point, and the point too when no fraction
// digit is left; a whole number is returned as it stands.
class TrailingZerosTest : public testing::TestWithParam<TrimRow> {};

TEST_P(TrailingZerosTest, LeaveTheFractionOnly) {
    EXPECT_EQ(WithoutTrailingZeros(GetParam().text), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(RationalTest, TrailingZerosTest,
                         testing::Values(TrimRow{"FractionKeepsItsDigits", "29.97", "29.97"},
                                         TrimRow{"OneZeroOff", "0.30", "0.3"},
                                         TrimRow{"AllZerosTakeThePoint", "30.000", "30"},
                                         // A whole number's zeros are its value: 100 stays 100.
                                         TrimRow{"WholeNumberKept", "100", "100"},
                                         TrimRow{"ZeroStaysADigit", "0.000", "0"},
                                         TrimRow{"Negative", "-2.50", "-2.5"}),
                         [](const testing::TestParamInfo<TrimRow>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace quillmere::budget
