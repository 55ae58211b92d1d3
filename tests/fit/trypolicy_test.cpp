// The try policy: which try is kept, the next rate and when to stop, in a
// table of decisions where faults hide, and over a loop of tries against
// simulated encoders that miss their rate as real ones do.

#include "trypolicy.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

namespace quillmere::fit {
namespace {

using namespace quillmere::budget;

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

// Policy decisions on a file of 100 s with nothing but video, in no
// container: a try at k kbit/s that meets its rate is k x 12,500 B. The limit
// is 10,000,000 B with 1 % of margin: the aim is 9,900,000 B, 792 kbit/s.
struct DecisionRow {
    const char* name;
    std::vector<std::pair<Int128, std::int64_t>> tries; // rate, bytes
    std::optional<Rational> fillPercent;
    int maxTries;
    bool keep;
    std::optional<Int128> nextKbps;
    TryStop stop;
};

const DecisionRow kDecisions[] = {
    {"ExactlyTheLimitFitsAndIsKept", {{800, 10000000}}, {}, 6, true, {}, TryStop::FullEnough},
    // Gap and ratio both 791.99992, less 4 of room.
    {"OneByteOverStepsDown", {{800, 10000001}}, {}, 6, false, 787, TryStop::None},
    // Far over, the ratio 1000 x 9.9 / 47 = 210.6 less 5 of room; the
    // additive gap would go below zero.
    {"FarOverStillStepsDown", {{1000, 47000000}}, {}, 6, false, 205, TryStop::None},
    {"SmallerAtNoLowerRateIsTheFloor",
     {{800, 12000000}, {600, 12100000}},
     {},
     6,
     false,
     {},
     TryStop::EncoderFloor},
    // The step from the fitting try aims at 789, the rate that went over:
    // never back up to it.
    {"NeverBacksUpToARateThatWentOver",
     {{789, 10100000}, {700, 8740000}},
     Rational(99),
     6,
     true,
     788,
     TryStop::None},
    // 710 went far over: the step down lands below the kept 700.
    {"NoRateBetweenTheKeptTryAndOneOver",
     {{700, 8750000}, {710, 12000000}},
     Rational(99),
     6,
     false,
     {},
     TryStop::NoRateBetween},
    {"FillStopsWhenFullEnough", {{790, 9875000}}, Rational(98), 6, true, {}, TryStop::FullEnough},
    // Gap 792 less 3.5 of room.
    {"FillStepsUpByTheGap", {{700, 8750000}}, Rational(99), 6, true, 788, TryStop::None},
    // A step of 2 %: worth a second pass.
    {"FillTakesAStepOfTwoPerCent",
     {{780, 9650000}},
     Rational(995, 10),
     6,
     true,
     796,
     TryStop::None},
    // 793.2 less 3.95 of room is no step of 0.5 % above 790.
    {"FillSkipsAStepTooSmallForATry",
     {{790, 9860000}},
     Rational(995, 10),
     6,
     true,
     {},
     TryStop::NoStepWorthIt},
    {"FillStopsWhenAHigherRateMadeNoLargerFile",
     {{700, 8750000}, {780, 8700000}},
     Rational(99),
     6,
     false,
     {},
     TryStop::NoGain},
    {"ALargerFittingTryReplacesTheKeptOne",
     {{700, 8750000}, {780, 9750000}},
     Rational(99),
     6,
     true,
     788,
     TryStop::None},
    {"NoTriesLeft", {{700, 8750000}}, Rational(99), 1, true, {}, TryStop::NoTriesLeft},
};

void PrintTo(const DecisionRow& row, std::ostream* out) {
    *out << row.name;
}

class TryDecisionTest : public testing::TestWithParam<DecisionRow> {};

TEST_P(TryDecisionTest, KeepsStepsAndStopsAsTheRulesSay) {
    const DecisionRow& row = GetParam();
    TryTerms terms;
    terms.streams.durationSeconds = Rational(100);
    terms.limitBytes = 10000000;
    terms.marginPercent = Rational(1);
    terms.fillPercent = row.fillPercent;
    terms.maxTries = row.maxTries;
    std::vector<TryRecord> tries;
    for (const auto& [kbps, bytes] : row.tries) {
        tries.push_back({kbps, bytes, TryFits(bytes, terms.limitBytes)});
    }
    const TryDecision decision = DecideAfterTry(terms, tries);
    EXPECT_EQ(decision.keep, row.keep);
    EXPECT_EQ(decision.nextKbps, row.nextKbps);
    EXPECT_EQ(decision.stop, row.stop) << StopReasonText(decision.stop);
}

INSTANTIATE_TEST_SUITE_P(Rules, TryDecisionTest, testing::ValuesIn(kDecisions),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TryDecision, NeverStepsBelowTheLeastRateTheEncoderTakes) {
    // 20 kbit/s came out at twice the limit: the step down, to 4, is below
    // the 13 libx264 takes at 1280x720 and 30 frames/s, which it would
    // refuse. The least itself is tried; over again there, the job ends.
    TryTerms terms;
    terms.streams.durationSeconds = Rational(100);
    terms.limitBytes = 125'000;
    terms.marginPercent = Rational(1);
    terms.maxTries = 6;
    const std::vector<TryRecord> over{{20, 250'000, false}};
    ASSERT_LT(DecideAfterTry(terms, over).nextKbps.value_or(0), 13);
    terms.leastKbps = 13;
    EXPECT_EQ(DecideAfterTry(terms, over).nextKbps, 13);
    const std::vector<TryRecord> overAtTheLeast{{20, 250'000, false}, {13, 200'000, false}};
    const TryDecision decision = DecideAfterTry(terms, overAtTheLeast);
    EXPECT_FALSE(decision.nextKbps);
    EXPECT_EQ(decision.stop, TryStop::EncoderFloor) << StopReasonText(decision.stop);
}

TEST(TryFits, TheLimitItselfFits) {
    EXPECT_TRUE(TryFits(10000000, 10000000));
    EXPECT_FALSE(TryFits(10000001, 10000000));
}

// The loop of tries as a job runs it, over the policy, against simulated
// encoders: it ends within the limit, a corrected try never goes over, the
// kept file only grows, and a few tries settle. With a fill asked, the loop
// climbs until it is reached or no step is worth a try.
struct FillChoice {
    const char* name;
    std::optional<Rational> percent;
};
const FillChoice kFills[] = {{"NoFill", {}}, {"Fill99", Rational(99)}};

class RateLoopTest : public testing::TestWithParam<std::tuple<Job, Miss, FillChoice>> {};

TEST_P(RateLoopTest, EndsWithinTheLimitWithoutGoingBackAndForth) {
    const auto& [job, miss, fill] = GetParam();
    const Int128 first = SolveVideoRate(job.streams, job.limitBytes, job.marginPercent).videoKbps;
    const TryTerms terms{job.streams, job.limitBytes, job.marginPercent, fill.percent, 6};
    std::vector<TryRecord> tries;
    std::optional<std::int64_t> kept;
    Int128 kbps = first;
    for (;;) {
        ASSERT_LT(tries.size(), 5U) << "still trying at " << ToDecimalString(kbps) << " kbit/s";
        const auto bytes =
            static_cast<std::int64_t>(Encode(job.streams, kbps, miss.share(kbps, first)));
        tries.push_back({kbps, bytes, TryFits(bytes, job.limitBytes)});
        SCOPED_TRACE(ToDecimalString(kbps) + " kbit/s made " + std::to_string(bytes) + " B");
        if (tries.size() > 1 && tries[tries.size() - 2].fits) {
            EXPECT_TRUE(tries.back().fits) << "a step up from a fitting try went over";
        }
        const TryDecision decision = DecideAfterTry(terms, tries);
        if (decision.keep) {
            EXPECT_TRUE(!kept || bytes > *kept);
            kept = bytes;
        }
        if (!decision.nextKbps) {
            break;
        }
        kbps = *decision.nextKbps;
    }
    ASSERT_TRUE(kept) << "no try was kept";
    EXPECT_LE(*kept, job.limitBytes);
    if (fill.percent && tries.size() < 5) {
        // It stopped because it was full enough, or no step up was worth a try.
        const Rational fullness = Rational(*kept) * Rational(100) / Rational(job.limitBytes);
        EXPECT_GE(fullness, *fill.percent - Rational(1)) << ToFixedString(fullness, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, RateLoopTest,
                         testing::Combine(testing::ValuesIn(kJobs), testing::ValuesIn(kMisses),
                                          testing::ValuesIn(kFills)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    std::get<1>(row.param).name + "_" + std::get<2>(row.param).name;
                         });

} // namespace
} // namespace quillmere::fit
