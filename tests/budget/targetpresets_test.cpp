// The named targets: the shipped file, the checks on every field, and the
// user's own copy taking the place of the installed one.

#include "targetpresets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace quillmere::budget {
namespace {

// Parses the targets file named by the QUILLMERE_SOURCE_TARGETS macro; each call returns its own
// list, so every test reads the file afresh.
TargetPresetList Shipped() {
    return LoadTargetPresets(QUILLMERE_SOURCE_TARGETS);
}

// Each listed name must be present with all four fields equal. The two CD targets count binary
// mebibytes (650 × 1024 × 1024 = 681574400 bytes) and the others decimal units. Only disc targets
// carry a file system and medium; the rest leave both empty. Targets not listed here are not
// checked by this test.
TEST(TargetPresetsTest, ShippedFileHoldsTheCoveredTargets) {
    const TargetPresetList list = Shipped();
    // An empty error is how the loader reports success; a failed parse leaves nothing to look up
    // below.
    ASSERT_EQ(list.error, "");
    const struct {
        const char* name;
        std::int64_t bytes;
        const char* unit;
        std::string_view filesystem;
        const char* medium;
    } expected[] = {
        {"cd-650", 650LL * 1024 * 1024, "MiB", kIso9660, "CD-R 74 min"},
        {"cd-700", 700LL * 1024 * 1024, "MiB", kIso9660, "CD-R 80 min"},
        {"dvd-5", 4699000000, "MB", kUdf, "DVD+R"},
        {"dvd-9", 8500000000, "GB", kUdf, "DVD-R DL"},
        {"bd-25", 25000000000, "GB", kUdf, "BD-R"},
        {"bd-50", 50000000000, "GB", kUdf, "BD-R DL"},
        {"discord", 20000000, "MB", "", ""},
        {"discord-nitro-basic", 50000000, "MB", "", ""},
    };
    for (const auto& row : expected) {
        const TargetPreset* preset = FindTargetPreset(list, row.name);
        // ASSERT rather than EXPECT, so a missing name ends the test before preset is
        // dereferenced; the row name in the message tells which target failed.
        ASSERT_NE(preset, nullptr) << row.name;
        EXPECT_EQ(preset->bytes, row.bytes) << row.name;
        EXPECT_EQ(preset->unit, row.unit) << row.name;
        EXPECT_EQ(preset->filesystem, row.filesystem) << row.name;
        EXPECT_EQ(preset->medium, row.medium) << row.name;
    }
}

// Every shipped target says which codecs its players show, and H.264,
// which everything plays, is always among them.
TEST(TargetPresetsTest, ShippedTargetsSayWhatTheirPlayersShow) {
    const TargetPresetList list = Shipped();
    ASSERT_EQ(list.error, "");
    for (const TargetPreset& preset : list.presets) {
        // Names the preset in every failure raised inside this loop pass.
        SCOPED_TRACE(preset.name);
        EXPECT_FALSE(preset.playedCodecs.empty());
        EXPECT_FALSE(preset.playedSource.empty());
        EXPECT_EQ(preset.playedChecked, "2026-12-17");
        EXPECT_TRUE(PlayersShow(preset, VideoCodec::H264));
    }
    // This preset lists AV1 but not HEVC, which shows that PlayersShow answers from the list
    // rather than saying yes to every codec.
    const TargetPreset* discord = FindTargetPreset(list, "discord");
    ASSERT_NE(discord, nullptr);
    EXPECT_TRUE(PlayersShow(*discord, VideoCodec::Av1));
    EXPECT_FALSE(PlayersShow(*discord, VideoCodec::Hevc));
    // A target of the user's own that says nothing offers every codec.
    const TargetPresetList own = ParseTargetPresets(
        R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28"}]})");
    ASSERT_EQ(own.error, "");
    // The entry above has no "players" object, so any codec passes, HEVC included.
    EXPECT_TRUE(PlayersShow(own.presets.front(), VideoCodec::Hevc));
}

// Base64 of n bytes: 4 characters per 3 bytes begun, and CRLF after every 76.
std::int64_t EncodedSize(std::int64_t n) {
    const std::int64_t characters = 4 * ((n + 2) / 3);
    return characters + 2 * ((characters + 75) / 76);
}

TEST(TargetPresetsTest, MailPresetIsTheLargestFileWhoseEncodingFits) {
    const TargetPresetList list = Shipped();
    const TargetPreset* gmail = FindTargetPreset(list, "gmail");
    ASSERT_NE(gmail, nullptr);
    const std::int64_t room = 25000000 - 814; // the message limit less its headers
    // EncodedSize never falls as n grows, so fitting at bytes but not at bytes + 1 pins bytes as
    // the single largest size that fits.
    EXPECT_LE(EncodedSize(gmail->bytes), room);
    EXPECT_GT(EncodedSize(gmail->bytes + 1), room);
}

// One refused file: name labels the test instance, text is parsed as a whole file, and error is
// the exact message expected.
struct BadFileRow {
    const char* name;
    const char* text;
    const char* error;
};

// The fields a valid entry needs after its name, as an object fragment without braces, ready to be
// spliced after a "name" member.
constexpr const char* kGood = R"("bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28")";

// Each row breaks one rule. The name is checked before bytes and bytes before unit, since rows
// holding only those fields report them, and only the first fault is named. Once a valid name is
// read, the message quotes it after the entry number, which counts from 1. The date check knows
// month lengths. A codec given as a number is echoed without quotes. File system names must match
// exactly, case and space included.
const BadFileRow kBadFiles[] = {
    {"NotJson", "{", "not valid JSON"},
    {"NoList", R"({"targets": 3})", "expected an object with a \"targets\" list"},
    {"EntryNotObject", R"({"targets": [1]})", "entry 1 is not an object"},
    {"NameMissing", R"({"targets": [{"bytes": 1}]})", "entry 1: \"name\" is missing"},
    {"NameWithCapitals", R"({"targets": [{"name": "Dvd"}]})",
     "entry 1: the name \"Dvd\" may hold only a-z, 0-9 and \"-\" (at most 64 characters)"},
    {"BytesAsText", R"({"targets": [{"name": "a", "bytes": "1"}]})",
     "entry 1 (\"a\"): \"bytes\" must be a whole number"},
    {"BytesFractional", R"({"targets": [{"name": "a", "bytes": 1.5}]})",
     "entry 1 (\"a\"): \"bytes\" must be a whole number"},
    {"BytesZero", R"({"targets": [{"name": "a", "bytes": 0}]})",
     "entry 1 (\"a\"): \"bytes\" must be from 1 to 2^62"},
    {"BytesHuge", R"({"targets": [{"name": "a", "bytes": 18446744073709551615}]})",
     "entry 1 (\"a\"): \"bytes\" must be from 1 to 2^62"},
    {"UnknownUnit",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "KB", "source": "s", "checked": "2026-01-01"}]})",
     "entry 1 (\"a\"): the unit \"KB\" is none of B, kB, MB, GB, KiB, MiB, GiB"},
    {"SourceEmpty",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "", "checked": "2026-01-01"}]})",
     "entry 1 (\"a\"): \"source\" is empty"},
    {"NoLeapDay",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-29"}]})",
     "entry 1 (\"a\"): \"checked\" must be a date written YYYY-MM-DD"},
    {"NoteNotText",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "note": 1}]})",
     "entry 1 (\"a\"): \"note\" must be a text"},
    {"FileSystemMisspelt",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "filesystem": "iso9660", "medium": "CD-R 74 min"}]})",
     "entry 1 (\"a\"): the file system \"iso9660\" is neither ISO 9660 nor UDF"},
    {"FileSystemWithoutMedium",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "filesystem": "UDF"}]})",
     "entry 1 (\"a\"): \"filesystem\" and \"medium\" go together: give both or neither"},
    {"MediumWithoutFileSystem",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "medium": "DVD+R"}]})",
     "entry 1 (\"a\"): \"filesystem\" and \"medium\" go together: give both or neither"},
    {"PlayersNotObject",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "players": ["h264"]}]})",
     "entry 1 (\"a\"): \"players\" must be an object"},
    {"PlayersWithoutCodecs",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "players": {"codecs": [], "source": "s", "checked": "2026-02-28"}}]})",
     "entry 1 (\"a\"): \"players\" needs \"codecs\", a list of one or more codecs"},
    {"PlayersCodecUnknown",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "players": {"codecs": ["h264", "H265"], "source": "s", "checked": "2026-02-28"}}]})",
     "entry 1 (\"a\"): \"players\": \"H265\" is none of h264, hevc, av1, vp9"},
    {"PlayersCodecNotText",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "players": {"codecs": [264], "source": "s", "checked": "2026-02-28"}}]})",
     "entry 1 (\"a\"): \"players\": 264 is none of h264, hevc, av1, vp9"},
    {"PlayersCodecTwice",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "players": {"codecs": ["vp9", "vp9"], "source": "s", "checked": "2026-02-28"}}]})",
     "entry 1 (\"a\"): \"players\": \"vp9\" is named twice"},
    {"PlayersWithoutSource",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "players": {"codecs": ["h264"], "checked": "2026-02-28"}}]})",
     "entry 1 (\"a\"): \"players\": \"source\" is missing"},
    {"PlayersUndated",
     R"({"targets": [{"name": "a", "bytes": 1, "unit": "B", "source": "s", "checked": "2026-02-28", "players": {"codecs": ["h264"], "source": "s", "checked": "December"}}]})",
     "entry 1 (\"a\"): \"players\": \"checked\" must be a date written YYYY-MM-DD"},
};

