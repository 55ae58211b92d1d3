#include "versionquery.h"

#include "fixturefiles.h"
#include "productfacts.h"
#include "recordbuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::platform {
namespace {

using testing::BuildRecord;
using testing::ReadFixture;
using testing::RecordNode;

std::u16string Text(const VersionValue& value) {
    return TextUpToZero(value.data, value.length);
}

// Expected outcome of a lookup: an error, or a text with its reported length.
struct Outcome {
    std::optional<ReadError> error;
    std::u16string text;
    std::uint32_t length = 0;
};

Outcome Found(std::u16string text, std::uint32_t length) {
    return {std::nullopt, text, length};
}
Outcome Failed(ReadError error) {
    return {error, {}, 0};
}

void ExpectOutcome(const Expected<VersionValue>& value, const Outcome& expected) {
    if (expected.error) {
        ASSERT_FALSE(value);
        EXPECT_EQ(ToString(value.Error()), ToString(*expected.error));
        return;
    }
    ASSERT_TRUE(value) << ToString(value.Error());
    EXPECT_TRUE(value->text);
    EXPECT_EQ(Text(*value), expected.text);
    EXPECT_EQ(value->length, expected.length);
}

struct FixtureCase {
    const char* name;
    const char* fixture;
    std::u16string path;
    Outcome expected;
};

class FixtureQueryTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureQueryTest, FindsWhatWindresWrote) {
    const std::vector<std::byte> record = ReadFixture(GetParam().fixture);
    ASSERT_FALSE(record.empty());
    ExpectOutcome(QueryVersionValue(record, GetParam().path), GetParam().expected);
}

// The program's record, quillmere.rec, holds the texts of the build.
constexpr std::u16string_view kFileVersion = u"" QUILLMERE_FILE_VERSION;
constexpr std::u16string_view kProductVersion = u"" QUILLMERE_PRODUCT_VERSION;

