// The next rate after a try: the measured gap, the ratio when over, the room
// for the encoder's miss. The loop of tries over it is the try policy's
// (tests/fit/trypolicy_test.cpp).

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
    // A step up must be worth a second pass: at least 0.5 % (4 kbit/s at
    // 800k). A gap of 100,000 B is 8 kbit/s: 808 less the room is 804; one
    // byte less of gap is not.
    {"GapOfRoomAndTheLeastStepMoves", 800000, 9800000, 10000000, Rational(9900000), Rational(0),
     804, true, true},
    {"GapJustShortOfTheLeastStepStays", 800000, 9800001, 10000000, Rational(9900000), Rational(0),
     800, true, false},
    // Far over, the additive gap (1000 - 2960) leaves no rate; the ratio
    // 1000 x 10,000,000 / 47,000,000 = 212.77 less 5 of room still does.
    {"FarOverScalesByTheRatio", 1000000, 47000000, 10000000, Rational(10000000), Rational(0), 207,
     false, true},
    // All of the file is beside the video: no ratio (it would divide by
    // zero), the gap alone: 100 - 80 less 0.5 of room.
    {"OverWithNothingButWhatIsBesideTheVideo", 100000, 2000000, 1000000, Rational(1000000),
     Rational(2000000), 19, false, true},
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
} // namespace
} // namespace quillmere::budget
