/*
 * Checks the three formatters that turn rational byte counts, shares and durations into the short
 * text people read. SizeText and PercentText are each driven by a parameter table, one test per
 * row, named by the row's name field. ClockText is checked with a few fixed cases.
 */
#include "peoplenumbers.h"

#include <gtest/gtest.h>

namespace quillmere::fitwindow {
namespace {

using budget::Rational;

struct SizeTextCase {
    const char* name;
    Rational bytes;
    SizeUnits units;
    const char* text;
};

class SizeTextTest : public testing::TestWithParam<SizeTextCase> {};

// Each row gives bytes and a unit system. The expected text keeps about three significant figures
// and drops trailing zeros, so 19'512'345 bytes reads 19.5 MB and 20'000'000 reads 20 MB.
TEST_P(SizeTextTest, ThreeFiguresInTheLimitsUnits) {
    EXPECT_EQ(SizeText(GetParam().bytes, GetParam().units), GetParam().text);
}

// 681'574'400 is exactly 650 × 1'048'576, hence 650 MiB. At three figures 999'600 bytes would be
// 1000 kB, so it moves up to 1 MB. 12.25 MB is a tie and goes to the even 12.2.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeTextTest,
    testing::ValuesIn(std::vector<SizeTextCase>{
        {"Bytes", Rational(850), SizeUnits::Decimal, "850 B"},
        {"WholeMegabytesWithoutZeros", Rational(20'000'000), SizeUnits::Decimal, "20 MB"},
        {"OneDecimalFromTen", Rational(19'512'345), SizeUnits::Decimal, "19.5 MB"},
        {"TwoDecimalsBelowTen", Rational(9'874'000), SizeUnits::Decimal, "9.87 MB"},
        {"GmailsLimit", Rational(18'268'635), SizeUnits::Decimal, "18.3 MB"},
        {"MebibytesOfACd", Rational(681'574'400), SizeUnits::Binary, "650 MiB"},
        {"RoundingUpToTheNextUnit", Rational(999'600), SizeUnits::Decimal, "1 MB"},
        {"TieToEven", Rational(12'250'000), SizeUnits::Decimal, "12.2 MB"},
        {"GigabytesOfADvd", Rational(4'699'000'000), SizeUnits::Decimal, "4.7 GB"},
    }),
    [](const testing::TestParamInfo<SizeTextCase>& row) { return row.param.name; });

struct PercentCase {
    const char* name;
    Rational part;
    Rational whole;
    const char* text;
};

class PercentTest : public testing::TestWithParam<PercentCase> {};

TEST_P(PercentTest, RoundedOneWayEverywhere) {
    EXPECT_EQ(PercentText(GetParam().part, GetParam().whole), GetParam().text);
}

// 985/1000 is 98.5 %, a tie that goes to the even 98. 19'999'000 of 20'000'000 is 99.995 % yet
// must stay 99.9 %, so 100 % appears only for a full share. 1 in a million is 0.0001 %, shown as
// under 0.1 %.
INSTANTIATE_TEST_SUITE_P(
    Shares, PercentTest,
    testing::ValuesIn(std::vector<PercentCase>{
        // 96.855 % and 96.86 % must not read as two figures: both are 97 %.
        {"NearestWhole", Rational(19'371'000), Rational(20'000'000), "97 %"},
        {"HalfToEven", Rational(985), Rational(1000), "98 %"},
        {"AlmostFullIsNotFull", Rational(19'999'000), Rational(20'000'000), "99.9 %"},
        {"Full", Rational(20), Rational(20), "100 %"},
        {"SomeIsNotNothing", Rational(3), Rational(1000), "0.3 %"},
        {"TwoFiguresBelowOne", Rational(50'000), Rational(20'000'000), "0.25 %"},
        {"Tiny", Rational(1), Rational(1'000'000), "under 0.1 %"},
        {"Nothing", Rational(0), Rational(20), "0 %"},
    }),
    [](const testing::TestParamInfo<PercentCase>& row) { return row.param.name; });

// 65.5 s rounds to 66 s, giving 1:06. 3723 s is 1 h 2 min 3 s, so an hours field appears once the
// duration passes an hour. A negative duration reads as 0:00.
TEST(ClockText, MinutesAndHoursRoundedToTheSecond) {
    EXPECT_EQ(ClockText(0.4), "0:00");
    EXPECT_EQ(ClockText(65.5), "1:06");
    EXPECT_EQ(ClockText(3723), "1:02:03");
    EXPECT_EQ(ClockText(-5), "0:00");
}

} // namespace
} // namespace quillmere::fitwindow