class BadPresetFileTest : public testing::TestWithParam<BadFileRow> {};

TEST_P(BadPresetFileTest, NamesTheFault) {
    const TargetPresetList list = ParseTargetPresets(GetParam().text);
    EXPECT_EQ(list.error, GetParam().error);
    // A refused file yields no presets at all, not even the entries parsed before the fault.
    EXPECT_TRUE(list.presets.empty());
}

// Each instance is named after its row, so row names must stay unique and made of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Table, BadPresetFileTest, testing::ValuesIn(kBadFiles),
                         [](const auto& row) { return std::string(row.param.name); });

// Both entries are valid on their own. The clash is reported against the second, numbered 2,
// without the parenthesised name that other messages add.
TEST(TargetPresetsTest, SameNameTwiceIsRefused) {
    const std::string entry = std::string(R"({"name": "a", )") + kGood + "}";
    const TargetPresetList list =
        ParseTargetPresets(R"({"targets": [)" + entry + "," + entry + "]}");
    EXPECT_EQ(list.error, "entry 2: the name \"a\" is used twice");
}

// Gives each test a directory of its own under the temp directory, named from gtest's random seed
// and the test's name. XDG_CONFIG_HOME is pointed at it, with a quillmere subdirectory ready. HOME
// is saved because a test may repoint it.
class ConfigHomeTest : public testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("quillmere-presets-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home_ / "quillmere");
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
        // getenv returns null when HOME is unset; that case is kept as empty text.
        const char* home = std::getenv("HOME");
        oldHome_ = home != nullptr ? home : "";
    }
    // Undoes SetUp: XDG_CONFIG_HOME is removed, HOME gets the saved text back, and the directory
    // goes with everything written into it.
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("HOME", oldHome_.c_str(), 1);
        std::filesystem::remove_all(home_);
    }
    std::filesystem::path home_;
    std::string oldHome_;
};

