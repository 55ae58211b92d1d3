/*
 * Tests 128-bit integer helpers and ExtendedFloat, which holds a sign, a binary exponent and a
 * 64-bit significand worth significand × 2^exponent; the top bit is set in every nonzero value
 * shown here. The portable 64 × 64 product and 128 ÷ 64 division are checked at carry edges, and
 * against native 128-bit integers where the compiler has them. Widening from int32 and double,
 * RoundToInt64's ties to even, ExtendedQuotient and ExtendedProduct are pinned by hand-worked bit
 * patterns. The last test compares quotient and product bit for bit with x87 long double results,
 * and is skipped where long double has another format.
 */
#include "extendedfloat.h"
#include "uint128.h"
#include "x87oracle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace quillmere {
namespace {

using testing::FromX87;
using testing::kHaveX87;

// The significand's top bit; a normalised value kTop × 2^e equals 2^(63 + e).
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

TEST(UInt128Test, PortableProductMatchesNativeIncludingCarries) {
    const std::uint64_t all = ~std::uint64_t{0};
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1, so the high word is 2^64 - 2 and the low word 1; results
    // read {high, low}.
    EXPECT_EQ(Multiply64x64Portable(all, all), (UInt128{all - 1, 1}));
    EXPECT_EQ(Multiply64x64Portable(all, 2), (UInt128{1, all - 1}));
    EXPECT_EQ(Multiply64x64Portable(0xFFFFFFFFu, 0xFFFFFFFFu), (UInt128{0, 0xFFFFFFFE00000001u}));
#if defined(__SIZEOF_INT128__)
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = random() >> (random() % 64);
        const std::uint64_t b = random() >> (random() % 64);
        const NativeUInt128 native = static_cast<NativeUInt128>(a) * b;
        ASSERT_EQ(Multiply64x64Portable(a, b), (UInt128{static_cast<std::uint64_t>(native >> 64),
                                                        static_cast<std::uint64_t>(native)}))
            << a << " * " << b;
    }
#endif
}

TEST(UInt128Test, DivisionsAgreeWithNativeArithmetic) {
    const std::uint64_t all = ~std::uint64_t{0};
    // Edges: the largest quotient, the smallest divisors, an unnormalised divisor.
    EXPECT_EQ(Divide128By64Portable({all - 1, all}, all), (Division64{all, all - 1}));
    EXPECT_EQ(Divide128By64Portable({0, 7}, 1), (Division64{7, 0}));
    // (2 × 2^64 + 5) / 3 = 12297829382473034412, remainder 1.
    EXPECT_EQ(Divide128By64Portable({2, 5}, 3), (Division64{12297829382473034412u, 1}));
#if defined(__SIZEOF_INT128__)
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t divisor = (random() >> (random() % 64)) | 1u;
        // Taking the high word modulo the divisor keeps the quotient within 64 bits; the divisor
        // was made odd, so it is never zero.
        const UInt128 dividend{random() % divisor, random()};
        const NativeUInt128 native =
            (static_cast<NativeUInt128>(dividend.high) << 64) | dividend.low;
        const Division64 expected{static_cast<std::uint64_t>(native / divisor),
                                  static_cast<std::uint64_t>(native % divisor)};
        ASSERT_EQ(Divide128By64Portable(dividend, divisor), expected) << i;
        ASSERT_EQ(Divide128By64(dividend, divisor), expected) << i;
    }
#endif
}

TEST(ExtendedFloatTest, WideningIsExactAndNormalised) {
    // 1 = 2^63 × 2^-63; the smallest int32, -2^31, is 2^63 × 2^-32 with the sign kept apart; 3 =
    // 1.5 × 2^63 × 2^-62.
    EXPECT_EQ(ExtendedFromInt32(1), (ExtendedFloat{false, -63, kTop}));
    EXPECT_EQ(ExtendedFromInt32(kMin32), (ExtendedFloat{true, -32, kTop}));
    EXPECT_EQ(ExtendedFromInt32(-3), (ExtendedFloat{true, -62, kTop | (kTop >> 1)}));
    EXPECT_TRUE(ExtendedFromInt32(0).IsZero());
    EXPECT_EQ(ExtendedFromDouble(1.5), (ExtendedFloat{false, -63, kTop | (kTop >> 1)}));
    EXPECT_EQ(ExtendedFromDouble(-0.25), (ExtendedFloat{true, -65, kTop}));
    // The smallest subnormal double, 2^-1074, still comes out normalised.
    EXPECT_EQ(ExtendedFromDouble(std::numeric_limits<double>::denorm_min()),
              (ExtendedFloat{false, -1074 - 63, kTop}));
    // 53 significant bits land at the top, the 11 below them stay clear.
    const ExtendedFloat factor = ExtendedFromDouble(kDivX4RateFactor);
    EXPECT_EQ(factor.significand & 0x7FFu, 0u);
    EXPECT_EQ(factor.significand >> 11,
              (0x406179EC56D5CFABULL & ((1ULL << 52) - 1)) | (1ULL << 52));
}

struct RoundCase {
    const char* name;
    ExtendedFloat value;
    std::int64_t expected;
};

class RoundToInt64Test : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToInt64Test, NearestTiesToEven) {
    EXPECT_EQ(RoundToInt64(GetParam().value), GetParam().expected);
}

