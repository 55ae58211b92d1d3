#include "versionvalues.h"

#include "recordbuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmere::platform {
namespace {

// Gives one value set by hand for every lookup: the shapes that a system's
// version API may report, such as a length beyond the bytes it holds where a
// value runs into the end of the record.
class OneValue final : public VersionInfoProvider {
public:
    explicit OneValue(std::optional<VersionValue> value) : value_(value) {}

    std::filesystem::path ModuleFileName() const override { return {}; }
    std::uint32_t RecordSize(const std::filesystem::path&) const override { return 0; }
    bool ReadRecord(const std::filesystem::path&, std::span<std::byte>) const override {
        return false;
    }
    std::optional<VersionValue> QueryValue(std::span<const std::byte>,
                                           std::u16string_view) const override {
        return value_;
    }

private:
    std::optional<VersionValue> value_;
};

// A value of the first `held` bytes of bytes, reported as `length` long;
// none when held is negative.
struct ValueShape {
    const char* name;
    int held;
    std::uint32_t length;
};

std::optional<VersionValue> Shaped(const std::vector<std::byte>& bytes, const ValueShape& shape) {
    if (shape.held < 0) {
        return std::nullopt;
    }
    return VersionValue{std::span(bytes).first(static_cast<std::size_t>(shape.held)), shape.length,
                        false};
}

struct ShapeCase {
    ValueShape shape;
    std::optional<ReadError> error;
};

TEST(VersionValuesTest, FileFlagsAreTheStoredFlagsOfAFixedPartThatHoldsThem) {
    // The mask (0x3F) is not applied, and every bit is kept.
    const std::vector<std::byte> fixed = testing::FixedInfo(0xFFFF'FFC4U);
    const ShapeCase cases[] = {
        {{"WholeFixedPart", 52, 52}, std::nullopt},
        {{"EndsWithTheFlags", 32, 32}, std::nullopt},
        {{"NoFixedPart", -1, 0}, ReadError::NotFound},
        {{"ReportedOneByteShort", 52, 31}, ReadError::TooShort},
        {{"HeldOneByteShort", 31, 52}, ReadError::TooShort},
        {{"Empty", 0, 0}, ReadError::TooShort},
    };
    for (const ShapeCase& row : cases) {
        SCOPED_TRACE(row.shape.name);
        const Expected<std::uint32_t> flags = FileFlags(OneValue(Shaped(fixed, row.shape)), {});
        if (row.error) {
            ASSERT_FALSE(flags);
            EXPECT_EQ(ToString(flags.Error()), ToString(*row.error));
        } else {
            ASSERT_TRUE(flags) << ToString(flags.Error());
            EXPECT_EQ(*flags, 0xFFFF'FFC4U);
        }
    }
}

TEST(VersionValuesTest, FirstTranslationNeedsOneWholePair) {
    const std::vector<std::byte> pairs{std::byte{0x13}, std::byte{0x04}, std::byte{0xE4},
                                       std::byte{0x04}, std::byte{0x09}, std::byte{0x04},
                                       std::byte{0xB0}, std::byte{0x04}};
    const ShapeCase cases[] = {
        {{"TwoPairs", 8, 8}, std::nullopt},
        {{"OnePair", 4, 4}, std::nullopt},
        {{"NoList", -1, 0}, ReadError::NotFound},
        {{"ReportedBelowAPair", 8, 3}, ReadError::TooShort},
        {{"HeldBelowAPair", 3, 8}, ReadError::TooShort},
    };
    for (const ShapeCase& row : cases) {
        SCOPED_TRACE(row.shape.name);
        const Expected<Translation> first =
            FirstTranslation(OneValue(Shaped(pairs, row.shape)), {});
        if (row.error) {
            ASSERT_FALSE(first);
            EXPECT_EQ(ToString(first.Error()), ToString(*row.error));
        } else {
            ASSERT_TRUE(first) << ToString(first.Error());
            EXPECT_EQ(first->language, 0x0413);
            EXPECT_EQ(first->codePage, 0x04E4);
            EXPECT_EQ(first->TableName(), u"041304E4");
        }
    }
}

} // namespace
} // namespace quillmere::platform
