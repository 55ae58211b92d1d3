// Each shipped disc target, as one file of exactly its size, makes an image
// that fits its medium: genisoimage -print-size counts the sectors of the
// image it would write (file system and default padding included) without
// reading the file, so a sparse file of 50 GB costs nothing.

#include "childprocess.h"
#include "targetpresets.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillmere::budget {
namespace {

namespace fs = std::filesystem;

struct Medium {
    std::string_view name;
    std::int64_t sectors; // of 2048 bytes, writable on a blank disc
    std::string_view source;
};

// The 74-minute CD is taken at its nominal count; for 80 minutes the drives'
// reports are lower than nominal, and the lowest seen is kept.
constexpr Medium kMedia[] = {
    {"CD-R 74 min", 333000, "74 min x 60 s x 75 sectors a second (ECMA-130), as sold"},
    {"CD-R 80 min", 359845,
     "the smallest ATIP lead-out that 80-minute discs report (wodim -atip: 359,845 to 359,849; "
     "nominally 360,000)"},
    {"DVD+R", 2295104, "what drives report for a blank disc (dvd+rw-mediainfo \"overall\")"},
    {"DVD-R", 2298496, "what drives report for a blank disc (wodim \"Blocks total\")"},
    {"DVD+R DL", 4173824, "what drives report for a blank disc (wodim \"Blocks total\")"},
    {"DVD-R DL", 4171712, "commonly quoted, 8,543,666,176 bytes"},
    {"BD-R", 12219392, "commonly quoted, without a spare area: 25,025,314,816 bytes"},
    {"BD-R DL", 24438784, "commonly quoted, without a spare area: 50,050,629,632 bytes"},
};

// ISO 9660 records a file's length in 32 bits, and genisoimage 1.1.11 takes
// at most 4 GiB - 2 bytes; a larger file needs UDF.
constexpr std::int64_t kLargestIso9660File = (std::int64_t{1} << 32) - 2;

// A folder of the test's own under the temporary directory, removed with it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "quillmere-disc-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    [[nodiscard]] const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

struct PrintSizeRun {
    std::optional<std::int64_t> sectors;
    std::string failure; // what went wrong, when there are no sectors
};

// genisoimage's count of 2048-byte sectors for an image of `root`.
PrintSizeRun PrintSize(const fs::path& root, const std::vector<std::string>& options) {
    std::vector<std::string> argv{"genisoimage", "-quiet"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-print-size", root.string()});
    const platform::ChildRun run = platform::RunToEnd(argv);
    if (!run.started) {
        return {std::nullopt, run.startError + " (scripts/setup test installs genisoimage)"};
    }
    if (!run.exit.Succeeded()) {
        return {std::nullopt, "genisoimage failed: " + run.err};
    }
    char* end = nullptr;
    const long long sectors = std::strtoll(run.out.c_str(), &end, 10);
    if (end == run.out.c_str() || (*end != '\n' && *end != '\0')) {
        return {std::nullopt, "genisoimage answered \"" + run.out + "\", no sector count"};
    }
    return {sectors, {}};
}

struct DiscCase {
    TargetPreset preset;
    bool jolietAndRockRidge; // the long names most burners add
};

void PrintTo(const DiscCase& row, std::ostream* out) {
    *out << row.preset.name << (row.jolietAndRockRidge ? " with Joliet and Rock Ridge" : "");
}

class DiscImageTest : public testing::TestWithParam<DiscCase> {};

TEST_P(DiscImageTest, OneFileOfTheTargetsSizeFitsItsMedium) {
    const TargetPreset& preset = GetParam().preset;
    const Medium* medium = nullptr;
    for (const Medium& known : kMedia) {
        medium = known.name == preset.medium ? &known : medium;
    }
    ASSERT_NE(medium, nullptr) << "no sector count for the medium \"" << preset.medium << "\"";
    EXPECT_EQ(preset.filesystem == kUdf, preset.bytes > kLargestIso9660File)
        << "ISO 9660 where it holds the file, UDF only above";

    const ScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const fs::path root = scratch.Path() / "disc";
    fs::create_directory(root);
    std::ofstream(root / "movie.mkv").close();
    fs::resize_file(root / "movie.mkv", static_cast<std::uintmax_t>(preset.bytes));

    std::vector<std::string> options;
    if (GetParam().jolietAndRockRidge) {
        options = {"-J", "-R"};
    }
    if (preset.filesystem == kUdf) {
        options.insert(options.end(), {"-udf", "-allow-limited-size"});
    }
    const PrintSizeRun run = PrintSize(root, options);
    ASSERT_TRUE(run.sectors) << run.failure;
    EXPECT_LE(*run.sectors, medium->sectors)
        << preset.bytes << " bytes as " << preset.filesystem << " on a " << medium->name << " ("
        << medium->source << ")";
}

// Every shipped entry that names a file system, plain and with long names.
std::vector<DiscCase> DiscCases() {
    std::vector<DiscCase> cases;
    for (const TargetPreset& preset : LoadTargetPresets(QUILLMERE_SOURCE_TARGETS).presets) {
        if (!preset.filesystem.empty()) {
            cases.push_back({preset, false});
            cases.push_back({preset, true});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shipped, DiscImageTest, testing::ValuesIn(DiscCases()),
                         [](const testing::TestParamInfo<DiscCase>& row) {
                             std::string name = row.param.preset.name;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name +
                                    (row.param.jolietAndRockRidge ? "_JolietRockRidge" : "_Plain");
                         });

} // namespace
} // namespace quillmere::budget
