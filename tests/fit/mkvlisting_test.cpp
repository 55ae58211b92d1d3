// The Matroska reader against ffprobe's packet listing of the same file:
// clips made by ffmpeg (Matroska with Vorbis and with MP3, WebM with Opus,
// a WebM written to a pipe, several tracks with subtitles) and files written
// byte by byte (laced PCM in clusters of unknown size), track by track:
// the packets, their bytes and the first start exactly, the last end within
// a millisecond.

#include "mkvindex.h"
#include "packettally.h"
#include "sourceprobe.h"

#include "childprocess.h"
#include "ebmlwriting.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillmere::fit {
namespace {

namespace fs = std::filesystem;

class MkvListingTest : public testing::TestWithParam<const char*> {
public:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "quillmere-mkv-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        const std::vector<std::string> video = {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25"};
        const std::vector<std::string> sine = {"-f", "lavfi", "-i", "sine=sample_rate=44100"};
        const std::vector<std::string> x264 = {"-c:v", "libx264", "-preset", "fast"};
        const std::vector<std::string> vp9 = {"-c:v", "libvpx-vp9", "-deadline", "realtime"};
        Make("vorbis.mkv", {video, sine, {"-t", "2"}, x264, {"-c:a", "libvorbis"}});
        Make("mp3.mkv", {video, sine, {"-t", "2"}, x264, {"-c:a", "libmp3lame"}});
        Make("opus.webm", {video, sine, {"-t", "2"}, vp9, {"-c:a", "libopus"}});
        std::ofstream(Path("words.srt")) << "1\n00:00:00,200 --> 00:00:00,900\nOne\n\n"
                                            "2\n00:00:01,000 --> 00:00:01,700\nTwo\n";
        Make("several.mkv",
             {video,
              sine,
              {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000"},
              {"-i", Path("words.srt"), "-t", "2", "-map", "0", "-map", "1", "-map", "2", "-map",
               "1", "-map", "3"},
              x264,
              {"-c:a:0", "aac", "-c:a:1", "libopus", "-c:a:2", "ac3", "-c:s", "srt"}});
        // A WebM written to a pipe, as a live stream is: its muxer cannot go
        // back to fill in sizes or cues, and states no duration.
        {
            std::ofstream piped(Path("piped.webm"), std::ios::binary);
            const platform::ChildRun run = platform::RunToEnd(
                {"ffmpeg",    "-v",
                 "error",     "-nostdin",
                 "-threads",  "2",
                 "-f",        "lavfi",
                 "-i",        "testsrc2=size=64x48:rate=30:duration=2",
                 "-f",        "lavfi",
                 "-i",        "sine=sample_rate=48000:duration=2",
                 "-c:v",      "libvpx",
                 "-deadline", "realtime",
                 "-c:a",      "libopus",
                 "-f",        "webm",
                 "pipe:1"},
                [&piped](std::string_view piece) {
                    piped.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                });
            ASSERT_TRUE(run.exit.Succeeded()) << run.err;
        }
        // Laced PCM (8 kHz, 16 bits: 16 bytes a millisecond), each kind of
        // lacing, in a segment and clusters of unknown size, as a browser
        // records.
        using namespace ebml;
        std::string clusters;
        for (int cluster = 0; cluster < 4; ++cluster) {
            std::string blocks;
            for (int block = 0; block < 5; ++block) {
                const auto time = static_cast<std::int16_t>(block * 60);
                blocks += SimpleBlock(1, time, {320, 320, 320}, Lacing::Xiph);
                blocks += SimpleBlock(2, time, {160, 480, 320}, Lacing::Ebml);
                blocks += SimpleBlock(3, time, {240, 240, 240, 240}, Lacing::Fixed);
            }
            blocks += BlockGroup(4, 0, {300, 300}, Lacing::Xiph, 300);
            clusters += UnknownCluster(static_cast<std::uint64_t>(cluster) * 300, blocks);
        }
        std::ofstream(Path("laced.mka"), std::ios::binary)
            << Header() + UnknownSegment(Info() + Tracks({{1}, {2}, {3}, {4}}) + clusters);
        std::string many;
        for (int block = 0; block < 10000; ++block) {
            many += SimpleBlock(1, static_cast<std::int16_t>(block), {16});
        }
        std::ofstream(Path("many.mka"), std::ios::binary)
            << Header() + Segment(Info() + Tracks({{1}}) + Cluster(0, many));
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static std::string Path(const std::string& name) { return (folder_ / name).string(); }

private:
    static void Make(const std::string& name, const std::vector<std::vector<std::string>>& parts) {
        std::vector<std::string> argv = {"ffmpeg",   "-v", "error", "-nostdin",
                                         "-threads", "2",  "-y"};
        for (const std::vector<std::string>& part : parts) {
            argv.insert(argv.end(), part.begin(), part.end());
        }
        argv.push_back(Path(name));
        const platform::ChildRun run = platform::RunToEnd(argv);
        ASSERT_TRUE(run.exit.Succeeded()) << name << ": " << run.err;
    }

    static inline fs::path folder_;
};

TEST_P(MkvListingTest, CountsWhatFfprobeLists) {
    const std::string file = Path(GetParam());
    PacketTally listed;
    const platform::ChildRun run =
        platform::RunToEnd(PacketListingCommand("ffprobe", file),
                           [&listed](std::string_view piece) { listed.Feed(piece); });
    listed.Finish();
    ASSERT_TRUE(run.exit.Succeeded()) << run.err;
    ASSERT_FALSE(listed.Failed()) << listed.Error();

    const MkvRead read = ReadMkvIndexFile(file);
    ASSERT_TRUE(std::holds_alternative<MkvIndex>(read))
        << (std::holds_alternative<std::string>(read) ? std::get<std::string>(read) : "stopped");
    const MkvIndex& index = std::get<MkvIndex>(read);
    ASSERT_EQ(index.tracks.size(), listed.Streams().size());
    for (std::size_t i = 0; i < index.tracks.size(); ++i) {
        const MkvTrack& track = index.tracks[i];
        const StreamPackets* stream = listed.Find(static_cast<int>(i));
        ASSERT_NE(stream, nullptr) << i;
        EXPECT_EQ(track.packets, stream->packets) << i << " " << track.codec;
        EXPECT_EQ(track.bytes, stream->bytes) << i << " " << track.codec;
        EXPECT_EQ(track.firstStartNs, stream->firstStartNs) << i << " " << track.codec;
        // A last block of no stated length lasts the gap before it here, and
        // the codec's frame rounded down to a tick for ffprobe: AC-3's 34.8 ms
        // frames are 35 ms apart, then 34, then 35.
        ASSERT_TRUE(track.lastEndNs && stream->lastEndNs) << i;
        EXPECT_NEAR(static_cast<double>(*track.lastEndNs), static_cast<double>(*stream->lastEndNs),
                    1e6)
            << i << " " << track.codec;
    }
}
INSTANTIATE_TEST_SUITE_P(Files, MkvListingTest,
                         testing::Values("vorbis.mkv", "mp3.mkv", "opus.webm", "piped.webm",
                                         "several.mkv", "laced.mka"),
                         [](const testing::TestParamInfo<const char*>& row) {
                             std::string name = row.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST_F(MkvListingTest, AWebmThatStatesNoDurationIsMeasuredAsByEveryPacket) {
    ProbeOptions whole;
    whole.packets = PacketReading::Always;
    const ProbeResult indexed = ProbeSource(Path("piped.webm"), ProbeOptions{});
    const ProbeResult read = ProbeSource(Path("piped.webm"), whole);
    ASSERT_TRUE(indexed.HasValue()) << indexed.Error().message;
    ASSERT_TRUE(read.HasValue()) << read.Error().message;
    EXPECT_TRUE(indexed->durationFromPackets);
    EXPECT_EQ(indexed->durationSeconds, read->durationSeconds);
    EXPECT_EQ(indexed->video.frames, read->video.frames);
    EXPECT_EQ(indexed->video.durationSeconds, read->video.durationSeconds);
    ASSERT_EQ(indexed->audio.size(), 1U);
    EXPECT_EQ(indexed->audio[0].bytes, read->audio[0].bytes);
    EXPECT_EQ(indexed->audio[0].bitsPerSecond, read->audio[0].bitsPerSecond);
}

TEST_F(MkvListingTest, AStopWhileTheBlocksAreWalkedCancelsTheRead) {
    ProbeOptions options;
    int asked = 0;
    options.stop = [&asked] { return ++asked > 0; };
    const ProbeResult result = ProbeSource(Path("many.mka"), options);
    ASSERT_FALSE(result.HasValue());
    EXPECT_EQ(result.Error().failure, ProbeFailure::Cancelled);
    EXPECT_EQ(asked, 1); // by the walk: ffprobe never ran
}

} // namespace
} // namespace quillmere::fit