// Worked: {false, -1, kTop + 1} is 2^62 + 0.5 and stays at the even 2^62, while kTop + 3 gives
// 2^62 + 1.5, which rounds up to 2^62 + 2. {false, -64, kTop + 1} is one half plus 2^-64 and so
// rounds to 1. Negative ties go to even too: -3.5 becomes -4.
const RoundCase kRoundCases[] = {
    {"Zero", {}, 0},
    {"QuarterDown", ExtendedFromDouble(0.25), 0},
    {"HalfToEvenZero", ExtendedFromDouble(0.5), 0},
    {"JustAboveHalf", {false, -64, kTop + 1}, 1},
    {"ThreeQuartersUp", ExtendedFromDouble(0.75), 1},
    {"OneAndHalfUp", ExtendedFromDouble(1.5), 2},
    {"TwoAndHalfDown", ExtendedFromDouble(2.5), 2},
    {"NegativeHalf", ExtendedFromDouble(-0.5), 0},
    {"NegativeTwoAndHalf", ExtendedFromDouble(-2.5), -2},
    {"NegativeThreeAndHalf", ExtendedFromDouble(-3.5), -4},
    {"Integer", ExtendedFromDouble(1103.0), 1103},
    {"TieAtFullPrecisionEven", {false, -1, kTop + 1}, std::int64_t{1} << 62},
    {"TieAtFullPrecisionOdd", {false, -1, kTop + 3}, (std::int64_t{1} << 62) + 2},
    {"TinyBelowHalf", {false, -200, kTop}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, RoundToInt64Test, ::testing::ValuesIn(kRoundCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ExtendedFloatTest, QuotientEdges) {
    EXPECT_EQ(ExtendedQuotient(kMin32, kMin32), ExtendedFromInt32(1));
    // -2^31 / -1 = 2^31 lies beyond int32 yet is exact here; the sign is set only when the
    // operands' signs differ.
    EXPECT_EQ(ExtendedQuotient(kMin32, -1), (ExtendedFloat{false, -32, kTop}));
    EXPECT_EQ(ExtendedQuotient(710, 90).negative, false);
    EXPECT_EQ(ExtendedQuotient(-710, 90).negative, true);
    EXPECT_EQ(ExtendedQuotient(-710, -90), ExtendedQuotient(710, 90));
    // 1/3 = 1.0101...b * 2^-2: the bit after the kept 64 is 1, so it rounds up.
    EXPECT_EQ(ExtendedQuotient(1, 3), (ExtendedFloat{false, -65, 0xAAAAAAAAAAAAAAABu}));
    // 1/7 = 1.001001...b * 2^-3: the bit after the kept 64 is 0 and the rest
    // is not, so it rounds down.
    EXPECT_EQ(ExtendedQuotient(1, 7), (ExtendedFloat{false, -66, 0x9249249249249249u}));
    // 1 / (2^31 - 1): just above 2^-31; the leading bits come out normalised.
    EXPECT_EQ(ExtendedQuotient(1, kMax32).exponent, -31 - 63);
}

// Significands multiply to 128 bits, and the top 64 are kept, rounded ties to even. (2^63 + 1) × 3
// × 2^62 has its top bit at 2^126, so 63 bits are dropped and the exponent -63 + -63 becomes -63.
TEST(ExtendedFloatTest, ProductTiesRoundToEven) {
    const std::uint64_t oneAndHalf = kTop | (kTop >> 1);
    // (2^63 + 1) * 1.5 * 2^-126: the bits below the kept 64 are exactly one
    // half. Kept part odd: rounds up.
    EXPECT_EQ(ExtendedProduct({false, -63, kTop + 1}, {false, -63, oneAndHalf}),
              (ExtendedFloat{false, -63, oneAndHalf + 2}));
    // Kept part even: stays.
    EXPECT_EQ(ExtendedProduct({false, -63, kTop + 3}, {false, -63, oneAndHalf}),
              (ExtendedFloat{false, -63, oneAndHalf + 4}));
    // (2^64 - 2) * (2^63 + 1) = 2^127 - 2: all 64 kept bits are ones and the
    // rest is above half, so the carry leaves the top and the exponent grows.
    EXPECT_EQ(ExtendedProduct({false, -63, ~std::uint64_t{0} - 1}, {false, -63, kTop + 1}),
              (ExtendedFloat{false, -62, kTop}));
    // A zero operand gives zero whatever the other is.
    EXPECT_TRUE(ExtendedProduct(ExtendedFromInt32(0), {false, -63, oneAndHalf}).IsZero());
}

TEST(ExtendedFloatTest, QuotientAndProductMatchX87BitForBit) {
    if constexpr (!kHaveX87) {
        GTEST_SKIP() << "long double is not the x87 format here";
    } else {
        std::mt19937_64 random(2024);
        std::uniform_int_distribution<std::int32_t> any(kMin32, kMax32);
        for (int i = 0; i < 200000; ++i) {
            const std::int32_t a = any(random) >> (random() % 32);
            std::int32_t b = any(random) >> (random() % 32);
            // A zero divisor is swapped for the smallest int32, so the quotient is always defined.
            if (b == 0) {
                b = kMin32;
            }
            const long double hardwareQuotient = testing::X87Quotient(a, b);
            const ExtendedFloat quotient = ExtendedQuotient(a, b);
            ASSERT_EQ(quotient, FromX87(hardwareQuotient)) << a << " / " << b;
            // The mask clears the sign bit and keeps the exponent field below all ones, so the
            // factor is finite and not negative, though it may be zero or subnormal.
            const double factor = std::bit_cast<double>(random() & 0x7FEFFFFFFFFFFFFFULL);
            // Each side multiplies its own quotient, the two already asserted equal.
            ASSERT_EQ(ExtendedProduct(quotient, ExtendedFromDouble(factor)),
                      FromX87(testing::X87Product(hardwareQuotient, factor)))
                << a << " / " << b << " * " << factor;
        }
    }
}

} // namespace
} // namespace quillmere
