// The MP4 index reader over 'moov' boxes built here box by box: what a track
// holds, where its samples end, and every table that is cut short or does not
// add up refused. Real files made by ffmpeg are read in sourceprobe_test.

#include "mp4index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <unistd.h>

namespace quillmere::fit {
namespace {

std::string U32(std::uint64_t value) {
    return {static_cast<char>(value >> 24 & 0xFF), static_cast<char>(value >> 16 & 0xFF),
            static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}
std::string U64(std::uint64_t value) {
    return U32(value >> 32) + U32(value & 0xFFFFFFFF);
}

std::string Box(std::string_view type, const std::string& payload) {
    return U32(payload.size() + 8) + std::string(type) + payload;
}
std::string FullBox(std::string_view type, const std::string& payload, int version = 0) {
    return Box(type, std::string(1, static_cast<char>(version)) + std::string(3, '\0') + payload);
}

// The tables of one track, each editable by a row.
struct Tables {
    std::uint32_t trackId = 1;
    std::uint32_t timescale = 1000;
    std::string sizes = FullBox("stsz", U32(0) + U32(3) + U32(100) + U32(200) + U32(300));
    std::string durations = FullBox("stts", U32(1) + U32(3) + U32(40));
    std::string perChunk =
        FullBox("stsc", U32(2) + U32(1) + U32(2) + U32(1) + U32(2) + U32(1) + U32(1));
    std::string offsets = FullBox("stco", U32(2) + U32(1000) + U32(5000));
    std::string extra; // another box in moov
};

std::string Trak(const Tables& t) {
    const std::string tkhd = FullBox("tkhd", U32(0) + U32(0) + U32(t.trackId) + U32(0) + U32(0));
    const std::string mdhd = FullBox("mdhd", U32(0) + U32(0) + U32(t.timescale) + U32(0));
    const std::string stbl =
        Box("stbl", FullBox("stsd", U32(0)) + t.durations + t.perChunk + t.sizes + t.offsets);
    return Box("trak", tkhd + Box("mdia", mdhd + Box("minf", stbl)));
}

std::string Moov(const Tables& t) {
    return FullBox("mvhd", std::string(96, '\0')) + Trak(t) + t.extra;
}

TEST(Mp4IndexTest, ReadsCountsBytesWhereTheDataEndsAndTheSpan) {
    Tables second;
    second.trackId = 2;
    second.timescale = 48000;
    // One size for every sample; 64-bit offsets; one chunk of five.
    second.sizes = FullBox("stsz", U32(6) + U32(5));
    second.durations = FullBox("stts", U32(2) + U32(4) + U32(1024) + U32(1) + U32(512));
    second.perChunk = FullBox("stsc", U32(1) + U32(1) + U32(5) + U32(1));
    second.offsets = FullBox("co64", U32(1) + U64(std::uint64_t{1} << 33));
    const std::string moov = Moov(Tables{}) + Trak(second);
    const auto read = ReadMp4Index(moov);
    ASSERT_TRUE(std::holds_alternative<Mp4Index>(read)) << std::get<std::string>(read);
    const auto& tracks = std::get<Mp4Index>(read).tracks;
    ASSERT_EQ(tracks.size(), 2U);
    EXPECT_EQ(tracks[0].trackId, 1U);
    EXPECT_EQ(tracks[0].samples, 3);
    EXPECT_EQ(tracks[0].bytes, 600);
    EXPECT_EQ(tracks[0].dataEnd, 5300); // the second chunk: 5000 + 300
    EXPECT_EQ(tracks[0].timescale, 1000U);
    EXPECT_EQ(tracks[0].span, 120);
    EXPECT_EQ(tracks[1].samples, 5);
    EXPECT_EQ(tracks[1].bytes, 30);
    EXPECT_EQ(tracks[1].dataEnd, (std::int64_t{1} << 33) + 30);
    EXPECT_EQ(tracks[1].span, 4 * 1024 + 512);
}

TEST(Mp4IndexTest, CompactSizesOfFourBitsWithAnOddCount) {
    Tables t;
    t.sizes = FullBox("stz2", std::string(3, '\0') + std::string(1, 4) + U32(3) + "\x12\x30");
    const auto read = ReadMp4Index(Moov(t));
    ASSERT_TRUE(std::holds_alternative<Mp4Index>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<Mp4Index>(read).tracks[0].bytes, 1 + 2 + 3);
}

TEST(Mp4IndexTest, AHugeCountOfOneSizeIsAddedInOneStep) {
    // Four billion samples without a table of sizes: no loop over them.
    Tables t;
    t.sizes = FullBox("stsz", U32(3) + U32(0xFFFFFFFF));
    t.durations = FullBox("stts", U32(1) + U32(0xFFFFFFFF) + U32(1));
    t.perChunk = FullBox("stsc", U32(1) + U32(1) + U32(0xFFFFFFFF) + U32(1));
    t.offsets = FullBox("stco", U32(1) + U32(0));
    const auto read = ReadMp4Index(Moov(t));
    ASSERT_TRUE(std::holds_alternative<Mp4Index>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<Mp4Index>(read).tracks[0].bytes, std::int64_t{3} * 0xFFFFFFFF);
}

TEST(Mp4IndexTest, SixtyFourBitAndToTheEndBoxSizes) {
    const std::string trak = Trak(Tables{});
    // The same track in a box of 64-bit size, then in one of size 0 (to the end).
    const std::string large = U32(1) + "trak" + U64(trak.size() + 8) + trak.substr(8);
    const std::string toEnd = U32(0) + "trak" + trak.substr(8);
    const auto read = ReadMp4Index(large + toEnd);
    ASSERT_TRUE(std::holds_alternative<Mp4Index>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<Mp4Index>(read).tracks.size(), 2U);
}

struct RefusedRow {
    const char* name;
    Tables tables;
    const char* error; // a part of the reason
};
void PrintTo(const RefusedRow& row, std::ostream* out) {
    *out << row.name;
}
std::string RefusedName(const testing::TestParamInfo<RefusedRow>& row) {
    return row.param.name;
}
Tables With(void (*edit)(Tables&)) {
    Tables t;
    edit(t);
    return t;
}

class Mp4IndexRefusedTest : public testing::TestWithParam<RefusedRow> {};
TEST_P(Mp4IndexRefusedTest, SaysWhy) {
    const auto read = ReadMp4Index(Moov(GetParam().tables));
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_NE(std::get<std::string>(read).find(GetParam().error), std::string::npos)
        << std::get<std::string>(read);
}
const RefusedRow kRefused[] = {
    {"Fragmented", With([](Tables& t) { t.extra = Box("mvex", ""); }), "fragmented"},
    {"SizesCountPastTheTable",
     With([](Tables& t) { t.sizes = FullBox("stsz", U32(0) + U32(1000000) + U32(1)); }),
     "(stsz) are cut short"},
    {"CountOfAFourByteTableOverflows",
     With([](Tables& t) { t.offsets = FullBox("stco", U32(0xFFFFFFFF) + U32(1)); }),
     "(stco, co64)"},
    {"NoSizes", With([](Tables& t) { t.sizes.clear(); }), "no sample sizes"},
    {"CompactSizesOfThreeBits",
     With([](Tables& t) { t.sizes = FullBox("stz2", std::string(3, '\0') + "\x03" + U32(0)); }),
     "entries of 3 bits"},
    {"DurationsCountOtherSamples",
     With([](Tables& t) { t.durations = FullBox("stts", U32(1) + U32(2) + U32(40)); }),
     "count 2 samples of 3"},
    {"DurationsOverflow", With([](Tables& t) {
         t.durations =
             FullBox("stts", U32(2) + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(3) + U32(0xFFFFFFFF));
     }),
     "more than can be counted"},
    {"ChunksHoldTooMany",
     With([](Tables& t) { t.perChunk = FullBox("stsc", U32(1) + U32(1) + U32(2) + U32(1)); }),
     "more samples than the track has"},
    {"ChunksHoldTooFew",
     With([](Tables& t) { t.perChunk = FullBox("stsc", U32(1) + U32(1) + U32(1) + U32(1)); }),
     "hold 2 samples of 3"},
    {"RunsNotFromChunkOne",
     With([](Tables& t) { t.perChunk = FullBox("stsc", U32(1) + U32(2) + U32(3) + U32(1)); }),
     "start at chunk 1"},
    {"RunsGoingBack", With([](Tables& t) {
         t.perChunk = FullBox("stsc", U32(2) + U32(1) + U32(2) + U32(1) + U32(1) + U32(1) + U32(1));
     }),
     "go up"},
    {"NoTimeScale", With([](Tables& t) { t.timescale = 0; }), "no time scale"},
    {"BoxPastItsParent", With([](Tables& t) { t.extra = U32(100) + "free"; }),
     "past the box that holds it"},
    {"BoxShorterThanItsHeader", With([](Tables& t) { t.extra = U32(4) + "free"; }),
     "shorter than its header"},
    {"HeaderCutShort", With([](Tables& t) { t.extra = U32(8); }), "cut short"},
};
INSTANTIATE_TEST_SUITE_P(Tables, Mp4IndexRefusedTest, testing::ValuesIn(kRefused), RefusedName);

TEST(Mp4IndexTest, NoTrackIsNoIndex) {
    const auto read = ReadMp4Index(FullBox("mvhd", std::string(96, '\0')));
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
}

TEST(Mp4IndexTest, TheKindOfFileFromItsFirstBytes) {
    EXPECT_TRUE(LooksLikeMp4(U32(32) + "ftypisom"));
    EXPECT_TRUE(LooksLikeMp4(U32(8) + "wide"));
    EXPECT_FALSE(LooksLikeMp4("\x1A\x45\xDF\xA3\x01\x00\x00\x00"));
    EXPECT_FALSE(LooksLikeMp4("ftyp"));
}

class MoovFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillmere-moov-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(MoovFileTest, FoundPastTheDataWhateverItsHeader) {
    const std::string moov = Moov(Tables{});
    const std::string ftyp = Box("ftyp", "isom" + U32(512));
    const std::string mdat = U32(1) + "mdat" + U64(16 + 6000) + std::string(6000, '\x55');
    std::string why;
    const std::optional<std::string> found =
        ReadMoovBox(Write("last.mp4", ftyp + mdat + Box("moov", moov)), why);
    ASSERT_TRUE(found) << why;
    EXPECT_EQ(*found, moov);

    EXPECT_FALSE(ReadMoovBox(Write("none.mp4", ftyp + mdat), why));
    EXPECT_NE(why.find("no index"), std::string::npos) << why;
    // The moov box claims more than the file holds: the file is cut short.
    EXPECT_FALSE(ReadMoovBox(Write("cut.mp4", ftyp + Box("moov", moov).substr(0, 200)), why));
    EXPECT_NE(why.find("past the end of the file"), std::string::npos) << why;
}

} // namespace
} // namespace quillmere::fit
