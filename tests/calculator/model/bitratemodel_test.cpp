/*
 * Checks the model that turns a running time in minutes and a size in MB into a video bitrate in
 * kbps. The rate factor and warning of each target format, and the audio and CD-size tables, are
 * pinned first. ComputeVideoBitrate is then run through Compute, which turns a format and an audio
 * table index into its flags and audio terms, over a table of worked cases. Later tests pin its
 * 32-bit range rule and compare it with an x87 long double oracle over random inputs. They also
 * compare it with a rounding done exactly in 128-bit integers for every length up to a day.
 */
#include "bitratemodel.h"
#include "uint128.h"
#include "x87oracle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace quillmere {
namespace {

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
// Index meaning no audio track, just below the table's first index.
constexpr int kAudioOff = -1;
constexpr TargetFormat kAllFormats[] = {TargetFormat::DivX3, TargetFormat::DivX4, TargetFormat::Vcd,
                                        TargetFormat::Svcd, TargetFormat::Xvcd};

// The window passes the three format inputs of one format together.
VideoBitrateResult Compute(std::int32_t length, std::int32_t size, TargetFormat format,
                           int audioIndex) {
    const AudioRateEntry audio = audioIndex == kAudioOff
                                     ? AudioRateEntry{0, 0}
                                     : AudioRateTable.at(static_cast<std::size_t>(audioIndex));
    // Only DivX4 and Svcd get flags of their own. Worked: 710 MB over 90 minutes at the DivX4
    // factor is about 1102.9, rounded to 1103, and 96 kbps audio takes it to 1007. DivX3 gives
    // 1077, less 96 plus the table's correction of 2, which is 983. Every other format adds the
    // correction back the same way; DivX4 never does.
    return ComputeVideoBitrate(length, size, RateFactorOf(format), audioIndex != kAudioOff,
                               format == TargetFormat::DivX4, format == TargetFormat::Svcd,
                               audio.AudioRate, audio.AudioCorrection);
}

// Linear search for the table index of a kbps value, kAudioOff when none matches.
int AudioIndexOf(std::int32_t kbps) {
    for (std::size_t i = 0; i < AudioRateTable.size(); ++i) {
        if (AudioRateTable[i].AudioRate == kbps) {
            return static_cast<int>(i);
        }
    }
    return kAudioOff;
}

// A decimal literal converts to its nearest double, so equality shows each constant holds exactly
// that double. The last check shows the MPEG factor is the DivX3 one less one, with no rounding.
TEST(RateFactorTest, BitPatternsAreTheNearestDoublesToTheirDecimals) {
    EXPECT_EQ(kDivX3RateFactor, 136.5333);
    EXPECT_EQ(kDivX4RateFactor, 139.8101);
    EXPECT_EQ(kMpegRateFactor, 135.5333);
    EXPECT_EQ(kMpegRateFactor, kDivX3RateFactor - 1.0); // exactly
}

// The three MPEG formats share one factor; only Vcd and Svcd carry a warning, and the others give
// empty text.
TEST(TargetFormatTest, FactorsAndWarnings) {
    struct Row {
        TargetFormat format;
        double factor;
        std::string_view warning;
    };
    const Row rows[] = {
        {TargetFormat::DivX3, kDivX3RateFactor, ""},
        {TargetFormat::DivX4, kDivX4RateFactor, ""},
        {TargetFormat::Vcd, kMpegRateFactor, "(Fixed at 1150 Kbps!)"},
        {TargetFormat::Svcd, kMpegRateFactor, "(Cannot exceed 2600 Kbps!)"},
        {TargetFormat::Xvcd, kMpegRateFactor, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RateFactorOf(row.format), row.factor) << static_cast<int>(row.format);
        EXPECT_EQ(WarningTextOf(row.format), row.warning) << static_cast<int>(row.format);
    }
}

// The audio table takes indices 0 to 9 and the CD-size table 0 to 3; any other index gives
// nullopt.
TEST(TablesTest, LookupsRefuseIndicesOutsideTheTables) {
    EXPECT_EQ(AudioRateAt(2), (AudioRateEntry{96, 2}));
    EXPECT_EQ(AudioRateAt(9), (AudioRateEntry{320, 6}));
    EXPECT_EQ(AudioRateAt(-1), std::nullopt);
    EXPECT_EQ(AudioRateAt(10), std::nullopt);
    EXPECT_EQ(CdSizeAt(0), 650);
    EXPECT_EQ(CdSizeAt(3), 810);
    EXPECT_EQ(CdSizeAt(4), std::nullopt);
}

struct BitrateCase {
    const char* name;
    std::int32_t length;
    std::int32_t size;
    TargetFormat format;
    std::int32_t audioKbps;               // 0: audio off
    std::optional<std::int32_t> expected; // nullopt: not possible
};

class ComputeVideoBitrateTest : public ::testing::TestWithParam<BitrateCase> {};

TEST_P(ComputeVideoBitrateTest, GivesTheRate) {
    const BitrateCase& c = GetParam();
    const int audioIndex = c.audioKbps == 0 ? kAudioOff : AudioIndexOf(c.audioKbps);
    // Stops a row whose audio rate is not in the table from running silently as audio off.
    ASSERT_TRUE(c.audioKbps == 0 || audioIndex != kAudioOff);
    const VideoBitrateResult expected =
        c.expected ? VideoBitrateResult::Rate(*c.expected) : NotPossible;
    EXPECT_EQ(Compute(c.length, c.size, c.format, audioIndex), expected);
}

using F = TargetFormat;
// More traces: 69 MB over 100 minutes at DivX4 is about 96.5, rounded to 96, and 96 kbps audio
// leaves 0. 10 MB over 74 minutes gives 19, then -77. Svcd sits 15 below Vcd for the same inputs
// (960 against 975). Signs follow size over length, and audio is subtracted afterwards, so -90
// minutes gives -1103 - 96 = -1199. A zero length or zero size is not possible. For DivX3 at 1
// minute, 15728643 MB is about 2147483533 kbps, and one more MB adds about 137, past 2147483647.
const BitrateCase kBitrateCases[] = {
    {"OpeningState", 90, 710, F::DivX4, 96, 1007},
    {"DivX4NoAudio", 90, 710, F::DivX4, 0, 1103},
    {"DivX4NoCorrection56", 90, 710, F::DivX4, 56, 1047},
    {"DivX4Audio320", 90, 710, F::DivX4, 320, 783},
    {"DivX3CorrectionAddedBack", 90, 710, F::DivX3, 96, 983},
    {"DivX3NoAudio", 90, 710, F::DivX3, 0, 1077},
    {"DivX3Audio320", 90, 710, F::DivX3, 320, 763},
    {"Vcd", 90, 710, F::Vcd, 96, 975},
    {"Xvcd", 90, 710, F::Xvcd, 96, 975},
    {"SvcdOffset", 90, 710, F::Svcd, 96, 960},
    {"SvcdOffsetWithoutAudio", 90, 710, F::Svcd, 0, 1054},
    {"Vcd74Minutes", 74, 650, F::Vcd, 128, 1065},
    {"TwoCds", 90, 1420, F::DivX4, 96, 2110},
    {"OneByOneDivX4", 1, 1, F::DivX4, 0, 140},
    {"OneByOneDivX3", 1, 1, F::DivX3, 56, 82},
    {"SvcdSmall", 100, 100, F::Svcd, 0, 121},
    {"AudioEatsAll", 100, 69, F::DivX4, 96, 0},
    {"NegativeRate", 74, 10, F::DivX4, 96, -77},
    {"ZeroLength", 0, 710, F::DivX4, 96, std::nullopt},
    {"ZeroLengthSvcdNoAudio", 0, 710, F::Svcd, 0, std::nullopt},
    {"ZeroSize", 90, 0, F::DivX3, 96, std::nullopt},
    {"ZeroSizeVcdNoAudio", 90, 0, F::Vcd, 0, std::nullopt},
    {"NegativeLength", -90, 710, F::DivX4, 96, -1199},
    {"BothNegative", -90, -710, F::DivX4, 96, 1007},
    {"NegativeSize", 90, -710, F::DivX3, 96, -1171},
    // Decimal product exactly a half: only the exact doubles, carried at a
    // 64-bit significand, land on the right side.
    {"TieDivX4AwayFromZero", 89, 5000, F::DivX4, 0, 7855},
    {"TieDivX3TowardZero", 159, 5000, F::DivX3, 0, 4293},
    {"TieVcdTowardZero", 7, 5000, F::Vcd, 0, 96809},
    {"TieDivX3OneMinute", 1, 5000, F::DivX3, 0, 682666},
    {"TieDivX4OneMinute", 1, 5000, F::DivX4, 0, 699051},
    {"NegativeTieDivX4", -89, 5000, F::DivX4, 0, -7855},
    // Rates beyond 32 bits are never wrapped onto the screen.
    {"LargestSizeOneMinute", 1, kMax32, F::DivX4, 0, std::nullopt},
    {"SmallestSizeOneMinute", 1, kMin32, F::DivX3, 0, std::nullopt},
    {"JustFitsDivX3", 1, 15728643, F::DivX3, 0, 2147483533},
    {"JustBeyondDivX3", 1, 15728644, F::DivX3, 0, std::nullopt},
    // The smallest 32-bit rate is a rate; one below it is not.
    {"ExactlySmallestVcd", 8, -126757551, F::Vcd, 0, kMin32},
    {"ExactlySmallestAfterAudioDivX4", 6, -92160011, F::DivX4, 256, kMin32},
    {"OneBelowSmallestVcd", 8, -126757540, F::Vcd, 192, std::nullopt},
    {"LargestOverLargest", kMax32, kMax32, F::DivX4, 0, 140},
    {"SmallestOverSmallest", kMin32, kMin32, F::Svcd, 320, -193},
};

INSTANTIATE_TEST_SUITE_P(Cases, ComputeVideoBitrateTest, ::testing::ValuesIn(kBitrateCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Worked: 1 MB over 1 minute at the DivX4 factor rounds to 140. Subtracting an audio rate of
// -(2147483647 - 140) reaches 2147483647 exactly, and one more goes past it. With size -1 the same
// holds at the lowest 32-bit value. Intermediate sums may leave 32 bits as long as the final rate
// comes back inside.
TEST(ComputeVideoBitrateTest, AudioTermsAreRangeCheckedOnlyAtTheEnd) {
    // The window passes table values only, but every value is accepted.
    EXPECT_EQ(ComputeVideoBitrate(1, 1, kDivX4RateFactor, true, true, false, -(kMax32 - 140), 0),
              VideoBitrateResult::Rate(kMax32));
    EXPECT_EQ(ComputeVideoBitrate(1, 1, kDivX4RateFactor, true, true, false, -(kMax32 - 139), 0),
              NotPossible);
    EXPECT_EQ(ComputeVideoBitrate(1, -1, kDivX4RateFactor, true, true, false, kMax32 - 139, 0),
              VideoBitrateResult::Rate(kMin32));
    EXPECT_EQ(ComputeVideoBitrate(1, -1, kDivX4RateFactor, true, true, false, kMax32 - 138, 0),
              NotPossible);
    EXPECT_EQ(ComputeVideoBitrate(1, 1, kDivX3RateFactor, true, false, false, kMax32, kMin32),
              NotPossible);
    // Here the smallest value is subtracted and then added, so the terms cancel and the DivX3 rate
    // of 137 is left; the line above ends far below 32 bits. With audio off and the SVCD flag set,
    // 137 less 15 is 122.
    EXPECT_EQ(ComputeVideoBitrate(1, 1, kDivX3RateFactor, true, false, false, kMin32, kMin32),
              VideoBitrateResult::Rate(137));
    // Off means off: neither term is applied, however large.
    EXPECT_EQ(ComputeVideoBitrate(1, 1, kDivX3RateFactor, false, false, true, kMax32, kMax32),
              VideoBitrateResult::Rate(122));
}

// Negative rates keep their sign, the smallest 32-bit value included.
TEST(FormatVideoBitrateTest, Texts) {
    EXPECT_EQ(FormatVideoBitrate(VideoBitrateResult::Rate(0)), "0 kbps");
    EXPECT_EQ(FormatVideoBitrate(VideoBitrateResult::Rate(1007)), "1007 kbps");
    EXPECT_EQ(FormatVideoBitrate(VideoBitrateResult::Rate(-77)), "-77 kbps");
    EXPECT_EQ(FormatVideoBitrate(VideoBitrateResult::Rate(kMin32)), "-2147483648 kbps");
    EXPECT_EQ(FormatVideoBitrate(NotPossible), "not possible");
}

// ComputeTargetSizeMb multiplies the CD size at an index by a count in 64 bits, giving nullopt for
// an index outside the table; zero and negative counts are accepted. Worked: 650 × 3303821 =
// 2147483650, three past the 32-bit maximum.
TEST(ComputeTargetSizeMbTest, PresetTimesCount) {
    struct Row {
        int index;
        std::int32_t count;
        std::optional<std::int64_t> expected;
    };
    const Row rows[] = {
        {1, 1, 710},
        {3, 2, 1620},
        {0, 0, 0},
        {2, -1, -745},
        {-1, 1, std::nullopt},
        {4, 1, std::nullopt},
        // Products beyond 32 bits come back exact rather than wrapped.
        {0, 3303820, 2147483000},
        {0, 3303821, 2147483650},
        {3, kMin32, std::int64_t{810} * kMin32},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ComputeTargetSizeMb(row.index, row.count), row.expected)
            << row.index << " x " << row.count;
    }
}

// Skipped unless long double is the x87 format. Otherwise a million random inputs must match
// testing::X87VideoBitrate, given the same flags and audio terms that Compute derives.
TEST(ComputeVideoBitrateTest, MatchesX87OverTheWholeInputRange) {
    if constexpr (!testing::kHaveX87) {
        GTEST_SKIP() << "long double is not the x87 format here";
    } else {
        std::mt19937_64 random(1103);
        std::uniform_int_distribution<std::int32_t> any(kMin32, kMax32);
        std::uniform_int_distribution<int> audioIndex(kAudioOff, 9);
        for (int i = 0; i < 1000000; ++i) {
            // Mix full-range values with short ones, where rates stay in range.
            const std::int32_t length = any(random) >> (random() % 32);
            const std::int32_t size = any(random) >> (random() % 32);
            const TargetFormat format = kAllFormats[i % 5];
            const int audio = audioIndex(random);
            const AudioRateEntry entry = audio == kAudioOff
                                             ? AudioRateEntry{0, 0}
                                             : AudioRateTable[static_cast<std::size_t>(audio)];
            const VideoBitrateResult expected = testing::X87VideoBitrate(
                length, size, RateFactorOf(format), audio != kAudioOff,
                format == TargetFormat::DivX4, format == TargetFormat::Svcd, entry.AudioRate,
                entry.AudioCorrection);
            ASSERT_EQ(Compute(length, size, format, audio), expected)
                << length << " min, " << size << " MB, format " << static_cast<int>(format)
                << ", audio " << audio;
        }
    }
}

// size / length * factor rounded once, exactly, with the factor at its exact
// double value m * 2^e. Magnitudes only; ties are reported.
struct ExactRound {
    // The rounded quotient times factor, with the sign applied.
    std::int64_t value;
    // True when the dropped part is exactly one half; value then holds the magnitude rounded
    // toward zero.
    bool tie;
};

// Writes factor as m × 2^e with e negative, so size / length × factor equals |size| × m divided by
// |length| × 2^-e, a ratio of two integers. The numerator stays below 2^84 and the denominator
// below 2^76, so both fit in 128 bits. The quotient is rounded half up on the remainder, and the
// sign is applied afterwards.
ExactRound RoundExactly(std::int32_t length, std::int32_t size, double factor) {
    const auto bits = std::bit_cast<std::uint64_t>(factor);
    // Adds the implicit leading one, which holds for normal doubles such as the rate factors.
    const NativeUInt128 mantissa = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    // 1075 is the exponent bias 1023 plus the 52 fraction bits; a factor between 128 and 256 has
    // biased exponent 1030, so e = -45.
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075; // negative here
    // Magnitudes are taken in 64 bits, so negating the smallest int32 stays exact.
    const NativeUInt128 numerator =
        static_cast<NativeUInt128>(size < 0 ? -std::int64_t{size} : size) * mantissa;
    const NativeUInt128 denominator =
        static_cast<NativeUInt128>(length < 0 ? -std::int64_t{length} : length) << -exponent;
    auto quotient = static_cast<std::int64_t>(numerator / denominator);
    // Comparing twice the remainder with the divisor decides above, below or exactly half without
    // fractions.
    const NativeUInt128 twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator) {
        ++quotient;
    }
    return {((length < 0) != (size < 0)) ? -quotient : quotient, twiceRemainder == denominator};
}

// Covers every length from 1 to 1440 minutes, with 240 random sizes each. sample % 2 flips the
// size's sign and sample % 4 < 2 keeps the length positive, so all four sign pairings recur every
// four samples. Three formats suffice because the MPEG ones share a factor. With audio off, the
// result is the bare rounded product, which must never be a tie and must equal the exact rounding.
TEST(ComputeVideoBitrateTest, EqualsExactRoundingForEveryLengthOfADay) {
    std::mt19937 random(90);
    std::uniform_int_distribution<std::int32_t> sizes(1, 100000);
    const TargetFormat distinctFactors[] = {F::DivX3, F::DivX4, F::Vcd};
    for (std::int32_t length = 1; length <= 1440; ++length) {
        for (int sample = 0; sample < 240; ++sample) {
            const std::int32_t size = sizes(random) * (sample % 2 == 0 ? 1 : -1);
            const std::int32_t signedLength = sample % 4 < 2 ? length : -length;
            for (const TargetFormat format : distinctFactors) {
                const ExactRound exact = RoundExactly(signedLength, size, RateFactorOf(format));
                ASSERT_FALSE(exact.tie) << signedLength << " min, " << size << " MB";
                ASSERT_EQ(Compute(signedLength, size, format, kAudioOff),
                          VideoBitrateResult::Rate(static_cast<std::int32_t>(exact.value)))
                    << signedLength << " min, " << size << " MB, format "
                    << static_cast<int>(format);
            }
        }
    }
}

} // namespace
} // namespace quillmere
