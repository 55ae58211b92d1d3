// The program's resources as they ship: the fixed part of its version record
// and the images inside its Windows icon.

#include "versioninfoprovider.h"
#include "versionquery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

using quillmere::platform::SystemVersionInfo;
using quillmere::platform::TextUpToZero;

std::optional<std::uint32_t> U32At(std::span<const std::byte> data, std::size_t offset) {
    if (offset > data.size() || data.size() - offset < 4) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) {
        value = (value << 8) | std::to_integer<std::uint32_t>(data[offset + i]);
    }
    return value;
}

std::optional<std::uint16_t> U16At(std::span<const std::byte> data, std::size_t offset) {
    if (offset > data.size() || data.size() - offset < 2) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(data[offset]) |
                                      std::to_integer<unsigned>(data[offset + 1]) << 8);
}

std::vector<std::byte> OwnRecord() {
    const auto& info = SystemVersionInfo();
    const auto self = info.ModuleFileName();
    std::vector<std::byte> record(info.RecordSize(self));
    if (record.empty() || !info.ReadRecord(self, record)) {
        return {};
    }
    return record;
}

TEST(VersionRecord, FixedPartGivesTheFileVersionForBothWithNoFlags) {
    const std::vector<std::byte> record = OwnRecord();
    ASSERT_FALSE(record.empty());
    const auto fixed = SystemVersionInfo().QueryValue(record, u"\\");
    ASSERT_TRUE(fixed);
    // VS_FIXEDFILEINFO: signature, structure version, file MS/LS, product
    // MS/LS, flags mask, flags.
    EXPECT_EQ(U32At(fixed->data, 0), 0xFEEF04BDu);
    const std::uint32_t major = 0x00000009; // 0.9
    const std::uint32_t minor = 0x00070018; // 7.24
    EXPECT_EQ(U32At(fixed->data, 8), major);
    EXPECT_EQ(U32At(fixed->data, 12), minor);
    EXPECT_EQ(U32At(fixed->data, 16), major);
    EXPECT_EQ(U32At(fixed->data, 20), minor);
    EXPECT_EQ(U32At(fixed->data, 28), 0u);

    // The texts stay as they are: the product version string differs.
    const auto product =
        SystemVersionInfo().QueryValue(record, u"\\StringFileInfo\\041304E4\\ProductVersion");
    ASSERT_TRUE(product);
    EXPECT_EQ(TextUpToZero(product->data, product->length), u"1.0.0.0");
}

// Each directory entry of the icon, checked against the bitmap header it
// points to: (size, bits a pixel).
TEST(ProgramIcon, HoldsEachSizeInTwoHundredFiftySixColoursAndInThirtyTwoBits) {
    std::ifstream file(QUILLMERE_ICON, std::ios::binary);
    ASSERT_TRUE(file) << QUILLMERE_ICON;
    std::vector<std::byte> bytes;
    std::transform(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(),
                   std::back_inserter(bytes), [](char c) { return std::byte(c); });
    const std::span<const std::byte> ico(bytes);

    ASSERT_EQ(U16At(ico, 0), 0); // reserved
    ASSERT_EQ(U16At(ico, 2), 1); // an icon, not a cursor
    const auto count = U16At(ico, 4);
    ASSERT_TRUE(count);
    std::multiset<std::pair<unsigned, unsigned>> images;
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        ASSERT_LE(entry + 16, ico.size()) << "entry " << i << " past the end";
        const unsigned size = std::to_integer<unsigned>(ico[entry]);
        EXPECT_EQ(std::to_integer<unsigned>(ico[entry + 1]), size) << "entry " << i;
        const auto bits = U16At(ico, entry + 6);
        const auto offset = U32At(ico, entry + 12);
        ASSERT_TRUE(bits && offset);
        // The image itself: a BITMAPINFOHEADER of twice the height (colour
        // and mask), with the entry's bit count.
        ASSERT_EQ(U32At(ico, *offset), 40u) << "entry " << i;
        EXPECT_EQ(U32At(ico, *offset + 4), size) << "entry " << i;
        EXPECT_EQ(U32At(ico, *offset + 8), 2 * size) << "entry " << i;
        EXPECT_EQ(U16At(ico, *offset + 14), *bits) << "entry " << i;
        if (*bits == 8) {
            EXPECT_EQ(std::to_integer<unsigned>(ico[entry + 2]), 0u)
                << "256 colours are stored as 0";
        }
        images.emplace(size, *bits);
    }
    const std::multiset<std::pair<unsigned, unsigned>> expected{{48, 8},  {32, 8},  {16, 8},
                                                                {48, 32}, {32, 32}, {16, 32}};
    EXPECT_EQ(images, expected);
}

} // namespace
