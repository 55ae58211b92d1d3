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

// A lookup that gives the first `held` bytes of a value (none at all when
// held is negative), reported as `length` bytes long, and what reading it
// should give.
struct ShapeCase {
    const char* name;
    int held;
    std::uint32_t length;
    std::optional<ReadError> error;
};

OneValue Answering(const std::vector<std::byte>& bytes, const ShapeCase& row) {
    if (row.held < 0) {
        return OneValue(std::nullopt);
    }
    return OneValue(VersionValue{std::span(bytes).first(static_cast<std::size_t>(row.held)),
                                 row.length, false});
}

// The row's error, or a value when it wants none.
template <typename T> void ExpectOutcome(const Expected<T>& got, const ShapeCase& row) {
    SCOPED_TRACE(row.name);
    if (row.error) {
        ASSERT_FALSE(got);
        EXPECT_EQ(ToString(got.Error()), ToString(*row.error));
    } else {
        ASSERT_TRUE(got) << ToString(got.Error());
    }
}

TEST(VersionValuesTest, FileFlagsAreTheStoredFlagsOfAFixedPartThatHoldsThem) {
    // The mask (0x3F) is not applied, and every bit is kept.
    const std::vector<std::byte> fixed = testing::FixedInfo(0xFFFF'FFC4U);
    for (const ShapeCase& row : {
             ShapeCase{"WholeFixedPart", 52, 52, std::nullopt},
             ShapeCase{"EndsWithTheFlags", 32, 32, std::nullopt},
             ShapeCase{"NoFixedPart", -1, 0, ReadError::NotFound},
             ShapeCase{"ReportedOneByteShort", 52, 31, ReadError::TooShort},
             ShapeCase{"HeldOneByteShort", 31, 52, ReadError::TooShort},
             ShapeCase{"Empty", 0, 0, ReadError::TooShort},
         }) {
        const Expected<std::uint32_t> flags = FileFlags(Answering(fixed, row), {});
        ExpectOutcome(flags, row);
        if (flags) {
            EXPECT_EQ(*flags, 0xFFFF'FFC4U) << row.name;
        }
    }
}

TEST(VersionValuesTest, FirstTranslationNeedsOneWholePair) {
    const std::vector<std::byte> pairs{std::byte{0x13}, std::byte{0x04}, std::byte{0xE4},
                                       std::byte{0x04}, std::byte{0x09}, std::byte{0x04},
                                       std::byte{0xB0}, std::byte{0x04}};
    for (const ShapeCase& row : {
             ShapeCase{"TwoPairs", 8, 8, std::nullopt},
             ShapeCase{"OnePair", 4, 4, std::nullopt},
             ShapeCase{"NoList", -1, 0, ReadError::NotFound},
             ShapeCase{"ReportedBelowAPair", 8, 3, ReadError::TooShort},
             ShapeCase{"HeldBelowAPair", 3, 8, ReadError::TooShort},
         }) {
        const Expected<Translation> first = FirstTranslation(Answering(pairs, row), {});
        ExpectOutcome(first, row);
        if (first) {
            EXPECT_EQ(first->language, 0x0413) << row.name;
            EXPECT_EQ(first->codePage, 0x04E4) << row.name;
            EXPECT_EQ(first->TableName(), u"041304E4") << row.name;
        }
    }
}

} // namespace
} // namespace quillmere::platform
