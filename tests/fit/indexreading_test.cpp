// A file's own index taken as the packets only where ffprobe's description
// of the same file agrees with it: an MP4's tracks by their IDs and frame
// counts, its samples within the file; a Matroska file's tracks by their
// places and kinds.

#include "indexreading.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quillmere::fit {
namespace {

using budget::Rational;

Mp4Index TwoTracks() {
    Mp4Index index;
    index.tracks.push_back({1, 50, 20000, 30000, 12800, 25600}); // 2 s of video
    index.tracks.push_back({2, 87, 16000, 29000, 44100, 89088}); // AAC
    return index;
}

constexpr std::string_view kAgreeing =
    R"({"streams": [{"id": "0x1", "nb_frames": "50"}, {"id": "0x2", "nb_frames": "87"}]})";

TEST(TallyFromIndexTest, CountsWhatTheIndexStatesFromTheStart) {
    StatedSource stated;
    stated.startSeconds = Rational(1, 2);
    const auto tally = TallyFromIndex(TwoTracks(), kAgreeing, stated, 30000);
    ASSERT_TRUE(std::holds_alternative<PacketTally>(tally)) << std::get<std::string>(tally);
    const PacketTally& packets = std::get<PacketTally>(tally);
    const StreamPackets* video = packets.Find(0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->packets, 50);
    EXPECT_EQ(video->bytes, 20000);
    EXPECT_EQ(video->firstStartNs, 500'000'000);
    EXPECT_EQ(video->lastEndNs, std::int64_t{2'500'000'000});
    const StreamPackets* audio = packets.Find(1);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->packets, 87);
    // 89088 / 44100 s, in whole nanoseconds.
    EXPECT_EQ(audio->lastEndNs, std::int64_t{500'000'000} + 2'020'136'054);
}

struct DisagreeRow {
    const char* name;
    std::string json;
    std::int64_t fileBytes;
    const char* says;
};
void PrintTo(const DisagreeRow& row, std::ostream* out) {
    *out << row.name;
}
std::string DisagreeName(const testing::TestParamInfo<DisagreeRow>& row) {
    return row.param.name;
}

class TallyFromIndexDisagreeTest : public testing::TestWithParam<DisagreeRow> {};
TEST_P(TallyFromIndexDisagreeTest, LeavesThePacketsToBeRead) {
    const auto tally =
        TallyFromIndex(TwoTracks(), GetParam().json, StatedSource{}, GetParam().fileBytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(tally));
    EXPECT_NE(std::get<std::string>(tally).find(GetParam().says), std::string::npos)
        << std::get<std::string>(tally);
}
const DisagreeRow kDisagree[] = {
    {"SamplesPastTheEndOfTheFile", std::string(kAgreeing), 29999, "reach byte 30000"},
    {"AnotherCountOfFrames",
     R"({"streams": [{"id": "0x1", "nb_frames": "49"}, {"id": "0x2", "nb_frames": "87"}]})", 30000,
     "stream 0 is not the index's track 1"},
    {"NoCountOfFrames", R"({"streams": [{"id": "0x1"}, {"id": "0x2", "nb_frames": "87"}]})", 30000,
     "stream 0"},
    {"TracksInAnotherOrder",
     R"({"streams": [{"id": "0x2", "nb_frames": "50"}, {"id": "0x1", "nb_frames": "87"}]})", 30000,
     "stream 0"},
    {"AStreamMore",
     R"({"streams": [{"id": "0x1", "nb_frames": "50"}, {"id": "0x2", "nb_frames": "87"}, {}]})",
     30000, "not ffprobe's streams"},
    {"NotJson", "{", 30000, "not ffprobe's streams"},
};
INSTANTIATE_TEST_SUITE_P(Descriptions, TallyFromIndexDisagreeTest, testing::ValuesIn(kDisagree),
                         DisagreeName);

MkvIndex VideoAndSound() {
    MkvIndex index;
    index.tracks.push_back({1, MkvTrackKind::Video, "V_VP9", 60, 35457, 7'000'000, 2'007'000'000});
    index.tracks.push_back(
        {2, MkvTrackKind::Audio, "A_OPUS", 101, 18745, -7'000'000, 2'014'000'000});
    index.tracks.push_back({3, MkvTrackKind::Subtitle, "S_TEXT/UTF8", 0, 0, {}, {}});
    return index;
}

TEST(TallyFromMkvIndexTest, CountsEachTrackAsTheStreamOfItsPlace) {
    const auto tally =
        TallyFromIndex(FileIndex(VideoAndSound()),
                       R"({"streams": [{"codec_type": "video"}, {"codec_type": "audio"},
                        {"codec_type": "subtitle"}, {"codec_type": "attachment"}]})",
                       StatedSource{}, 60000);
    ASSERT_TRUE(std::holds_alternative<PacketTally>(tally)) << std::get<std::string>(tally);
    const PacketTally& packets = std::get<PacketTally>(tally);
    const StreamPackets* audio = packets.Find(1);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->packets, 101);
    EXPECT_EQ(audio->bytes, 18745);
    EXPECT_EQ(audio->firstStartNs, -7'000'000);
    EXPECT_EQ(audio->lastEndNs, 2'014'000'000);
    EXPECT_EQ(packets.Find(2), nullptr); // no packet, as a listing leaves it out
    EXPECT_EQ(packets.Streams().size(), 2U);
}

class TallyFromMkvIndexDisagreeTest : public testing::TestWithParam<DisagreeRow> {};
TEST_P(TallyFromMkvIndexDisagreeTest, LeavesThePacketsToBeRead) {
    const auto tally = TallyFromIndex(VideoAndSound(), GetParam().json);
    ASSERT_TRUE(std::holds_alternative<std::string>(tally));
    EXPECT_NE(std::get<std::string>(tally).find(GetParam().says), std::string::npos)
        << std::get<std::string>(tally);
}
const DisagreeRow kMkvDisagree[] = {
    {"AStreamLess", R"({"streams": [{"codec_type": "video"}, {"codec_type": "audio"}]})", 0,
     "not ffprobe's streams"},
    {"KindsInAnotherOrder",
     R"({"streams": [{"codec_type": "audio"}, {"codec_type": "video"},
                     {"codec_type": "subtitle"}]})",
     0, "stream 0 is not the file's track 1"},
    // A cover picture is a video stream with a packet of its own.
    {"AStreamMoreThatIsNoAttachment",
     R"({"streams": [{"codec_type": "video"}, {"codec_type": "audio"},
                     {"codec_type": "subtitle"}, {"codec_type": "video"}]})",
     0, "stream 3 is none of the file's tracks"},
    {"NoKind", R"({"streams": [{}, {"codec_type": "audio"}, {"codec_type": "subtitle"}]})", 0,
     "stream 0"},
    {"NotJson", "[", 0, "not ffprobe's streams"},
};
INSTANTIATE_TEST_SUITE_P(Descriptions, TallyFromMkvIndexDisagreeTest,
                         testing::ValuesIn(kMkvDisagree), DisagreeName);

} // namespace
} // namespace quillmere::fit
