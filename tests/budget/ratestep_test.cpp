// The next rate after a try: the measured gap, the ratio when over, the room
// for the encoder's miss; and a loop of tries against a simulated encoder
// that misses its rate, as libx264 does.

#include "ratestep.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

namespace quillmere::budget {
namespace {

struct StepRow {
    const char* name;
    Int128 usedBitsPerSecond;
    Int128 actualBytes;
    Int128 limitBytes;
    Rational aimBytes;
    Rational besideBytes;
    Int128 nextKbps;
    bool fits;
    bool moves;
    Rational seconds = Rational(100);
    Container container = Container::None;
};

const StepRow kSteps[] = {
    // 20 s for a 20,000,000 B limit, one AAC track at 128k in mp4 at 30 fps:
    // beside the video the model counts 320,000 B of audio and 28,096 B of
    // overhead. Gap 7860 - 294,826 x 8 / 20 s = 7742.07 (the ratio gives
    // 7742.65); less 39.3 of room.
    {"DiscordTwentySecondsOver", 7860000, 20094826, 20000000, Rational(19800000), Rational(348096),
     7702, false, true, Rational(20), Container::Mp4},
    // The same try without a margin: gap 7822.07, ratio 7822.26.
    {"DiscordTwentySecondsOverWithoutMargin", 7860000, 20094826, 20000000, Rational(20000000),
     Rational(348096), 7782, false, true, Rational(20), Container::Mp4},
    // Gap 800 - 40 = 760; the ratio 800 x 9,000,000 / 9,500,000 = 757.89 is lower.
    {"OverTakesTheLowerRatio", 800000, 10500000, 10000000, Rational(10000000), Rational(1000000),
     753, false, true},
    // 50.5 - 0.00008 less 0.2525 of room is 50.25: still a whole kbit/s down.
    {"FractionalRateSlightlyOverStepsAWholeKbps", 50500, 631251, 631250, Rational(631250),
     Rational(0), 49, false, true},
    // The audio alone takes more than the aim.
    {"OverWithNoRoomForVideo", 100000, 2500000, 1000000, Rational(1000000), Rational(2000000), -201,
     false, true},
    // Gap 800 + 900,000 x 8 / 100 s = 872, less 4 of room.
    {"UnderStepsUpByTheGapLessTheRoom", 800000, 9000000, 10000000, Rational(9900000), Rational(0),
     868, true, true},
    // The same gap in a transport stream: 72 x 184/188 = 70.47.
    {"TransportStreamGapIsPayload", 800000, 9000000, 10000000, Rational(9900000), Rational(0), 866,
     true, true, Rational(100), Container::MpegTs},
    // A gap of 62,500 B is 5 kbit/s: 801 less the room is above 800; one byte
    // less of gap is not.
    {"GapOfRoomAndOneKbpsMoves", 800000, 9837500, 10000000, Rational(9900000), Rational(0), 801,
     true, true},
    {"GapJustShortOfRoomAndOneKbpsStays", 800000, 9837501, 10000000, Rational(9900000), Rational(0),
     800, true, false},
    // Between the aim and the limit: the file is kept.
    {"WithinTheMarginStays", 800000, 9950000, 10000000, Rational(9900000), Rational(0), 800, true,
     false},
    {"ExactlyOnTheLimitFits", 800000, 10000000, 10000000, Rational(9900000), Rational(0), 800, true,
     false},
    // A try at 800.5k that stays reports the used rate rounded down.
    {"FractionalRateThatStaysRoundsDown", 800500, 9950000, 10000000, Rational(9900000), Rational(0),
     800, true, false},
};

void PrintTo(const StepRow& row, std::ostream* out) {
    *out << row.name;
}

class RateStepTest : public testing::TestWithParam<StepRow> {};

TEST_P(RateStepTest, StepsByTheGapLessTheRoom) {
    const StepRow& row = GetParam();
    StreamSet streams;
    streams.durationSeconds = row.seconds;
    streams.container = row.container;
    const RateStep step = NextRate(streams, row.limitBytes, row.aimBytes, row.besideBytes,
                                   Rational(row.usedBitsPerSecond), row.actualBytes);
    EXPECT_EQ(ToDecimalString(step.nextKbps), ToDecimalString(row.nextKbps));
    EXPECT_EQ(step.fits, row.fits);
    EXPECT_EQ(step.moves, row.moves);
    EXPECT_EQ(step.roomKbps, Rational(row.usedBitsPerSecond) / Rational(1000) * kEncoderMissRoom);
    EXPECT_EQ(step.ratioKbps.has_value(), !row.fits && Rational(row.actualBytes) > row.besideBytes);
}

INSTANTIATE_TEST_SUITE_P(Table, RateStepTest, testing::ValuesIn(kSteps),
                         [](const auto& row) { return std::string(row.param.name); });

// A file to fit, and the margin the tries aim under.
struct Job {
    const char* name;
    StreamSet streams;
    Int128 limitBytes;
    Rational marginPercent;
};

StreamSet Streams(Rational seconds, Rational fps, std::vector<Int128> audio, Container container) {
    StreamSet streams;
    streams.durationSeconds = seconds;
    streams.framesPerSecond = fps;
    streams.audioBitsPerSecond = std::move(audio);
    streams.container = container;
    return streams;
}

const Job kJobs[] = {
    {"TwentySecondsForTwentyMB", Streams(Rational(20), Rational(30), {128000}, Container::Mp4),
     20000000, Rational(1)},
    {"TwentySecondsWithoutMargin", Streams(Rational(20), Rational(30), {128000}, Container::Mp4),
     20000000, Rational(0)},
    {"TwoTracksInTransportStream",
     Streams(Rational(90), Rational(25), {128000, 96000}, Container::MpegTs), 10485760,
     Rational(1)},
    {"TenMinutesInMatroska",
     Streams(Rational(600), Rational(24000, 1001), {160000}, Container::Mkv), 50000000,
     Rational(1)},
};

// How far an encoder misses: its video's share above (or below) the rate
// asked for, at each rate in kbit/s.
struct Miss {
    const char* name;
    std::function<Rational(Int128 kbps, Int128 firstKbps)> share;
};

Rational Percent(Int128 hundredths) {
    return {hundredths, 10000};
}

const Miss kMisses[] = {
    {"Exact", [](Int128, Int128) { return Rational(0); }},
    {"OnePercentUnder", [](Int128, Int128) { return Percent(-100); }},
    {"OnePercentOver", [](Int128, Int128) { return Percent(100); }},
    // The trial's 20 s file: -1.0 % at the first rate, -0.7 % above it.
    {"UnderThenLessUnder",
     [](Int128 kbps, Int128 first) { return kbps > first ? Percent(-70) : Percent(-100); }},
    // The worst way to step down: the miss grows below the first rate.
    {"OverThenMoreOver",
     [](Int128 kbps, Int128 first) { return kbps < first ? Percent(100) : Percent(70); }},
    // +-0.15 % around -0.4 %, different at every rate.
    {"Jitter", [](Int128 kbps, Int128) { return Percent(-40 + (kbps * 7919 % 31) - 15); }},
};

// The file the simulated encoder writes at `kbps`: the video off by the miss,
// AAC 0.23 % over its rate, and half the overhead the model counts (real
// files had 0.38 to 0.985 of it).
Int128 Encode(const StreamSet& streams, Int128 kbps, const Rational& miss) {
    const FileParts parts = PartsAt(streams, Rational(kbps * 1000));
    const Rational bytes = parts.video * (Rational(1) + miss) +
                           parts.audio * (Rational(1) + Percent(23)) + Rational(parts.extra) +
                           parts.overhead / Rational(2);
    return bytes.Ceil();
}

void PrintTo(const Job& job, std::ostream* out) {
    *out << job.name;
}

void PrintTo(const Miss& miss, std::ostream* out) {
    *out << miss.name;
}

class RateLoopTest : public testing::TestWithParam<std::tuple<Job, Miss>> {};

// The loop of tries as the encode job runs it: a step from a try that fit
// never goes over, the rate falls at most once (from the first try) and
// then only rises, and a few tries settle.
TEST_P(RateLoopTest, EndsWithinTheLimitWithoutGoingBackAndForth) {
    const auto& [job, miss] = GetParam();
    const Rational aim = BudgetBytes(job.limitBytes, job.marginPercent);
    const Int128 first = SolveVideoRate(job.streams, job.limitBytes, job.marginPercent).videoKbps;
    Int128 kbps = first;
    std::optional<Int128> lastFitting;
    int tries = 0;
    for (;; ++tries) {
        ASSERT_LT(tries, 4) << "still trying at " << ToDecimalString(kbps) << " kbit/s";
        const Int128 actual = Encode(job.streams, kbps, miss.share(kbps, first));
        const FileParts planned = PartsAt(job.streams, Rational(kbps * 1000));
        const RateStep step =
            NextRate(job.streams, job.limitBytes, aim, planned.Total() - planned.video,
                     Rational(kbps * 1000), actual);
        SCOPED_TRACE(ToDecimalString(kbps) + " kbit/s made " + ToDecimalString(actual) + " B");
        if (tries > 0) {
            EXPECT_TRUE(step.fits) << "a corrected try went over";
        }
        if (step.fits) {
            if (lastFitting) {
                EXPECT_GT(kbps, *lastFitting);
            }
            lastFitting = kbps;
            if (!step.moves) {
                break;
            }
        }
        ASSERT_TRUE(VideoRateFits(step.nextKbps));
        kbps = step.nextKbps;
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, RateLoopTest,
                         testing::Combine(testing::ValuesIn(kJobs), testing::ValuesIn(kMisses)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    std::get<1>(row.param).name;
                         });

} // namespace
} // namespace quillmere::budget
