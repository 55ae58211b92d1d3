// The MP4 index taken as the packets only where ffprobe's description of the
// same file agrees with it, and its samples lie within the file.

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

} // namespace
} // namespace quillmere::fit
