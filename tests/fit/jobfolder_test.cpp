#include "jobfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace quillmere::fit {
namespace {

namespace fs = std::filesystem;

class JobFolderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "jobfolder-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    static void Write(const fs::path& path, std::string_view text) { std::ofstream(path) << text; }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root_;
};

TEST_F(JobFolderTest, RemovesWhatItMadeAndNothingElse) {
    std::string error;
    std::optional<JobFolder> folder = JobFolder::Create(root_ / "out.mp4", error);
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(folder->Path().parent_path(), root_);
    EXPECT_EQ((fs::status(folder->Path()).permissions() & fs::perms::all), fs::perms::owner_all);
    const fs::path prefix = folder->File("pass*");
    Write(prefix.string() + "-0.log", "stats");
    Write(prefix.string() + "-0.log.mbtree", "tree");
    Write(folder->File("try"), "video");
    Write(folder->Path() / "stranger", "not ours");
    EXPECT_EQ(folder->Existing().size(), 4U);
    const fs::path path = folder->Path();
    folder->Remove();
    // The stranger's file stays, and so does the folder that holds it.
    EXPECT_EQ(Read(path / "stranger"), "not ours");
    EXPECT_EQ(std::distance(fs::directory_iterator(path), fs::directory_iterator()), 1);

    std::optional<JobFolder> clean = JobFolder::Create(root_ / "out.mp4", error);
    ASSERT_TRUE(clean);
    Write(clean->File("try"), "video");
    const fs::path cleanPath = clean->Path();
    clean.reset(); // destroying it removes it
    EXPECT_FALSE(fs::exists(cleanPath));
}

TEST_F(JobFolderTest, PublishesOnlyOntoWhatMayBeReplaced) {
    const fs::path source = root_ / "source.mkv";
    Write(source, "the user's film");
    fs::create_hard_link(source, root_ / "hardlink.mkv");
    fs::create_symlink(source, root_ / "symlink.mkv");
    const fs::path target = root_ / "out.mp4";
    Write(target, "an older file");

    std::string error;
    std::optional<JobFolder> folder = JobFolder::Create(target, error);
    ASSERT_TRUE(folder);
    Write(folder->File("best"), "fits");
    EXPECT_FALSE(folder->Publish("best", target, false, source, error));
    EXPECT_NE(error.find("--force"), std::string::npos);
    EXPECT_EQ(Read(target), "an older file");
    for (const char* other : {"source.mkv", "hardlink.mkv", "symlink.mkv"}) {
        EXPECT_FALSE(folder->Publish("best", root_ / other, true, source, error)) << other;
        EXPECT_NE(error.find("source file itself"), std::string::npos);
    }
    EXPECT_EQ(Read(source), "the user's film");
    EXPECT_TRUE(folder->Publish("best", target, true, source, error)) << error;
    EXPECT_EQ(Read(target), "fits");

    std::optional<JobFolder> second = JobFolder::Create(target, error);
    Write(second->File("best"), "new");
    EXPECT_TRUE(second->Publish("best", root_ / "fresh.mp4", false, source, error)) << error;
    EXPECT_EQ(Read(root_ / "fresh.mp4"), "new");
}

TEST_F(JobFolderTest, AFolderThatCannotBeMadeIsAnError) {
    std::string error;
    EXPECT_FALSE(JobFolder::Create(root_ / "missing" / "out.mp4", error));
    EXPECT_NE(error.find("cannot make a work folder"), std::string::npos);
}

} // namespace
} // namespace quillmere::fit
