#include "versioninfoprovider.h"

#include "fixturefiles.h"
#include "productfacts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace quillmere::platform {
namespace {

using testing::FixturePath;
using testing::ReadFixture;

// This test's executable carries the program's own record in ".winver",
// embedded by quillmere_embed_version_record.
TEST(SystemVersionInfoTest, ModuleFileNameIsThisExecutable) {
    const std::filesystem::path module = SystemVersionInfo().ModuleFileName();
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(module.is_absolute());
#ifdef _WIN32
    EXPECT_EQ(module.filename(), "versioninfoprovider_test.exe");
#else
    EXPECT_TRUE(std::filesystem::equivalent(module, "/proc/self/exe"));
#endif
}

TEST(SystemVersionInfoTest, ReadsTheRecordEmbeddedInThisExecutable) {
    const VersionInfoProvider& info = SystemVersionInfo();
    const std::filesystem::path module = info.ModuleFileName();
    const std::vector<std::byte> embedded = ReadFixture("quillmere.rec");
    ASSERT_FALSE(embedded.empty());

#ifdef _WIN32
    // The API reserves room of its own behind the record.
    const std::uint32_t size = info.RecordSize(module);
    ASSERT_GE(size, embedded.size());
    std::vector<std::byte> record(size);
    ASSERT_TRUE(info.ReadRecord(module, record));
#else
    ASSERT_EQ(info.RecordSize(module), embedded.size());
    std::vector<std::byte> record(embedded.size());
    ASSERT_TRUE(info.ReadRecord(module, record));
    EXPECT_EQ(record, embedded);
#endif

    const std::optional<VersionValue> version =
        info.QueryValue(record, u"\\StringFileInfo\\041304E4\\FileVersion");
    ASSERT_TRUE(version);
    EXPECT_EQ(TextUpToZero(version->data, version->length), u"" QUILLMERE_FILE_VERSION);
    const std::optional<VersionValue> translation =
        info.QueryValue(record, u"\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    const std::vector<std::byte> dutch1252{std::byte{0x13}, std::byte{0x04}, std::byte{0xE4},
                                           std::byte{0x04}};
    EXPECT_EQ(std::vector<std::byte>(translation->data.begin(), translation->data.end()),
              dutch1252);
}

#ifndef _WIN32
// The reader's contract; the API's own for a short buffer is its own.
TEST(SystemVersionInfoTest, ReadRecordCopiesWhatFitsAndClearsTheRest) {
    const VersionInfoProvider& info = SystemVersionInfo();
    const std::filesystem::path module = info.ModuleFileName();
    const std::vector<std::byte> embedded = ReadFixture("quillmere.rec");

    std::vector<std::byte> small(10, std::byte{0xAA});
    ASSERT_TRUE(info.ReadRecord(module, small));
    EXPECT_TRUE(std::equal(small.begin(), small.end(), embedded.begin()));

    std::vector<std::byte> large(embedded.size() + 8, std::byte{0xAA});
    ASSERT_TRUE(info.ReadRecord(module, large));
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), large.begin()));
    EXPECT_EQ(large.back(), std::byte{0});
}
#endif

class FileWithoutRecordTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FileWithoutRecordTest, HasSizeZeroAndCannotBeRead) {
    const std::filesystem::path file = FixturePath(GetParam());
    std::vector<std::byte> buffer(64);
    EXPECT_EQ(SystemVersionInfo().RecordSize(file), 0U);
    EXPECT_FALSE(SystemVersionInfo().ReadRecord(file, buffer));
}

INSTANTIATE_TEST_SUITE_P(Files, FileWithoutRecordTest,
                         ::testing::Values("no-such-file", "", "quillmere.rec"),
                         [](const auto& row) {
                             const std::string name = row.param;
                             return name.empty()             ? std::string("Directory")
                                    : name == "no-such-file" ? std::string("Missing")
                                                             : std::string("NotAnImage");
                         });

#ifndef _WIN32
// No fixed-size buffer: a copy of a probe program run from a path far longer
// than the classic 255 characters must still get all of it.
TEST(ExecutablePathTest, GivesPathsLongerThanAnyFixedBuffer) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("executablepath_test_" + std::to_string(::getpid()));
    const std::filesystem::path top = folder;
    for (int i = 0; i < 6; ++i) {
        folder /= std::string(120, static_cast<char>('a' + i));
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path probe = folder / "probe";
    std::filesystem::copy_file(QUILLMERE_PROBE, probe,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(probe, std::filesystem::perms::owner_all);

    std::string output;
    {
        const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(probe.c_str(), "r"), ::pclose);
        ASSERT_TRUE(pipe);
        char chunk[256];
        while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe.get())) {
            output.append(chunk, got);
        }
    }
    std::filesystem::remove_all(top);
    EXPECT_GT(probe.native().size(), 700U);
    EXPECT_EQ(output, probe.native());
}
#endif

} // namespace
} // namespace quillmere::platform
