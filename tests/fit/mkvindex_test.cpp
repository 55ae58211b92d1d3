// The Matroska reader over files written byte by byte here (ebmlwriting.h):
// lacing of each kind, unknown sizes, the time scale and codec delay, and
// every way a file is refused. Agreement with ffprobe's listing of real
// files is mkvlisting_test's.

#include "mkvindex.h"

#include "ebmlwriting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillmere::fit {
namespace {

using namespace ebml;

MkvIndex Index(const MkvRead& read) {
    if (const auto* why = std::get_if<std::string>(&read)) {
        ADD_FAILURE() << *why;
    }
    const auto* index = std::get_if<MkvIndex>(&read);
    return index != nullptr ? *index : MkvIndex{};
}

std::string File(const std::string& segmentChildren) {
    return Header() + Segment(segmentChildren);
}

TEST(MkvIndexTest, CountsLacedFramesOfEachKindOneByOne) {
    const std::vector<TrackEntry> tracks = {
        {1, 2, "A_PCM/INT/LIT"},
        {2, 2, "A_PCM/INT/LIT"},
        {3, 2, "A_PCM/INT/LIT"},
        {4, 1, "V_VP9", 40'000'000},
    };
    const std::string file = File(
        Info() + Tracks(tracks) +
        Cluster(0, SimpleBlock(1, 0, {300, 10, 255}, Lacing::Xiph) +
                       SimpleBlock(2, 0, {100, 90, 400}, Lacing::Ebml) +
                       SimpleBlock(3, 0, {64, 64, 64, 64}, Lacing::Fixed) +
                       SimpleBlock(4, 0, {1000}) + SimpleBlock(4, 40, {900})) +
        Cluster(1000, SimpleBlock(1, -10, {2}, Lacing::Xiph) +
                          SimpleBlock(2, 30, {7, 8}, Lacing::Ebml) +
                          SimpleBlock(3, 50, {5, 5}, Lacing::Fixed) + SimpleBlock(4, 80, {800})));
    const MkvIndex index = Index(ReadMkvIndex(file));
    ASSERT_EQ(index.tracks.size(), 4U);
    struct Expected {
        std::int64_t packets, bytes, firstMs, lastEndMs;
    };
    // Audio of no stated length: the last block lasts the gap before it.
    const Expected expected[] = {
        {4, 300 + 10 + 255 + 2, 0, 990 + 990},
        {5, 100 + 90 + 400 + 7 + 8, 0, 1030 + 1030},
        {6, 64 * 4 + 5 * 2, 0, 1050 + 1050},
        {3, 1000 + 900 + 800, 0, 1080 + 40},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const MkvTrack& track = index.tracks[i];
        EXPECT_EQ(track.number, i + 1);
        EXPECT_EQ(track.packets, expected[i].packets) << i;
        EXPECT_EQ(track.bytes, expected[i].bytes) << i;
        EXPECT_EQ(track.firstStartNs, expected[i].firstMs * 1'000'000) << i;
        EXPECT_EQ(track.lastEndNs, expected[i].lastEndMs * 1'000'000) << i;
    }
    EXPECT_EQ(index.tracks[3].kind, MkvTrackKind::Video);
    EXPECT_EQ(index.tracks[0].codec, "A_PCM/INT/LIT");
}

TEST(MkvIndexTest, UnknownSizesEndAtTheNextElementThatIsNoChild) {
    // As a browser records: the segment and each cluster of unknown size,
    // the second cluster ended by the cues, with a void and a CRC inside.
    const std::string file =
        Header("webm") +
        UnknownSegment(Info() + Tracks({{1, 1, "V_VP8", 0}, {2, 2, "A_OPUS"}}) +
                       UnknownCluster(0, SimpleBlock(1, 0, {500}) + SimpleBlock(2, 0, {80}) +
                                             Element(0xEC, std::string(5, '\0'))) +
                       UnknownCluster(2000, Element(0xBF, "abcd") + SimpleBlock(1, 33, {400}) +
                                                SimpleBlock(2, 20, {81})) +
                       Element(0x1C53BB6B, std::string(12, '\0')));
    const MkvIndex index = Index(ReadMkvIndex(file));
    ASSERT_EQ(index.tracks.size(), 2U);
    EXPECT_EQ(index.tracks[0].packets, 2);
    EXPECT_EQ(index.tracks[0].bytes, 900);
    EXPECT_EQ(index.tracks[0].lastEndNs, std::int64_t{2033 + 2033} * 1'000'000);
    EXPECT_EQ(index.tracks[1].packets, 2);
    EXPECT_EQ(index.tracks[1].bytes, 161);
}

TEST(MkvIndexTest, TimesInTheSegmentsScaleLessTheCodecDelay) {
    // Ticks of 0.1 ms; 6.5 ms of delay is 65 ticks; a frame of 33.3666 ms
    // lasts 333 ticks, rounded down as the demuxer does, two laced 667.
    const std::string file = File(
        Info(100'000) + Tracks({{1, 2, "A_OPUS", 0, 6'500'000}, {2, 2, "A_VORBIS", 33'366'666}}) +
        Cluster(10, SimpleBlock(1, 0, {10}) + BlockGroup(1, 200, {10}, Lacing::None, 200) +
                        SimpleBlock(2, 0, {5, 5}, Lacing::Fixed)));
    const MkvIndex index = Index(ReadMkvIndex(file));
    ASSERT_EQ(index.tracks.size(), 2U);
    EXPECT_EQ(index.tracks[0].firstStartNs, (10 - 65) * 100'000);
    EXPECT_EQ(index.tracks[0].lastEndNs, (10 + 200 + 200 - 65) * 100'000);
    EXPECT_EQ(index.tracks[1].firstStartNs, 10 * 100'000);
    EXPECT_EQ(index.tracks[1].lastEndNs, (10 + 667) * 100'000);
}

TEST(MkvIndexTest, ATrackWithoutBlocksHasNoPackets) {
    const MkvIndex& index =
        Index(ReadMkvIndex(File(Info() + Tracks({{1, 1, "V_VP9"}, {2, 0x11, "S_TEXT/UTF8"}}) +
                                Cluster(0, SimpleBlock(1, 0, {10})))));
    ASSERT_EQ(index.tracks.size(), 2U);
    EXPECT_EQ(index.tracks[1].kind, MkvTrackKind::Subtitle);
    EXPECT_EQ(index.tracks[1].packets, 0);
    EXPECT_FALSE(index.tracks[1].firstStartNs);
}

struct RefusedRow {
    const char* name;
    std::string file;
    const char* says;
};
void PrintTo(const RefusedRow& row, std::ostream* out) {
    *out << row.name;
}

const std::string kInfoTracks = Info() + Tracks({{1, 2, "A_PCM/INT/LIT"}});

std::vector<RefusedRow> Refused() {
    const std::string good = File(kInfoTracks + Cluster(0, SimpleBlock(1, 0, {10})));
    std::string pastParent = Cluster(0, SimpleBlock(1, 0, {10}));
    // The block's size, one more than its cluster holds.
    pastParent[pastParent.size() - 10 - 4 - 1] += 1;
    return {
        {"NotEbml", "RIFF....WAVEfmt ", "does not start with an EBML header"},
        {"OtherDocType", Header("mka-not") + Segment(kInfoTracks), "not Matroska"},
        {"CutShort", good.substr(0, good.size() - 3), "reaches past"},
        {"BlockPastItsCluster", File(kInfoTracks + pastParent), "reaches past"},
        {"ASecondSegment", good + Segment(kInfoTracks), "more than one segment"},
        {"NoTracks", File(Info() + Cluster(0, SimpleBlock(1, 0, {10}))),
         "before the segment's tracks"},
        {"TracksTwice", File(kInfoTracks + Tracks({{2, 2}})), "tracks twice"},
        {"BlockOfAnUnknownTrack", File(kInfoTracks + Cluster(0, SimpleBlock(5, 0, {10}))),
         "of track 5"},
        {"BlockBeforeTheClusterTime",
         File(kInfoTracks + Element(0x1F43B675, SimpleBlock(1, 0, {10}))), "has no time"},
        {"BlockBeforeTimeZero", File(kInfoTracks + Cluster(5, SimpleBlock(1, -6, {10}))),
         "has no time"},
        {"Compressed", File(Info() + Tracks({{1, 2, "A_PCM/INT/LIT", 0, 0, Element(0x6D80, "")}})),
         "compressed or encrypted"},
        {"TrackTimeScale",
         File(Info() + Tracks({{1, 2, "A_PCM/INT/LIT", 0, 0,
                                Element(0x23314F, std::string("\x40\x00\x00\x00", 4))}})),
         "time scale of its own"},
        {"RewrittenCodec", File(Info() + Tracks({{1, 2, "A_WAVPACK4"}})), "\"A_WAVPACK4\""},
        {"NoCodec", File(Info() + Tracks({{1, 2, ""}})), "\"\""},
        {"ButtonTrack", File(Info() + Tracks({{1, 0x12, "B_VOBBTN"}})), "neither video"},
        {"TwoTracksOfOneNumber", File(Info() + Tracks({{1, 2}, {1, 1, "V_VP9"}})),
         "two tracks are numbered 1"},
        {"ZeroTimecodeScale", File(Info(0) + Tracks({{1, 2}})), "TimecodeScale is 0"},
        {"XiphSizesPastTheBlock",
         File(kInfoTracks +
              Cluster(0, Element(0xA3, BlockBody(1, 0, {10, 10}, Lacing::Xiph).substr(0, 5 + 2)))),
         "add up to more than it holds"},
        {"FixedLacesUneven",
         File(kInfoTracks +
              Cluster(0, Element(0xA3, BlockBody(1, 0, {4, 4, 4}, Lacing::Fixed) + "x"))),
         "not of equal size"},
        {"EbmlLaceBelowZero",
         File(kInfoTracks + Cluster(0, SimpleBlock(1, 0, {5, 1, 3}, Lacing::Ebml)
                                           .replace(
                                               // The difference -4 made -6: a size below 0.
                                               9 + 5 + 2 + 1, 1, "\xF9"))),
         "out of range"},
        {"EmptyBlock",
         File(kInfoTracks + Cluster(0, Element(0xA3, BlockBody(1, 0, {}, Lacing::None)))),
         "holds no frame"},
        {"UnknownSizedBlockGroup",
         File(kInfoTracks +
              Cluster(0, UnknownSized(0xA0, Element(0xA1, BlockBody(1, 0, {4}, Lacing::None))))),
         "unknown size"},
        {"EncryptedBlock", File(kInfoTracks + Cluster(0, Element(0xAF, "x"))), "encrypted block"},
        {"InvalidId", File(kInfoTracks + std::string("\x00\x81\x00", 3)), "no valid ID"},
        // The demuxer might count the blocks after it as the cluster's.
        {"UnknownElementInAClusterOfUnknownSize",
         File(kInfoTracks + UnknownCluster(0, SimpleBlock(1, 0, {10}) + Element(0x4D80, "x") +
                                                  SimpleBlock(1, 10, {10}))),
         "unexpected element"},
    };
}

class MkvIndexRefusedTest : public testing::TestWithParam<RefusedRow> {};
TEST_P(MkvIndexRefusedTest, SaysWhy) {
    const MkvRead read = ReadMkvIndex(GetParam().file);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_NE(std::get<std::string>(read).find(GetParam().says), std::string::npos)
        << std::get<std::string>(read);
}
INSTANTIATE_TEST_SUITE_P(Files, MkvIndexRefusedTest, testing::ValuesIn(Refused()),
                         [](const testing::TestParamInfo<RefusedRow>& row) {
                             return std::string(row.param.name);
                         });

TEST(MkvIndexTest, EveryCutOfAFileIsRefused) {
    const std::string file =
        File(kInfoTracks + Cluster(0, SimpleBlock(1, 0, {30, 20}, Lacing::Xiph) +
                                          BlockGroup(1, 5, {8}, Lacing::None, 3)));
    ASSERT_TRUE(std::holds_alternative<MkvIndex>(ReadMkvIndex(file)));
    for (std::size_t size = 0; size < file.size(); ++size) {
        EXPECT_TRUE(std::holds_alternative<std::string>(ReadMkvIndex(file.substr(0, size))))
            << size;
    }
}

TEST(MkvIndexTest, ReportsItsProgressAndStopsWhenAsked) {
    std::string blocks;
    for (int i = 0; i < 20000; ++i) {
        blocks += SimpleBlock(1, static_cast<std::int16_t>(i % 30000), {3});
    }
    const std::string file = File(kInfoTracks + Cluster(0, blocks));
    std::vector<double> shown;
    MkvReadControl control;
    control.progress = [&shown](double fraction) { shown.push_back(fraction); };
    EXPECT_EQ(Index(ReadMkvIndex(file, control)).tracks.at(0).packets, 20000);
    ASSERT_GE(shown.size(), 3U);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(shown.back(), 0.7);
    EXPECT_LE(shown.back(), 1.0);

    int asked = 0;
    control.stop = [&asked] { return ++asked == 2; };
    EXPECT_TRUE(std::holds_alternative<MkvStopped>(ReadMkvIndex(file, control)));
    EXPECT_EQ(asked, 2);
}

TEST(MkvIndexTest, TheKindOfFileFromItsFirstBytes) {
    EXPECT_TRUE(LooksLikeMatroska(Header()));
    EXPECT_FALSE(LooksLikeMatroska("\x1A\x45\xDF"));
    EXPECT_FALSE(LooksLikeMatroska(std::string("\0\0\0\x20"
                                               "ftypisom",
                                               12)));
}

} // namespace
} // namespace quillmere::fit
