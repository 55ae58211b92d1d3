/*
 * Checks ReadTypedSize, which reads a size typed into the form along with the unit chosen in its
 * box and the locale's decimal separator. It yields either a TypedSize in bytes or a refusal text.
 * In each table row, a positive byte count marks an accepted entry. Zero marks a refusal whose
 * text must contain refusalHas.
 */
#include "typedsize.h"

#include <gtest/gtest.h>

namespace quillmere::fitwindow {
namespace {

using budget::Int128;

struct SizeCase {
    const char* name;
    const char* text;
    const char* unit;
    char decimalSeparator;
    Int128 bytes;           // 0 for a refusal
    const char* refusalHas; // for a refusal
};

class TypedSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(TypedSizeTest, ReadsAsPeopleTypeOrSaysWhatIsAccepted) {
    const SizeCase& row = GetParam();
    const auto read = ReadTypedSize(row.text, row.unit, row.decimalSeparator);
    // The branch follows row.bytes, so no accepted row can expect 0 bytes. The streamed refusal
    // text is evaluated only when the assertion fails, which is when the variant holds that text.
    if (row.bytes > 0) {
        ASSERT_TRUE(std::holds_alternative<TypedSize>(read)) << std::get<std::string>(read);
        EXPECT_EQ(std::get<TypedSize>(read).bytes, row.bytes);
    } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        // Only a fragment of the refusal is matched, so the wording around it can change without
        // breaking these rows.
        EXPECT_NE(std::get<std::string>(read).find(row.refusalHas), std::string::npos)
            << std::get<std::string>(read);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TypedSizeTest,
    testing::ValuesIn(std::vector<SizeCase>{
        // Fractions of a byte are cut: the limit is never above the one typed.
        {"OnePointOneMibRoundsDown", "1.1", "MiB", '.', 1'153'433, ""},
        {"TwelvePointThreeFourMib", "12.34", "MiB", '.', 12'939'427, ""},
        {"TwelvePointThreeFourMb", "12.34", "MB", '.', 12'340'000, ""},
        {"SevenAndAHalfMib", "7.5", "MiB", '.', 7'864'320, ""},
        {"DecimalCommaInAGermanLocale", "7,5", "MB", ',', 7'500'000, ""},
        {"PointStillTakenInAGermanLocale", "7.5", "MB", ',', 7'500'000, ""},
        {"CommaIsNoPointInAnEnglishLocale", "7,5", "MB", '.', 0, "such as 20 or 7.5"},
        {"GroupedThousandsRefused", "1.234,5", "MB", ',', 0, "such as 20 or 7,5"},
        {"UnitTypedOverridesTheBox", "700 MiB", "MB", '.', 734'003'200, ""},
        {"UnitTypedInLowerCase", "1.5gb", "MB", '.', 1'500'000'000, ""},
        {"KilobytesFromTheBox", "900", "kB", '.', 900'000, ""},
        {"SpacesAround", "  20 ", "MB", '.', 20'000'000, ""},
        {"TabsAroundAndBeforeTheUnit", "\t700\tMiB ", "MB", '.', 734'003'200, ""},
        {"Zero", "0", "MB", '.', 0, "more than 0"},
        {"LessThanAByte", "0.0000001", "MB", '.', 0, "more than 0"},
        {"Negative", "-3", "MB", '.', 0, "below 0"},
        {"NegativeWithUnicodeMinus",
         "\xE2\x88\x92"
         "3",
         "MB", '.', 0, "below 0"},
        {"ExponentRefused", "1e3", "MB", '.', 0, "in MB, MiB, GB"},
        {"UnknownUnit", "20 megs", "MB", '.', 0, "in MB, MiB, GB"},
        {"Empty", "", "MB", '.', 0, "Type a size"},
        {"BeyondAnyDisc", "9999999999", "GB", '.', 0, "smaller"},
    }),
    [](const testing::TestParamInfo<SizeCase>& row) { return row.param.name; });

} // namespace
} // namespace quillmere::fitwindow
