// Real files read with the real ffprobe: tiny clips made by ffmpeg in a
// folder of the test's own, the facts of each, and every way a file can be
// unfit, as a user meets it.

#include "sourceprobe.h"

#include "childprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sys/stat.h>
#include <vector>

namespace quillmere::fit {
namespace {

namespace fs = std::filesystem;
using budget::Rational;

// The clips, made once for every test of the run and removed at its end.
class ClipFolder {
public:
    ClipFolder() {
        std::string pattern = (fs::temp_directory_path() / "quillmere-probe-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a folder for the clips";
            return;
        }
        folder_ = pattern;
        if (!platform::FindProgram("ffmpeg")) {
            ADD_FAILURE() << "ffmpeg is missing: scripts/setup test";
            return;
        }
        const std::vector<std::string> video = {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25"};
        const std::vector<std::string> x264 = {"-c:v", "libx264", "-preset", "ultrafast"};
        const std::vector<std::string> sine = {"-f", "lavfi", "-i", "sine=sample_rate=48000"};
        Make("aac.mp4", {video,
                         {"-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "2"},
                         x264,
                         {"-c:a", "aac", "-b:a", "64k"}});
        Make("opus-aac.mkv",
             {video,
              sine,
              {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100"},
              {"-t", "2", "-map", "0", "-map", "1", "-map", "2"},
              x264,
              {"-c:a:0", "libopus", "-b:a:0", "48k", "-c:a:1", "aac", "-b:a:1", "96k",
               "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=nld"}});
        Make("opus.webm", {video,
                           sine,
                           {"-t", "2", "-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus",
                            "-b:a", "32k"}});
        // 30 frames a second for 2 s, then 10: 80 frames in 4 s.
        Make("vfr.mkv", {{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30", "-t", "4", "-vf",
                          "select='if(lt(t,2),1,not(mod(n,3)))'", "-fps_mode", "vfr"},
                         x264});
        Make("tone.wav", {{"-f", "lavfi", "-i", "sine", "-t", "2"}});
        Make("picture.png", {{"-f", "lavfi", "-i", "testsrc2=size=32x32", "-frames:v", "1"}});
        Make("cover.mp3",
             {{"-i", Path("tone.wav"), "-i", Path("picture.png"), "-map", "0", "-map", "1", "-c:a",
               "libmp3lame", "-b:a", "64k", "-c:v", "png", "-disposition:v", "attached_pic"}});
        // 4 s clips to cut in half: the index first (read, but cut short), the
        // index last (unreadable), Matroska.
        const std::vector<std::string> fourSeconds = {"-f", "lavfi", "-i", "sine", "-t", "4"};
        Make("whole-faststart.mp4", {video, fourSeconds, x264, {"-movflags", "+faststart"}});
        Make("whole.mp4", {video, fourSeconds, x264});
        Make("whole.mkv", {video, fourSeconds, x264, {"-c:a", "libopus"}});
        CutInHalf("whole-faststart.mp4", "cut-faststart.mp4");
        CutInHalf("whole.mp4", "cut.mp4");
        CutInHalf("whole.mkv", "cut.mkv");

        // MP4 and QuickTime files whose index is read: B-frames with an edit
        // list, a variable rate, several audio tracks.
        Make("bframes.mp4", {video,
                             {"-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "3"},
                             {"-c:v", "libx264", "-preset", "fast", "-c:a", "aac"}});
        Make("vfr.mp4", {{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30", "-t", "4", "-vf",
                          "select='if(lt(t,2),1,not(mod(n,3)))'", "-fps_mode", "vfr"},
                         x264});
        Make("two-tracks.mov", {video,
                                sine,
                                {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100"},
                                {"-t", "2", "-map", "0", "-map", "1", "-map", "2"},
                                x264,
                                {"-c:a", "aac", "-b:a:0", "64k", "-b:a:1", "128k"}});
        std::ofstream(folder_ / "notes.txt") << "Not a film at all.\n";
        std::ofstream(folder_ / "empty.mp4").flush();
        fs::create_directory(folder_ / "folder.mkv");
        // Names ffprobe would read as an option or a protocol.
        fs::copy_file(folder_ / "aac.mp4", folder_ / "-v");
        fs::copy_file(folder_ / "aac.mp4", folder_ / "concat:aac.mp4");
    }
    ~ClipFolder() {
        std::error_code ignored;
        if (!folder_.empty()) {
            fs::remove_all(folder_, ignored);
        }
    }
    ClipFolder(const ClipFolder&) = delete;
    ClipFolder& operator=(const ClipFolder&) = delete;

    [[nodiscard]] std::string Path(const std::string& name) const {
        return (folder_ / name).string();
    }

private:
    void Make(const std::string& name, const std::vector<std::vector<std::string>>& parts) const {
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
        for (const std::vector<std::string>& part : parts) {
            argv.insert(argv.end(), part.begin(), part.end());
        }
        argv.push_back(Path(name));
        const platform::ChildRun run = platform::RunToEnd(argv);
        EXPECT_TRUE(run.started && run.exit.Succeeded()) << name << ": " << run.err;
    }

    void CutInHalf(const std::string& whole, const std::string& cut) const {
        std::ifstream in(Path(whole), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(Path(cut), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }

    fs::path folder_;
};

const ClipFolder& Clips() {
    static const ClipFolder clips;
    return clips;
}

std::string Path(const std::string& name) {
    return Clips().Path(name);
}

SourceMedia Probed(const std::string& name) {
    const ProbeResult result = ProbeSource(Path(name));
    if (!result.HasValue()) {
        ADD_FAILURE() << result.Error().message;
        return {};
    }
    return *result;
}

// What every read file must add up to.
void ExpectConsistent(const SourceMedia& media) {
    std::int64_t bytes = media.video.bytes;
    for (const AudioStreamFacts& audio : media.audio) {
        EXPECT_GT(audio.packets, 0);
        EXPECT_EQ(audio.bitsPerSecond, Rational(audio.bytes * 8) / audio.durationSeconds);
        bytes += audio.bytes;
    }
    EXPECT_GT(media.video.bytes, 0);
    EXPECT_LT(bytes, media.fileBytes);
    EXPECT_EQ(static_cast<std::uintmax_t>(media.fileBytes), fs::file_size(media.path));
}

// Within 25 % of a nominal encoder rate.
void ExpectNear(const Rational& bitsPerSecond, std::int64_t nominal) {
    EXPECT_GT(bitsPerSecond, Rational(nominal * 3, 4));
    EXPECT_LT(bitsPerSecond, Rational(nominal * 5, 4));
}

TEST(SourceProbeTest, Mp4WithAac) {
    const SourceMedia media = Probed("aac.mp4");
    EXPECT_EQ(media.formatName, "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(media.durationSeconds, Rational(2));
    EXPECT_EQ(media.video.codec, "h264");
    EXPECT_EQ(media.video.width, 64);
    EXPECT_EQ(media.video.height, 48);
    EXPECT_EQ(media.video.averageFrameRate, Rational(25));
    EXPECT_EQ(media.video.frames, 50);
    EXPECT_EQ(media.video.durationSeconds, Rational(2));
    EXPECT_FALSE(media.video.variableFrameRate);
    ASSERT_EQ(media.audio.size(), 1U);
    EXPECT_EQ(media.audio[0].codec, "aac");
    EXPECT_EQ(media.audio[0].sampleRate, 44100);
    EXPECT_TRUE(media.audio[0].statedBitsPerSecond);
    ExpectNear(media.audio[0].bitsPerSecond, 64000);
    ExpectConsistent(media);
}

TEST(SourceProbeTest, MatroskaWithOpusAndAacMeasuresTheRatesItDoesNotState) {
    const SourceMedia media = Probed("opus-aac.mkv");
    ASSERT_EQ(media.audio.size(), 2U);
    EXPECT_EQ(media.audio[0].codec, "opus");
    EXPECT_EQ(media.audio[0].language, "eng");
    EXPECT_FALSE(media.audio[0].statedBitsPerSecond);
    ExpectNear(media.audio[0].bitsPerSecond, 48000);
    EXPECT_EQ(media.audio[1].codec, "aac");
    EXPECT_EQ(media.audio[1].audioIndex, 1);
    EXPECT_EQ(media.audio[1].language, "nld");
    EXPECT_FALSE(media.audio[1].statedBitsPerSecond);
    ExpectNear(media.audio[1].bitsPerSecond, 96000);
    ExpectConsistent(media);
}

TEST(SourceProbeTest, WebmWithOpus) {
    const SourceMedia media = Probed("opus.webm");
    EXPECT_EQ(media.video.codec, "vp8");
    EXPECT_EQ(media.video.frames, 50);
    ASSERT_EQ(media.audio.size(), 1U);
    EXPECT_FALSE(media.audio[0].statedBitsPerSecond);
    ExpectNear(media.audio[0].bitsPerSecond, 32000);
    ExpectConsistent(media);
}

TEST(SourceProbeTest, VariableFrameRateMatroska) {
    const SourceMedia media = Probed("vfr.mkv");
    EXPECT_TRUE(media.video.variableFrameRate);
    EXPECT_EQ(media.video.frames, 80);
    EXPECT_EQ(media.video.averageFrameRate, Rational(30));
    EXPECT_TRUE(media.audio.empty());
}

TEST(SourceProbeTest, NamesThatLookLikeOptionsOrProtocolsAreFiles) {
    for (const char* name : {"-v", "concat:aac.mp4"}) {
        const SourceMedia media = Probed(name);
        EXPECT_EQ(media.video.frames, 50) << name;
    }
}

struct UnfitRow {
    const char* name;
    const char* file;
    ProbeFailure failure;
    const char* says; // a part of the message, beside the file's name
};

std::ostream& operator<<(std::ostream& out, const UnfitRow& row) {
    return out << row.name;
}
std::string UnfitName(const testing::TestParamInfo<UnfitRow>& info) {
    return info.param.name;
}

class UnfitFileTest : public testing::TestWithParam<UnfitRow> {};
TEST_P(UnfitFileTest, SaysWhatIsWrongWithTheFile) {
    const ProbeResult result = ProbeSource(Path(GetParam().file));
    ASSERT_FALSE(result.HasValue());
    EXPECT_EQ(result.Error().failure, GetParam().failure);
    EXPECT_NE(result.Error().message.find("\"" + Path(GetParam().file) + "\""), std::string::npos)
        << result.Error().message;
    EXPECT_NE(result.Error().message.find(GetParam().says), std::string::npos)
        << result.Error().message;
}
const UnfitRow kUnfit[] = {
    {"Wav", "tone.wav", ProbeFailure::NotVideo, "holds only sound, no video"},
    {"Png", "picture.png", ProbeFailure::NotVideo, "is a picture, not a video"},
    {"Mp3WithCover", "cover.mp3", ProbeFailure::NoVideoStream, "its only picture is an attached"},
    {"Text", "notes.txt", ProbeFailure::Unreadable, "Invalid data found"},
    {"Empty", "empty.mp4", ProbeFailure::Unreadable, "the file is empty"},
    {"Missing", "missing.mp4", ProbeFailure::Unreadable, "there is no such file"},
    {"Folder", "folder.mkv", ProbeFailure::Unreadable, "it is a folder, not a file"},
    {"CutMp4WithIndexFirst", "cut-faststart.mp4", ProbeFailure::Truncated, "is cut short"},
    {"CutMp4WithIndexLast", "cut.mp4", ProbeFailure::Unreadable, "(moov atom not found)"},
    {"CutMatroska", "cut.mkv", ProbeFailure::Truncated, "is cut short"},
};
INSTANTIATE_TEST_SUITE_P(Files, UnfitFileTest, testing::ValuesIn(kUnfit), UnfitName);

TEST(SourceProbeTest, ProberMissingNamesTheDebianPackage) {
    for (const char* ffprobe : {"/nonexistent/ffprobe", "quillmere-no-such-ffprobe"}) {
        const ProbeResult result = ProbeSource(Path("aac.mp4"), ffprobe);
        ASSERT_FALSE(result.HasValue());
        EXPECT_EQ(result.Error().failure, ProbeFailure::ProberMissing);
        EXPECT_EQ(result.Error().message, "cannot read \"" + Path("aac.mp4") + "\": " + ffprobe +
                                              " was not found; it comes with the Debian package "
                                              "ffmpeg (sudo apt-get install ffmpeg)");
    }
}

// --- the file's own index against every packet read ---

class IndexTest : public testing::TestWithParam<const char*> {};
TEST_P(IndexTest, GivesTheFactsThatReadingEveryPacketGives) {
    ProbeOptions whole;
    whole.packets = PacketReading::Always;
    const ProbeResult indexed = ProbeSource(Path(GetParam()), ProbeOptions{});
    const ProbeResult read = ProbeSource(Path(GetParam()), whole);
    ASSERT_TRUE(indexed.HasValue()) << indexed.Error().message;
    ASSERT_TRUE(read.HasValue()) << read.Error().message;
    const VideoStreamFacts& a = indexed->video;
    const VideoStreamFacts& b = read->video;
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.averageFrameRate, b.averageFrameRate);
    EXPECT_EQ(a.variableFrameRate, b.variableFrameRate);
    // ffprobe prints times in microseconds; the index counts them exactly.
    const Rational gap = a.durationSeconds - b.durationSeconds;
    EXPECT_LE(gap > Rational(0) ? gap : -gap, Rational(1, 1'000'000))
        << budget::ToFixedString(a.durationSeconds, 9) << " against "
        << budget::ToFixedString(b.durationSeconds, 9);
    ASSERT_EQ(indexed->audio.size(), read->audio.size());
    for (std::size_t i = 0; i < read->audio.size(); ++i) {
        EXPECT_EQ(indexed->audio[i].packets, read->audio[i].packets) << i;
        EXPECT_EQ(indexed->audio[i].bytes, read->audio[i].bytes) << i;
        EXPECT_EQ(indexed->audio[i].bitsPerSecond, read->audio[i].bitsPerSecond) << i;
    }
    ExpectConsistent(*indexed);
}
INSTANTIATE_TEST_SUITE_P(Files, IndexTest,
                         testing::Values("aac.mp4", "whole.mp4", "whole-faststart.mp4",
                                         "bframes.mp4", "vfr.mp4", "two-tracks.mov", "whole.mkv",
                                         "opus-aac.mkv", "vfr.mkv", "opus.webm"),
                         [](const testing::TestParamInfo<const char*>& row) {
                             std::string name = row.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(SourceProbeTest, VariableFrameRateMp4) {
    const SourceMedia media = Probed("vfr.mp4");
    EXPECT_TRUE(media.video.variableFrameRate);
    EXPECT_EQ(media.video.frames, 80);
}

TEST(SourceProbeTest, ReadingEveryPacketShowsProgressToTheEnd) {
    ProbeOptions options;
    options.packets = PacketReading::Always;
    std::vector<double> shown;
    options.progress = [&shown](double fraction) { shown.push_back(fraction); };
    const ProbeResult result = ProbeSource(Path("whole.mkv"), options);
    ASSERT_TRUE(result.HasValue()) << result.Error().message;
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(shown.back(), 0.9);
    EXPECT_LE(shown.back(), 1.0);
}

TEST(SourceProbeTest, AStopCancelsTheRead) {
    for (const PacketReading packets : {PacketReading::WhereNeeded, PacketReading::Always}) {
        ProbeOptions options;
        options.packets = packets;
        options.stop = [] { return true; };
        const ProbeResult result = ProbeSource(Path("whole.mp4"), options);
        ASSERT_FALSE(result.HasValue());
        EXPECT_EQ(result.Error().failure, ProbeFailure::Cancelled);
        EXPECT_EQ(result.Error().message, "reading \"" + Path("whole.mp4") + "\" was cancelled");
    }
}

// --- what is not a regular file is never handed to ffprobe ---

TEST(SourceProbeTest, APipeADeviceAndASocketAreRefusedInWords) {
    const std::string fifo = Path("pipe.mp4");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* says;
    } rows[] = {
        {fifo, "it is a pipe (FIFO), not a file"},
        {"/dev/null", "it is a device, not a file"},
    };
    for (const auto& row : rows) {
        // ffprobe would wait in open() for a writer that never comes.
        const ProbeResult result = ProbeSource(row.path);
        ASSERT_FALSE(result.HasValue());
        EXPECT_EQ(result.Error().failure, ProbeFailure::Unreadable);
        EXPECT_NE(result.Error().message.find(row.says), std::string::npos)
            << result.Error().message;
    }
    fs::remove(fifo);
}

// --- ffprobe that misbehaves: fake ones, written here ---

struct FakeRow {
    const char* name;
    const char* script; // the fake's body, after #!/bin/sh
    // The source handed to it: a whole MP4 or Matroska file is described
    // first; a cut Matroska file has its packets listed.
    const char* file;
    const char* says; // a part of the message
};
void PrintTo(const FakeRow& row, std::ostream* out) {
    *out << row.name;
}
std::string FakeName(const testing::TestParamInfo<FakeRow>& row) {
    return row.param.name;
}

class FakeProberTest : public testing::TestWithParam<FakeRow> {};
TEST_P(FakeProberTest, IsEndedAndSaidInWords) {
    const std::string fake = Path(std::string("fake-") + GetParam().name);
    std::ofstream(fake) << "#!/bin/sh\n" << GetParam().script << "\n";
    fs::permissions(fake, fs::perms::owner_all);
    ProbeOptions options;
    options.ffprobe = fake;
    options.maxDescriptionBytes = std::size_t{1} << 20;
    options.stallAfter = std::chrono::milliseconds(500);
    const ProbeResult result = ProbeSource(Path(GetParam().file), options);
    ASSERT_FALSE(result.HasValue());
    EXPECT_EQ(result.Error().failure, ProbeFailure::Unreadable);
    EXPECT_NE(result.Error().message.find(GetParam().says), std::string::npos)
        << result.Error().message;
    EXPECT_LT(result.Error().message.size(), 500U);
}
const FakeRow kFakes[] = {
    {"DescriptionFlood", R"(printf '{"streams": ['; yes '{"index": 0},')", "whole.mp4",
     "ffprobe's description passed 1 MiB"},
    {"DescriptionFloodWithPackets", R"(printf '{"format": {"x": "'; yes)", "cut.mkv",
     "ffprobe's description passed 1 MiB"},
    {"GarbageForPackets", "yes garbage", "cut.mkv", "is not a JSON object"},
    {"StderrFlood",
     "head -c 200000000 /dev/zero | tr '\\0' x >&2; "
     "echo >&2; echo 'file:x: Invalid data found when processing input' >&2; exit 1",
     "whole.mkv", "Invalid data found when processing input"},
    {"Hangs", "exec sleep 600", "whole.mp4", "ffprobe made no progress for 0.5 s"},
    {"HangsAfterSomePackets",
     R"(printf '{"packets": [ { "stream_index": 0, "size": "4" }'; exec sleep 600)", "cut.mkv",
     "ffprobe made no progress for 0.5 s"},
};
INSTANTIATE_TEST_SUITE_P(Fakes, FakeProberTest, testing::ValuesIn(kFakes), FakeName);

} // namespace
} // namespace quillmere::fit