// windres counts a string's wValueLength in characters with the terminating zero.
Outcome FoundText(std::u16string_view text) {
    return Found(std::u16string(text), static_cast<std::uint32_t>(text.size() + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Records, FixtureQueryTest,
    ::testing::Values(
        FixtureCase{"ProgramFileVersion", "quillmere.rec",
                    u"\\StringFileInfo\\041304E4\\FileVersion", FoundText(kFileVersion)},
        FixtureCase{"KeysAndTablesIgnoreCase", "quillmere.rec",
                    u"\\stringfileinfo\\041304e4\\PRODUCTVERSION", FoundText(kProductVersion)},
        FixtureCase{"LowerCaseTableNameInRecord", "several.rec",
                    u"\\StringFileInfo\\041304E4\\FileVersion", Found(u"4.9.0.0-nl", 11)},
        FixtureCase{"FirstOfTwoTables", "several.rec", u"\\StringFileInfo\\04090000\\CompanyName",
                    Found(u"First Table Inc.", 17)},
        FixtureCase{"EmptyEntryCountsItsZero", "neutral.rec",
                    u"\\StringFileInfo\\000004B0\\Comments", Found(u"", 1)},
        FixtureCase{"TextBeyondLatin1", "neutral.rec",
                    u"\\StringFileInfo\\000004B0\\LegalTrademarks",
                    Found(u"Gr\u00fc\u00dfe \u20ac \U0001D11E & Co", 16)},
        FixtureCase{"DoubledAndTrailingSeparators", "quillmere.rec",
                    u"\\\\StringFileInfo\\\\041304E4\\FileVersion\\", FoundText(kFileVersion)},
        FixtureCase{"MissingTable", "missingtable.rec", u"\\StringFileInfo\\040704E4\\FileVersion",
                    Failed(ReadError::NotFound)},
        FixtureCase{"MissingKey", "quillmere.rec", u"\\StringFileInfo\\041304E4\\LegalTrademarks",
                    Failed(ReadError::NotFound)},
        FixtureCase{"KeyPrefixIsNoMatch", "quillmere.rec", u"\\StringFileInfo\\041304E4\\FileVer",
                    Failed(ReadError::NotFound)},
        FixtureCase{"NoTranslationList", "notranslation.rec", u"\\VarFileInfo\\Translation",
                    Failed(ReadError::NotFound)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(VersionQueryTest, BinaryValuesReportTheirLengthInBytes) {
    const std::vector<std::byte> several = ReadFixture("several.rec");
    const Expected<VersionValue> translations =
        QueryVersionValue(several, u"\\VarFileInfo\\Translation");
    ASSERT_TRUE(translations);
    EXPECT_FALSE(translations->text);
    EXPECT_EQ(translations->length, 8U);
    const std::vector<std::byte> pairs{std::byte{0x09}, std::byte{0x04}, std::byte{0x00},
                                       std::byte{0x00}, std::byte{0x13}, std::byte{0x04},
                                       std::byte{0xE4}, std::byte{0x04}};
    EXPECT_EQ(std::vector<std::byte>(translations->data.begin(), translations->data.end()), pairs);

    const Expected<VersionValue> fixed = QueryVersionValue(several, u"\\");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->length, 52U);
    ASSERT_EQ(fixed->data.size(), 52U);
    EXPECT_EQ(fixed->data[0], std::byte{0xBD});  // the signature 0xFEEF04BD
    EXPECT_EQ(fixed->data[28], std::byte{0x21}); // dwFileFlags
}

// Damaged records, built node by node.
struct DamageCase {
    const char* name;
    std::function<std::vector<std::byte>()> record;
    std::u16string path;
    Outcome expected;
};

RecordNode& Table(RecordNode& root) {
    return root.children[0].children[0];
}
RecordNode& Entry(RecordNode& root) {
    return Table(root).children[0];
}

std::vector<std::byte> Damaged(const std::function<void(RecordNode&)>& damage) {
    RecordNode root = testing::SmallRecord();
    damage(root);
    return BuildRecord(root);
}

const std::u16string kEntryPath = u"\\StringFileInfo\\040904B0\\FileVersion";

class DamagedRecordTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRecordTest, GivesNoValueOrOnlyWhatTheNodeHolds) {
    const std::vector<std::byte> record = GetParam().record();
    ExpectOutcome(QueryVersionValue(record, GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecordTest,
    ::testing::Values(
        DamageCase{"Intact", [] { return Damaged([](RecordNode&) {}); }, kEntryPath,
                   Found(u"1.0", 4)},
        DamageCase{"EmptyRecord", [] { return std::vector<std::byte>{}; }, u"\\",
                   Failed(ReadError::TooShort)},
        DamageCase{"TruncatedHeader",
                   [] {
                       return std::vector<std::byte>{std::byte{0x06}, std::byte{0}};
                   },
                   u"\\", Failed(ReadError::TooShort)},
        DamageCase{"RootLengthZero", [] { return Damaged([](RecordNode& r) { r.length = 0; }); },
                   u"\\", Failed(ReadError::BadHeader)},
        DamageCase{"RootLengthBelowHeader",
                   [] { return Damaged([](RecordNode& r) { r.length = 5; }); }, u"\\",
                   Failed(ReadError::BadHeader)},
        DamageCase{"RootLengthOnePastTheEnd",
                   [] {
                       std::vector<std::byte> record = Damaged([](RecordNode&) {});
                       testing::PutU16(record, 0, static_cast<std::uint16_t>(record.size() + 1));
                       return record;
                   },
                   u"\\", Failed(ReadError::TooShort)},
        // A node of length 0 would never advance to its sibling.
        DamageCase{"ZeroLengthNodeBeforeTheMatch",
                   [] { return Damaged([](RecordNode& r) { r.children[0].length = 0; }); },
                   kEntryPath, Failed(ReadError::BadHeader)},
        DamageCase{"ChildClaimsItsParentsLength",
                   [] {
                       std::vector<std::byte> record = Damaged([](RecordNode&) {});
                       // StringFileInfo follows the root's header, key and fixed part.
                       testing::PutU16(record, 92, static_cast<std::uint16_t>(record.size()));
                       return record;
                   },
                   kEntryPath, Failed(ReadError::TooShort)},
        DamageCase{"KeyWithoutTerminator",
                   [] {
                       return Damaged([](RecordNode& r) {
                           Entry(r).value.clear();
                           Entry(r).terminateKey = false;
                       });
                   },
                   kEntryPath, Failed(ReadError::TooShort)},
        DamageCase{"BinaryValueLongerThanItsNode",
                   [] {
                       return Damaged(
                           [](RecordNode& r) { r.children[1].children[0].valueLength = 200; });
                   },
                   u"\\VarFileInfo\\Translation", Failed(ReadError::TooShort)},
        DamageCase{"TextLengthCountedInBytes",
                   [] { return Damaged([](RecordNode& r) { Entry(r).valueLength = 8; }); },
                   kEntryPath, Found(u"1.0", 4)},
        DamageCase{"TextLengthBeyondItsNode",
                   [] { return Damaged([](RecordNode& r) { Entry(r).valueLength = 0xFFFF; }); },
                   kEntryPath, Found(u"1.0", 4)},
        DamageCase{"TextWithoutTerminator",
                   [] {
                       return Damaged(
                           [](RecordNode& r) { Entry(r).value = testing::Utf16Le(u"1.0", false); });
                   },
                   kEntryPath, Found(u"1.0", 3)},
        DamageCase{"TextLengthZero",
                   [] { return Damaged([](RecordNode& r) { Entry(r).valueLength = 0; }); },
                   kEntryPath, Found(u"", 0)},
        DamageCase{"JunkAfterTheMatch",
                   [] {
                       return Damaged([](RecordNode& r) {
                           Table(r).tail = {std::byte{0xFF}, std::byte{0xFF}, std::byte{0x01}};
                       });
                   },
                   kEntryPath, Found(u"1.0", 4)},
        DamageCase{
            "JunkInsteadOfTheKey",
            [] {
                return Damaged([](RecordNode& r) {
                    Table(r).tail = {std::byte{0x02}, std::byte{0}, std::byte{0}, std::byte{0}};
                });
            },
            u"\\StringFileInfo\\040904B0\\Comments", Failed(ReadError::BadHeader)}),
    [](const auto& row) { return std::string(row.param.name); });

// Every prefix of a real record, with the root's length cut to match so the
// walk runs into children cut short: each lookup the label makes either
// fails or yields a value inside the prefix.
TEST(VersionQueryTest, EveryTruncationStaysInsideTheBuffer) {
    const std::vector<std::byte> record = ReadFixture("quillmere.rec");
    ASSERT_FALSE(record.empty());
    for (std::size_t size = 0; size < record.size(); ++size) {
        std::vector<std::byte> prefix(record.begin(),
                                      record.begin() + static_cast<std::ptrdiff_t>(size));
        for (const bool rootFits : {false, true}) {
            if (rootFits && size >= 2) {
                testing::PutU16(prefix, 0, static_cast<std::uint16_t>(size));
            }
            for (const std::u16string_view path :
                 {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\041304E4\\Comments"}) {
                const Expected<VersionValue> value = QueryVersionValue(prefix, path);
                if (!rootFits) {
                    EXPECT_FALSE(value) << size; // the root claims more than there is
                } else if (value) {
                    EXPECT_GE(value->data.data(), prefix.data());
                    EXPECT_LE(value->data.data() + value->data.size(),
                              prefix.data() + prefix.size());
                }
            }
        }
    }
}

} // namespace
} // namespace quillmere::platform
