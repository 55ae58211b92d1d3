#include "jobfolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    int errorNumber_ = 0;
};

TEST_F(JobFolderTest, RemovesWhatItMadeAndNothingElse) {
    std::string error;
    std::optional<JobFolder> folder = JobFolder::Create(root_ / "out.mp4", error, errorNumber_);
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(folder->Path().parent_path(), root_);
    EXPECT_EQ((fs::status(folder->Path()).permissions() & fs::perms::all), fs::perms::owner_all);
    const fs::path prefix = folder->File("pass*");
    Write(prefix.string() + "-0.log", "stats");
    Write(prefix.string() + "-0.log.mbtree", "tree");
    Write(folder->File("try"), "video");
    Write(folder->Path() / "stranger", "not ours");
    EXPECT_EQ(folder->Existing().size(), 5U); // with its lock
    const fs::path path = folder->Path();
    folder->Remove();
    // The stranger's file stays, and so does the folder that holds it.
    EXPECT_EQ(Read(path / "stranger"), "not ours");
    EXPECT_EQ(std::distance(fs::directory_iterator(path), fs::directory_iterator()), 1);

    std::optional<JobFolder> clean = JobFolder::Create(root_ / "out.mp4", error, errorNumber_);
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
    std::optional<JobFolder> folder = JobFolder::Create(target, error, errorNumber_);
    ASSERT_TRUE(folder);
    Write(folder->File("best"), "fits");
    EXPECT_FALSE(folder->Publish("best", target, false, source, error));
    EXPECT_EQ(error, target.string() + " exists");
    EXPECT_EQ(Read(target), "an older file");
    for (const char* other : {"source.mkv", "hardlink.mkv", "symlink.mkv"}) {
        EXPECT_FALSE(folder->Publish("best", root_ / other, true, source, error)) << other;
        EXPECT_NE(error.find("source file itself"), std::string::npos);
    }
    EXPECT_EQ(Read(source), "the user's film");
    EXPECT_TRUE(folder->Publish("best", target, true, source, error)) << error;
    EXPECT_EQ(Read(target), "fits");

    std::optional<JobFolder> second = JobFolder::Create(target, error, errorNumber_);
    Write(second->File("best"), "new");
    EXPECT_TRUE(second->Publish("best", root_ / "fresh.mp4", false, source, error)) << error;
    EXPECT_EQ(Read(root_ / "fresh.mp4"), "new");
}

TEST_F(JobFolderTest, AFolderThatCannotBeMadeIsAnError) {
    std::string error;
    EXPECT_FALSE(JobFolder::Create(root_ / "missing" / "out.mp4", error, errorNumber_));
    EXPECT_NE(error.find("cannot make a work folder"), std::string::npos);
    EXPECT_EQ(errorNumber_, ENOENT);
}

TEST_F(JobFolderTest, NothingButARegularFileIsReplaced) {
    const fs::path source = root_ / "source.mkv";
    Write(source, "the user's film");
    fs::create_directory(root_ / "folder.mp4");
    fs::create_symlink(root_ / "nowhere", root_ / "dangling.mp4");
    ASSERT_EQ(::mkfifo((root_ / "fifo.mp4").c_str(), 0600), 0);
    std::string error;
    std::optional<JobFolder> folder = JobFolder::Create(root_ / "out.mp4", error, errorNumber_);
    ASSERT_TRUE(folder);
    Write(folder->File("best"), "fits");
    for (const char* other : {"folder.mp4", "dangling.mp4", "fifo.mp4"}) {
        EXPECT_FALSE(folder->Publish("best", root_ / other, true, source, error)) << other;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_directory(root_ / "folder.mp4"));
    EXPECT_TRUE(fs::is_symlink(root_ / "dangling.mp4"));
}

TEST_F(JobFolderTest, AKilledJobsFolderIsClearedByTheNextAndALivingOneIsNot) {
    const fs::path target = root_ / "out.mp4";
    // A job killed with SIGKILL: its folder and files stay, its lock goes with it.
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        std::string error;
        int number = 0;
        std::optional<JobFolder> folder = JobFolder::Create(target, error, number);
        if (folder) {
            Write(folder->File("try"), "half a video");
            Write(folder->File("pass*").string() + "-0.log", "stats");
        }
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string error;
    std::optional<JobFolder> living = JobFolder::Create(target, error, errorNumber_);
    ASSERT_TRUE(living);
    // Another output's folder, and one with a stranger's file in it.
    std::optional<JobFolder> otherOutput =
        JobFolder::Create(root_ / "other.mp4", error, errorNumber_);
    std::optional<JobFolder> withStranger = JobFolder::Create(target, error, errorNumber_);
    const fs::path strangerFolder = withStranger->Path();
    Write(strangerFolder / "notes.txt", "not ours");
    withStranger->Remove(); // the folder stays, for the stranger's file
    ASSERT_TRUE(fs::exists(strangerFolder));

    const std::vector<fs::path> removed =
        JobFolder::RemoveDeadFolders(target, {"audio", "pass*", "try", "best"});
    ASSERT_EQ(removed.size(), 1U);
    EXPECT_NE(removed.front(), living->Path());
    EXPECT_TRUE(fs::exists(living->Path()));
    EXPECT_TRUE(fs::exists(otherOutput->Path()));
    EXPECT_EQ(Read(strangerFolder / "notes.txt"), "not ours");
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::set<std::string>{living->Path().filename().string(),
                                           otherOutput->Path().filename().string(),
                                           strangerFolder.filename().string()}));
}

TEST_F(JobFolderTest, TheFolderNameKeepsWithinTheLongestFileName) {
    const std::string longest(255 - 4, 'a');
    EXPECT_LE(JobFolder::FolderPrefix(root_ / (longest + ".mp4")).size() + 6, 255U);
    // Cut on a character's first byte: "ü" is two bytes.
    std::string umlauts;
    while (umlauts.size() < 250) {
        umlauts += "ü";
    }
    const std::string prefix = JobFolder::FolderPrefix(root_ / (umlauts + ".mp4"));
    EXPECT_LE(prefix.size() + 6, 255U);
    EXPECT_EQ(prefix.substr(prefix.size() - 5), ".fit-");
    const std::string kept = prefix.substr(1, prefix.size() - 6);
    EXPECT_EQ(kept.size() % 2, 0U) << "a character was cut in half";
    std::string error;
    std::optional<JobFolder> folder =
        JobFolder::Create(root_ / (umlauts + ".mp4"), error, errorNumber_);
    EXPECT_TRUE(folder) << error;
}

} // namespace
} // namespace quillmere::fit
