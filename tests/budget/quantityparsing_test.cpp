// The readers of sizes, rates, durations, frame rates and margins: good input
// with its exact value, bad input with its exact message.

#include "quantityparsing.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere::budget {
namespace {

// Prints a Rational as its numerator alone when whole, else as "numerator/denominator", so the
// tables spell exact values in lowest terms: 90.25 s is expected as "361/4" and 29.97 as
// "2997/100".
std::string Show(const Rational& value) {
    return ToDecimalString(value.Numerator()) +
           (value.IsWhole() ? "" : "/" + ToDecimalString(value.Denominator()));
}

// One table case, checked by a single string comparison; name becomes the gtest case name through
// RowName, so it must be unique within its table and use only letters, digits and underscores.
struct Row {
    const char* name;
    const char* text;
    const char* expected; // the value, or the message
};

// Folds a ParseResult into one string so a single EXPECT_EQ covers both outcomes: the shown value
// when one was parsed, otherwise the error text. When a value is present its error field is not
// looked at.
template <typename T>
std::string Outcome(const ParseResult<T>& result, std::string (*show)(const T&)) {
    return result.value ? show(*result.value) : result.error;
}

// Wraps ToDecimalString in the const-reference signature that Outcome's function-pointer parameter
// takes.
std::string ShowInt(const Int128& value) {
    return ToDecimalString(value);
}

// The seconds, then " s", then "@" and the frame rate when the text gave one; for
// "2700@24000/1001", 2700 x 1001 / 24000 = 9009/80 s, shown "9009/80 s @24000/1001".
std::string ShowDuration(const Duration& duration) {
    return Show(duration.seconds) +
           (duration.framesPerSecond ? " s @" + Show(*duration.framesPerSecond) : " s");
}

// Names each instantiated case after its row rather than its index, so a failure reads as, for
// example, ByteSizeTest.ReadsBytes/Table.TabBeforeUnit.
std::string RowName(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

class ByteSizeTest : public testing::TestWithParam<Row> {};
TEST_P(ByteSizeTest, ReadsBytes) {
    EXPECT_EQ(Outcome(ParseByteSize(GetParam().text), ShowInt), GetParam().expected);
}
// Units are case-sensitive and decimal or binary by name: 1.5GiB = 1.5 x 1073741824 = 1610612736.
// The cap is 2^62 bytes, which is 4294967296 GiB (2^32 x 2^30) or 4503599627370496 KiB (2^52), so
// one KiB more is refused. Eighteen digits are read and nineteen are too long. A fraction must
// come out as whole bytes: 1.0001 kB is 1000.1 B and fails.
constexpr Row kSizes[] = {
    {"MiBIsBinary", "10MiB", "10485760"},
    {"MBIsDecimal", "10MB", "10000000"},
    {"kBIsDecimal", "1kB", "1000"},
    {"KiBIsBinary", "1KiB", "1024"},
    {"GiBWithFraction", "1.5GiB", "1610612736"},
    {"GBWithBlank", "4.7 GB", "4700000000"},
    // The command line's units follow spaces; a tab is part of the unit's name.
    {"TabBeforeUnit", "4.7\tGB",
     "\"4.7\tGB\" has an unknown unit \"\tGB\": expected B, kB, MB or GB (powers of 1000) or "
     "KiB, MiB or GiB (powers of 1024), as in 10MiB"},
    {"Bytes", "4096B", "4096"},
    {"LeadingPoint", ".5kB", "500"},
    {"Zero", "0B", "0"},
    {"BareNumber", "10",
     "\"10\" has no unit: add B, kB, MB or GB (powers of 1000) or KiB, MiB or GiB (powers of "
     "1024), as in 10MiB"},
    {"KBIsNoUnit", "10KB",
     "\"10KB\" has an unknown unit \"KB\": expected B, kB, MB or GB (powers of 1000) or KiB, MiB "
     "or GiB (powers of 1024), as in 10MiB"},
    {"LowerCaseMb", "10mb",
     "\"10mb\" has an unknown unit \"mb\": expected B, kB, MB or GB (powers of 1000) or KiB, MiB "
     "or GiB (powers of 1024), as in 10MiB"},
    {"NoNumber", "MiB",
     "\"MiB\" is not a size: expected a number and a unit, B, kB, MB or GB (powers of 1000) or "
     "KiB, MiB or GiB (powers of 1024), as in 10MiB"},
    {"Negative", "-1MB",
     "\"-1MB\" is not a size: expected a number and a unit, B, kB, MB or GB (powers of 1000) or "
     "KiB, MiB or GiB (powers of 1024), as in 10MiB"},
    {"FractionOfAByte", "1.0001kB", "\"1.0001kB\" is not a whole number of bytes"},
    {"TwoPoints", "1.2.3MB", "\"1.2.3MB\" is not a size: the number is malformed or too long"},
    {"TrailingPoint", "12.MB", "\"12.MB\" is not a size: the number is malformed or too long"},
    {"TooManyDigits", "1234567890123456789B",
     "\"1234567890123456789B\" is not a size: the number is malformed or too long"},
    {"AboveTwoToThe62", "5000000000GiB", "\"5000000000GiB\" is too large: at most 4 EiB"},
    // The largest size and number taken, and one past each.
    {"ExactlyTwoToThe62", "4294967296GiB", "4611686018427387904"},
    {"OneKiBPastTwoToThe62", "4503599627370497KiB",
     "\"4503599627370497KiB\" is too large: at most 4 EiB"},
    {"EighteenDigits", "999999999999999999B", "999999999999999999"},
    {"ExponentIsNoUnit", "1e30B",
     "\"1e30B\" is not a size: write the number out, without an exponent"},
};
INSTANTIATE_TEST_SUITE_P(Table, ByteSizeTest, testing::ValuesIn(kSizes), RowName);

class BitRateTest : public testing::TestWithParam<Row> {};
TEST_P(BitRateTest, ReadsBitsPerSecond) {
    EXPECT_EQ(Outcome(ParseBitRate(GetParam().text), ShowInt), GetParam().expected);
}
// The only units are lower-case k (x 1000) and upper-case M (x 1000000): 96.5k is 96500 bit/s,
// while 1.0001k is 1000.1 and is refused. Blank text gets the "not a rate" message rather than the
// "no unit" one.
constexpr Row kRates[] = {
    {"KiloIsThousand", "128k", "128000"},
    {"MegaWithFraction", "1.5M", "1500000"},
    {"KiloWithFraction", "96.5k", "96500"},
    {"BareNumber", "128",
     "\"128\" has no unit: add k (1000 bit/s) or M (1000000 bit/s), as in 128k or 1.5M"},
    {"CapitalK", "128K",
     "\"128K\" has an unknown unit \"K\": expected k (1000 bit/s) or M (1000000 bit/s), as in "
     "128k or 1.5M"},
    {"Kbps", "128kbps",
     "\"128kbps\" has an unknown unit \"kbps\": expected k (1000 bit/s) or M (1000000 bit/s), as "
     "in 128k or 1.5M"},
    {"FractionOfABit", "1.0001k", "\"1.0001k\" is not a whole number of bit/s"},
    {"ExponentIsNoUnit", "1E+3k",
     "\"1E+3k\" is not a rate: write the number out, without an exponent"},
    {"Empty", "",
     "\"\" is not a rate: expected a number and k (1000 bit/s) or M (1000000 bit/s), as in 128k "
     "or 1.5M"},
};
INSTANTIATE_TEST_SUITE_P(Table, BitRateTest, testing::ValuesIn(kRates), RowName);

class DurationTest : public testing::TestWithParam<Row> {};
TEST_P(DurationTest, ReadsSeconds) {
    EXPECT_EQ(Outcome(ParseDuration(GetParam().text), ShowDuration), GetParam().expected);
}
const Row kDurations[] = {
    {"Seconds", "90", "90 s"},
    {"SecondsWithFraction", "90.25", "361/4 s"},
    {"MinutesSeconds", "1:30", "90 s"},
    {"ManyMinutes", "125:00", "7500 s"},
    {"HoursMinutesSeconds", "1:02:03.5", "7447/2 s"},
    {"FramesAtRationalRate", "2700@24000/1001", "9009/80 s @24000/1001"},
    {"FramesAtDecimalRate", "2997@29.97", "100 s @2997/100"},
    {"Zero", "0:00", "\"0:00\" is not a duration: it must be above 0"},
    {"OneDigitSeconds", "1:5",
     "\"1:5\" is not a duration: seconds after \":\" take two digits, "
     "00 to 59, with an optional fraction"},
    {"SixtySeconds", "1:60",
     "\"1:60\" is not a duration: seconds after \":\" take two digits, "
     "00 to 59, with an optional fraction"},
    {"SixtyMinutes", "1:60:00",
     "\"1:60:00\" is not a duration: minutes after the hours take two digits, 00 to 59"},
    {"FractionalMinutes", "1:02.5:00",
     "\"1:02.5:00\" is not a duration: minutes after the hours take two digits, 00 to 59"},
    {"ThreeColons", "1:00:00:00",
     "\"1:00:00:00\" is not a duration: expected seconds (90.5), m:ss (1:30), h:mm:ss "
     "(1:02:03.5) or FRAMES@FPS (2700@24000/1001)"},
    {"Letters", "ninety",
     "\"ninety\" is not a duration: expected seconds (90.5), m:ss (1:30), h:mm:ss (1:02:03.5) or "
     "FRAMES@FPS (2700@24000/1001)"},
    {"FractionalFrames", "2.5@25",
     "\"2.5@25\" is not a duration: the frame count before \"@\" must be a whole number"},
    {"RateDividedByZero", "100@30/0", "\"30/0\" is not a frame rate: the divisor is 0"},
};
INSTANTIATE_TEST_SUITE_P(Table, DurationTest, testing::ValuesIn(kDurations), RowName);

class FrameRateTest : public testing::TestWithParam<Row> {};
TEST_P(FrameRateTest, ReadsFramesPerSecond) {
    EXPECT_EQ(Outcome(ParseFrameRate(GetParam().text), Show), GetParam().expected);
}
// A decimal rate is kept exact (29.97 becomes 2997/100), and a quotient takes whole numbers on
// both sides, so 1.5/2 is refused. Zero is refused as not above 0.
constexpr Row kFrameRates[] = {
    {"Whole", "25", "25"},
    {"Decimal", "29.97", "2997/100"},
    {"Rational", "30000/1001", "30000/1001"},
    {"Zero", "0", "\"0\" is not a frame rate: it must be above 0"},
    {"FractionOverFraction", "1.5/2",
     "\"1.5/2\" is not a frame rate: expected a number of frames per second such as 25, 29.97 or "
     "24000/1001"},
    {"Blank", "",
     "\"\" is not a frame rate: expected a number of frames per second such as 25, 29.97 or "
     "24000/1001"},
};
INSTANTIATE_TEST_SUITE_P(Table, FrameRateTest, testing::ValuesIn(kFrameRates), RowName);

class PercentTest : public testing::TestWithParam<Row> {};
TEST_P(PercentTest, ReadsShare) {
    EXPECT_EQ(Outcome(ParsePercent(GetParam().text), Show), GetParam().expected);
}
// The value is the percentage number itself, not a fraction of one: "2.5%" gives 5/2, and the sign
// is optional. 0 is taken and 100 is refused, so a margin lies in 0 up to but not including 100.
constexpr Row kPercents[] = {
    {"Whole", "2", "2"},
    {"WithSign", "2.5%", "5/2"},
    {"Zero", "0", "0"},
    {"Hundred", "100", "\"100\" leaves nothing: the margin must be below 100%"},
    {"Negative", "-1", "\"-1\" is not a percentage: expected a number such as 2 or 2.5"},
};
INSTANTIATE_TEST_SUITE_P(Table, PercentTest, testing::ValuesIn(kPercents), RowName);

class TrimmedTest : public testing::TestWithParam<Row> {};
TEST_P(TrimmedTest, TakesTheBlanksAroundOnly) {
    EXPECT_EQ(Trimmed(GetParam().text), GetParam().expected);
}
// Only spaces and tabs at the two ends go, so the blank inside "20 MiB" stays; text made only of
// blanks becomes empty.
constexpr Row kTrimmed[] = {
    {"SpacesAndTabsAround", " \t20 MiB\t ", "20 MiB"},
    {"NothingToTake", "20", "20"},
    {"OnlyBlanks", " \t ", ""},
    {"Empty", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Table, TrimmedTest, testing::ValuesIn(kTrimmed), RowName);

} // namespace
} // namespace quillmere::budget
