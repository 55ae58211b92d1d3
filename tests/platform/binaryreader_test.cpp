#include "binaryreader.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace quillmere::platform {
namespace {

constexpr std::array<std::byte, 6> kBytes{std::byte{0x01}, std::byte{0x02}, std::byte{0x03},
                                          std::byte{0x04}, std::byte{0x05}, std::byte{0x06}};

TEST(BinaryReaderTest, ReadsIntegersInEitherByteOrder) {
    BinaryReader little(kBytes);
    EXPECT_EQ(*little.Read<std::uint16_t>(), 0x0201);
    EXPECT_EQ(*little.Read<std::uint32_t>(), 0x06050403U);
    BinaryReader big(kBytes, Endian::Big);
    EXPECT_EQ(*big.Read<std::uint16_t>(), 0x0102);
    EXPECT_EQ(*big.Read<std::uint32_t>(), 0x03040506U);
}

// An offset beyond the data is a different fault from data ending inside a
// structure; an offset exactly at the end is a valid, empty reader.
TEST(BinaryReaderTest, TellsOffsetPastEndFromTooShort) {
    const Expected<BinaryReader> pastEnd = BinaryReader::At(kBytes, kBytes.size() + 1);
    ASSERT_FALSE(pastEnd);
    EXPECT_EQ(pastEnd.Error(), ReadError::OffsetPastEnd);

    Expected<BinaryReader> atEnd = BinaryReader::At(kBytes, kBytes.size());
    ASSERT_TRUE(atEnd);
    EXPECT_TRUE(atEnd->AtEnd());
    EXPECT_EQ(atEnd->Read<std::uint8_t>().Error(), ReadError::TooShort);

    const Expected<BinaryReader> huge =
        BinaryReader::At(kBytes, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(huge.Error(), ReadError::OffsetPastEnd);
}

TEST(BinaryReaderTest, FailedReadLeavesTheCursorInPlace) {
    BinaryReader reader = *BinaryReader::At(kBytes, 3);
    EXPECT_EQ(reader.Read<std::uint32_t>().Error(), ReadError::TooShort);
    EXPECT_EQ(reader.Offset(), 3U);
    EXPECT_EQ(reader.Skip(4).Error(), ReadError::TooShort);
    EXPECT_EQ(*reader.Read<std::uint16_t>(), 0x0504);
}

TEST(BinaryReaderTest, ArrayCountTimesSizeIsCheckedBeforeMultiplying) {
    BinaryReader reader(kBytes);
    // 2^33 * 2^31 wraps to 0 in 64 bits; unchecked it would read nothing and succeed.
    EXPECT_EQ(reader.ReadArray(std::uint64_t{1} << 33, std::uint64_t{1} << 31).Error(),
              ReadError::SizeOverflow);
    EXPECT_EQ(reader.ReadArray(4, 2).Error(), ReadError::TooShort);
    EXPECT_EQ(reader.ReadArray(3, 2)->size(), 6U);
}

TEST(BinaryReaderTest, SplitBoundsTheNewReaderAndAdvancesPastIt) {
    BinaryReader reader(kBytes);
    Expected<BinaryReader> part = reader.Split(3);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Read<std::uint32_t>().Error(), ReadError::TooShort);
    EXPECT_EQ(reader.Offset(), 3U);
    EXPECT_EQ(reader.Split(4).Error(), ReadError::TooShort);
}

TEST(BinaryReaderTest, Utf16StringNeedsItsTerminatorInsideTheData) {
    constexpr std::array<std::byte, 6> text{std::byte{'h'}, std::byte{0}, std::byte{'i'},
                                            std::byte{0},   std::byte{0}, std::byte{0}};
    BinaryReader reader(text);
    EXPECT_EQ(*reader.ReadUtf16String(), u"hi");
    EXPECT_TRUE(reader.AtEnd());

    BinaryReader unterminated{std::span<const std::byte>(text).first(4)};
    EXPECT_EQ(unterminated.ReadUtf16String().Error(), ReadError::TooShort);
    EXPECT_EQ(unterminated.Offset(), 0U);
}

TEST(BinaryReaderTest, PaddingThatTheDataLacksStopsAtTheEnd) {
    BinaryReader reader(kBytes);
    (void)reader.Skip(1);
    reader.SkipPadding(4);
    EXPECT_EQ(reader.Offset(), 4U);
    reader.SkipPadding(4);
    EXPECT_EQ(reader.Offset(), 4U);
    (void)reader.Skip(1);
    reader.SkipPadding(4);
    EXPECT_TRUE(reader.AtEnd());
}

} // namespace
} // namespace quillmere::platform