// With no file under the config home, the installed path passed in comes back unchanged. Once
// quillmere/targets.json exists there, that path is returned instead.
TEST_F(ConfigHomeTest, UsersCopyTakesThePlaceOfTheInstalledFile) {
    EXPECT_EQ(TargetPresetsPath("/usr/share/quillmere/targets.json"),
              "/usr/share/quillmere/targets.json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // TargetPresetsPath looks for it.
    std::ofstream(home_ / "quillmere" / "targets.json") << R"({"targets": []})";
    EXPECT_EQ(TargetPresetsPath("/usr/share/quillmere/targets.json"),
              home_ / "quillmere" / "targets.json");
}

// A config home that is not absolute is passed over and $HOME/.config is searched instead. The
// user file is made there so that this fallback is what the check sees.
TEST_F(ConfigHomeTest, RelativeConfigHomeIsIgnored) {
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", home_.c_str(), 1);
    std::filesystem::create_directories(home_ / ".config" / "quillmere");
    std::ofstream(home_ / ".config" / "quillmere" / "targets.json") << R"({"targets": []})";
    EXPECT_EQ(TargetPresetsPath("/x"), home_ / ".config" / "quillmere" / "targets.json");
}

// A file that cannot be opened gives the error "cannot read " followed by the path as given.
TEST(TargetPresetsTest, UnreadableFileIsAnError) {
    EXPECT_EQ(LoadTargetPresets("/nonexistent/targets.json").error,
              "cannot read /nonexistent/targets.json");
}

} // namespace
} // namespace quillmere::budget
