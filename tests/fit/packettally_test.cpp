// The packet listing read piece by piece: the same tally however the pieces
// fall, ffprobe's side-data lines accepted, and every malformed line an error
// that names it.

#include "packettally.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quillmere::fit {
namespace {

// A failing row is shown by its name, not its bytes.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// As ffprobe prints an mp4's first packets: AAC with priming side data, then
// H.264, one packet with an unknown time.
constexpr std::string_view kListing = "1,-0.023220,0.023220,280,\n"
                                      "\n"
                                      "0,0.000000,0.040000,2116\n"
                                      "1,0.000000,0.023220,278\n"
                                      "0,0.080000,0.040000,52\n"
                                      "0,0.040000,0.040000,61\n"
                                      "1,N/A,N/A,300\n";

PacketTally Fed(std::string_view text, std::size_t pieceSize) {
    PacketTally tally;
    for (std::size_t at = 0; at < text.size(); at += pieceSize) {
        tally.Feed(text.substr(at, pieceSize));
    }
    tally.Finish();
    return tally;
}

class PieceSizeTest : public testing::TestWithParam<std::size_t> {};
TEST_P(PieceSizeTest, CountsPacketsBytesAndSpans) {
    const PacketTally tally = Fed(kListing, GetParam());
    ASSERT_FALSE(tally.Failed()) << tally.Error();
    ASSERT_EQ(tally.Streams().size(), 2U);
    const StreamPackets* video = tally.Find(0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->packets, 3);
    EXPECT_EQ(video->bytes, 2116 + 52 + 61);
    EXPECT_EQ(video->firstStartNs, 0);
    EXPECT_EQ(video->lastEndNs, 120'000'000); // the latest end, not the last line's
    const StreamPackets* audio = tally.Find(1);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->packets, 3); // the one without a time counts too
    EXPECT_EQ(audio->bytes, 280 + 278 + 300);
    EXPECT_EQ(audio->firstStartNs, -23'220'000);
    EXPECT_EQ(audio->lastEndNs, 23'220'000);
    EXPECT_EQ(tally.Find(2), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Pieces, PieceSizeTest, testing::Values(kListing.size(), 1, 2, 7, 40));

TEST(PacketTallyTest, LastLineWithoutNewlineCountsAtTheEnd) {
    PacketTally tally;
    tally.Feed("0,0.000000,0.040000,10\n0,0.040000,0.040000,20");
    ASSERT_EQ(tally.Find(0)->packets, 1);
    tally.Finish();
    EXPECT_EQ(tally.Find(0)->packets, 2);
    EXPECT_EQ(tally.Find(0)->bytes, 30);
}

TEST(PacketTallyTest, StreamWithoutTimesHasNoSpan) {
    const PacketTally tally = Fed("3,N/A,N/A,10\n3,N/A,0.040000,10\n", 64);
    ASSERT_FALSE(tally.Failed()) << tally.Error();
    EXPECT_EQ(tally.Find(3)->packets, 2);
    EXPECT_FALSE(tally.Find(3)->firstStartNs);
    EXPECT_FALSE(tally.Find(3)->lastEndNs);
}

struct MalformedRow {
    const char* name;
    std::string text;
    const char* error;
};

std::string RowName(const testing::TestParamInfo<MalformedRow>& info) {
    return info.param.name;
}

class MalformedLineTest : public testing::TestWithParam<MalformedRow> {};
TEST_P(MalformedLineTest, StopsTheTallyNamingTheLine) {
    // A good line first, so the error names line 2.
    const PacketTally tally = Fed("0,0.000000,0.040000,10\n" + GetParam().text + "\n", 5);
    ASSERT_TRUE(tally.Failed());
    EXPECT_EQ(tally.Error(), GetParam().error);
}
const MalformedRow kMalformed[] = {
    {"ThreeFields", "0,0.0,0.04",
     "line 2 of the packet listing (\"0,0.0,0.04\") has fewer than 4 fields"},
    {"FiveFields", "0,0.0,0.04,10,7",
     "line 2 of the packet listing (\"0,0.0,0.04,10,7\") has more than 4 fields"},
    {"OnlyStreamAndSize", "0,10",
     "line 2 of the packet listing (\"0,10\") has fewer than 4 fields"},
    {"LettersInSize", "0,0.0,0.04,12a",
     "line 2 of the packet listing (\"0,0.0,0.04,12a\") has no packet size"},
    {"NegativeSize", "0,0.0,0.04,-1",
     "line 2 of the packet listing (\"0,0.0,0.04,-1\") has no packet size"},
    {"SizeOfThirteenDigits", "0,0.0,0.04,1234567890123",
     "line 2 of the packet listing (\"0,0.0,0.04,1234567890123\") has no packet size"},
    {"NegativeStream", "-1,0.0,0.04,10",
     "line 2 of the packet listing (\"-1,0.0,0.04,10\") has no stream number"},
    {"EmptyStream", ",0.0,0.04,10",
     "line 2 of the packet listing (\",0.0,0.04,10\") has no stream number"},
    {"NegativeDuration", "0,0.0,-0.04,10",
     "line 2 of the packet listing (\"0,0.0,-0.04,10\") has a time that is not a number of "
     "seconds"},
    {"TimeWithTwoPoints", "0,1.2.3,0.04,10",
     "line 2 of the packet listing (\"0,1.2.3,0.04,10\") has a time that is not a number of "
     "seconds"},
    {"TimeEndingInAPoint", "0,1.,0.04,10",
     "line 2 of the packet listing (\"0,1.,0.04,10\") has a time that is not a number of "
     "seconds"},
    {"TenFractionDigits", "0,0.0000000001,0.04,10",
     "line 2 of the packet listing (\"0,0.0000000001,0.04,10\") has a time that is not a number "
     "of seconds"},
    {"TenDigitSeconds", "0,1234567890,0.04,10",
     "line 2 of the packet listing (\"0,1234567890,0.04,10\") has a time that is not a number "
     "of seconds"},
    {"EmptyTime", "0,,0.04,10",
     "line 2 of the packet listing (\"0,,0.04,10\") has a time that is not a number of seconds"},
    {"CarriageReturn", "0,0.0,0.04,10\r",
     "line 2 of the packet listing (\"0,0.0,0.04,10\r\") has no packet size"},
    {"WrongWriter", "packet,0,0.0,0.04,10",
     "line 2 of the packet listing (\"packet,0,0.0,0.04,10\") has more than 4 fields"},
    {"LongLineIsCutInTheMessage", "0,0.0,0.04,10," + std::string(60, 'x'),
     "line 2 of the packet listing (\"0,0.0,0.04,10,xxxxxxxxxxxxxxxxxxxxxxxxxx...\") has more "
     "than 4 fields"},
};
INSTANTIATE_TEST_SUITE_P(Lines, MalformedLineTest, testing::ValuesIn(kMalformed), RowName);

TEST(PacketTallyTest, NothingCountsAfterAnError) {
    PacketTally tally;
    tally.Feed("0,0.0,0.04,10\nnonsense\n0,0.04,0.04,10\n");
    tally.Feed("0,0.08,0.04,10\n");
    tally.Finish();
    ASSERT_TRUE(tally.Failed());
    EXPECT_EQ(tally.Find(0)->packets, 1);
}

TEST(PacketTallyTest, OverlongLineFailsBeforeItEnds) {
    // Bounded memory: the line is refused while it is still arriving.
    PacketTally tally;
    tally.Feed("0,0.0,0.04,10\n");
    for (int i = 0; i < 100 && !tally.Failed(); ++i) {
        tally.Feed("0000000000");
    }
    ASSERT_TRUE(tally.Failed());
    EXPECT_EQ(tally.Error(),
              "line 2 of the packet listing (\"0000000000000000000000000000000000000000...\") is "
              "too long");
}

TEST(PacketTallyTest, AtMostSoManyStreams) {
    std::string listing;
    for (std::size_t stream = 0; stream <= PacketTally::kMaxStreams; ++stream) {
        listing += std::to_string(stream) + ",N/A,N/A,1\n";
    }
    const PacketTally tally = Fed(listing, listing.size());
    ASSERT_TRUE(tally.Failed());
    EXPECT_EQ(tally.Error(), "line 1025 of the packet listing (\"1024,N/A,N/A,1\") names more "
                             "streams than a file can have");
    EXPECT_EQ(tally.Streams().size(), PacketTally::kMaxStreams);
}

} // namespace
} // namespace quillmere::fit
