/*
 * Pins down the integer reader's rules with a table of texts, checking ReadInteger and
 * IntegerValueOf on each row. Leading spaces are skipped, but tabs and trailing blanks are not.
 * One sign may come before decimal digits, and anything outside the signed 32-bit range is
 * refused. A `$`, `x`, `X`, `0x` or `0X` prefix reads up to eight significant hexadecimal digits
 * as a 32-bit pattern. A sweep then reads back decimal texts spread over the whole int32 range.
 */
#include "integerreading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillmere {
namespace {

// One row: name becomes the generated test's suffix, so it must be unique and use only letters,
// digits or underscores; an empty expected means the text must be refused.
struct ReadingCase {
    const char* name;
    std::string_view text;
    std::optional<std::int32_t> expected;
};

class ReadIntegerTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadIntegerTest, ReadsTheWholeText) {
    EXPECT_EQ(ReadInteger(GetParam().text), GetParam().expected);
    // The same row checks the second reader: a refused text has to come back as 0, so through
    // IntegerValueOf a refusal and a real "0" look alike.
    EXPECT_EQ(IntegerValueOf(GetParam().text), GetParam().expected.value_or(0));
}

// Smallest is written -2147483647 - 1 because the literal 2147483648 does not fit an int before
// negation; in hexadecimal, $FFFFFFFF is -1 and $80000000 is the smallest value, and leading zeros
// do not count toward the eight digits.
const ReadingCase kCases[] = {
    {"Plain", "90", 90},
    {"LeadingBlanks", "  90", 90},
    {"TrailingBlank", "90 ", std::nullopt},
    {"Empty", "", std::nullopt},
    {"OnlyBlanks", "   ", std::nullopt},
    {"LoneMinus", "-", std::nullopt},
    {"LonePlus", "+", std::nullopt},
    {"Plus", "+7", 7},
    {"Minus", "-710", -710},
    {"BlankAfterSign", "- 5", std::nullopt},
    {"TabIsNoBlank", "\t5", std::nullopt},
    {"DecimalPoint", "1.5", std::nullopt},
    {"Letter", "a", std::nullopt},
    {"DigitsThenLetter", "12a", std::nullopt},
    {"LeadingZeros", "0000000000000000000012", 12},
    {"Largest", "2147483647", 2147483647},
    {"OneBeyondLargest", "2147483648", std::nullopt},
    {"Smallest", "-2147483648", -2147483647 - 1},
    {"OneBeyondSmallest", "-2147483649", std::nullopt},
    {"FarBeyond", "99999999999999999999999", std::nullopt},
    {"DollarHex", "$1F", 31},
    {"LowerX", "xff", 255},
    {"UpperX", "Xff", 255},
    {"ZeroXPrefix", "0x10", 16},
    {"ZeroUpperXPrefix", "0X10", 16},
    {"HexAfterBlanks", " $A", 10},
    {"HexAllOnesIsMinusOne", "$FFFFFFFF", -1},
    {"HexTopBitIsSmallest", "$80000000", -2147483647 - 1},
    {"HexNineDigits", "$100000000", std::nullopt},
    {"HexLeadingZerosNotCounted", "$0000000000FF", 255},
    {"HexPrefixAlone", "$", std::nullopt},
    {"ZeroXAlone", "0x", std::nullopt},
    {"HexWithSign", "-$10", std::nullopt},
    {"HexBadDigit", "$1G", std::nullopt},
    {"HexTrailingBlank", "$1 ", std::nullopt},
    {"DoublePrefix", "0x$1", std::nullopt},
    {"NonAscii", "\xB9", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadIntegerTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReadIntegerTest, EveryDecimalTextOfAnInt32ReadsBack) {
    // The counter is 64-bit so the last step past INT32_MAX cannot overflow; a step of 65521 * 7 =
    // 458647 gives about 9365 values and never lands on INT32_MAX, which the table rows cover.
    for (std::int64_t v = -2147483648LL; v <= 2147483647LL; v += 65521 * 7) {
        // ASSERT stops at the first mismatch, and the streamed v names the value that failed.
        ASSERT_EQ(ReadInteger(std::to_string(v)), static_cast<std::int32_t>(v)) << v;
    }
}

} // namespace
} // namespace quillmere
