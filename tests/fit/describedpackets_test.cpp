// ffprobe's description with its packets, read piece by piece: the packets
// tallied, the description kept without them, however the pieces fall; every
// bound and malformed document an error.

#include "describedpackets.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quillmere::fit {
namespace {

// As ffprobe 5.1 prints an mp4 with -print_format json=compact=1: AAC's
// first packet with side data, which spreads its entry over three lines.
constexpr std::string_view kOutput = R"({
    "packets": [
        { "stream_index": 1, "pts_time": "-0.021333", "duration_time": "0.021333", "size": "429", "pos": "48",
            "side_data_list": [
                {  }
            ] },
        { "stream_index": 0, "pts_time": "0.000000", "duration_time": "0.033333", "size": "192155", "pos": "477" },
        { "stream_index": 1, "pts_time": "0.000000", "duration_time": "0.021333", "size": "518", "pos": "192632" },
        { "stream_index": 0, "size": "7", "pos": "N/A" }
    ],
    "streams": [
        { "index": 0, "codec_name": "h264", "codec_type": "video", "tags": { "title": "a \"}] quoted\\" } },
        { "index": 1, "codec_name": "aac", "codec_type": "audio" }
    ],
    "format": { "filename": "x.mp4", "duration": "2.000000", "size": "193200" }
}
)";

// Splits the text into pieces of pieceSize bytes and feeds them in order, then calls Finish once
// after the last piece. The last piece is shorter when the size does not divide the text: 10 bytes
// in pieces of 3 go in as 3, 3, 3 and 1. The default bound of 1 MiB is far above any description
// here.
DescribedPackets Fed(std::string_view text, std::size_t pieceSize,
                     std::size_t bound = std::size_t{1} << 20) {
    DescribedPackets reader(bound);
    for (std::size_t at = 0; at < text.size(); at += pieceSize) {
        reader.Feed(text.substr(at, pieceSize));
    }
    reader.Finish();
    return reader;
}

class DescribedPiecesTest : public testing::TestWithParam<std::size_t> {};
TEST_P(DescribedPiecesTest, TalliesThePacketsAndKeepsTheRest) {
    const DescribedPackets reader = Fed(kOutput, GetParam());
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    const PacketTally& tally = reader.Packets();
    ASSERT_EQ(tally.Streams().size(), 2U);
    EXPECT_EQ(tally.Find(0)->packets, 2);
    EXPECT_EQ(tally.Find(0)->bytes, 192155 + 7);
    // A 0 s start plus a 0.033333 s duration gives 33,333,000 ns. The last packet of stream 0
    // carries no times, so it must leave this value as it is.
    EXPECT_EQ(tally.Find(0)->lastEndNs, 33'333'000);
    EXPECT_EQ(tally.Find(1)->packets, 2);
    EXPECT_EQ(tally.Find(1)->bytes, 429 + 518);
    // A negative start of -0.021333 s is kept as -21,333,000 ns.
    EXPECT_EQ(tally.Find(1)->firstStartNs, -21'333'000);
    // This is the largest pos among the packets. The last packet's "N/A" is not a position, so it
    // adds none.
    EXPECT_EQ(tally.FurthestPos(), 192632);

    // The description is the same document with the packets left out.
    nlohmann::json expected = nlohmann::json::parse(kOutput);
    // The packets key stays in the description, holding an empty array.
    expected["packets"] = nlohmann::json::array();
    // Parsing without exceptions turns a malformed description into a discarded value. That value
    // fails the comparison below instead of throwing.
    const nlohmann::json kept = nlohmann::json::parse(reader.Description(), nullptr, false);
    EXPECT_EQ(kept, expected) << reader.Description();
    // Leaving the packets out must bring the text below half of kOutput's length.
    EXPECT_LT(reader.Description().size(), kOutput.size() / 2);
}
// Each piece size cuts kOutput at different places. Pieces of one byte split every token, the
// escaped quote and brace inside the title, and the side_data_list entry that spans three lines.
// kOutput.size() feeds the output whole.
INSTANTIATE_TEST_SUITE_P(Pieces, DescribedPiecesTest,
                         testing::Values(kOutput.size(), 1, 2, 3, 17, 64));

// Describes one malformed or oversized output. The name becomes the test's name, the text is fed,
// and the error text must appear somewhere in Error().
struct BadRow {
    const char* name;
    std::string text;
    const char* error; // a part of the error
};
// Prints only the name when gtest shows a parameter, so a row holding 70,000 characters does not
// flood the failure output.
void PrintTo(const BadRow& row, std::ostream* out) {
    *out << row.name;
}
// Names each instance after its row's name, which gtest requires to be made of letters, digits and
// underscores.
std::string BadName(const testing::TestParamInfo<BadRow>& row) {
    return row.param.name;
}

class DescribedBadTest : public testing::TestWithParam<BadRow> {};
TEST_P(DescribedBadTest, IsAnErrorThatSaysWhat) {
    // Uses five-byte pieces and a 4096-byte bound, so only the oversized rows go past the bound.
    const DescribedPackets reader = Fed(GetParam().text, 5, 4096);
    ASSERT_TRUE(reader.Failed());
    EXPECT_NE(reader.Error().find(GetParam().error), std::string::npos) << reader.Error();
}
// CutShort stops kOutput at 300 bytes, inside the packets. TooDeep opens 100 arrays and must fail
// on depth rather than on the early end. PacketEntryTooLong puts 70,000 bytes into one packet
// entry and gets its own message. DescriptionPastItsBound puts 5000 bytes into the part that is
// kept.
const BadRow kBad[] = {
    {"Nothing", "", "printed no description"},
    {"CutShort", std::string(kOutput.substr(0, 300)), "ends before its end"},
    {"NotAnObject", "[1, 2]", "is not a JSON object"},
    {"TextBeforeIt", "ffprobe: warning\n{}", "is not a JSON object"},
    {"TextAfterIt", "{} {}", "more after its description's end"},
    {"BracketsCrossed", R"({"streams": [ { ] })", "brackets that do not match"},
    {"ClosedTooOften", "{}}", "more after its description's end"},
    {"TooDeep", std::string(R"({"format": )") + std::string(100, '['), "nests deeper"},
    {"PacketWithoutSize", R"({"packets": [ { "stream_index": 0 } ]})",
     "no stream number or no size"},
    {"PacketNotAnObject", R"({"packets": [ 5 ]})", "not a packet"},
    {"PacketMalformedMember", R"({"packets": [ { "size" "4" } ]})", "not an object of members"},
    {"PacketBadSize", R"({"packets": [ { "stream_index": 0, "size": "-4" } ]})", "no packet size"},
    {"PacketBadPosition", R"({"packets": [ { "stream_index": 0, "size": "4", "pos": "x" } ]})",
     "a position that is not a number"},
    {"PacketEntryTooLong",
     R"({"packets": [ { "stream_index": 0, "size": "4", "x": ")" + std::string(70000, 'a') +
         R"(" } ]})",
     "longer than any real one"},
    {"DescriptionPastItsBound", R"({"format": { "x": ")" + std::string(5000, 'a') + R"(" } })",
     "description passed"},
};
INSTANTIATE_TEST_SUITE_P(Outputs, DescribedBadTest, testing::ValuesIn(kBad), BadName);

TEST(DescribedPacketsTest, TheDescriptionBoundIsSaidAsTooLong) {
    // The last row is DescriptionPastItsBound. Fed in 64-byte pieces, its text is said to be too
    // long, and what is held stays within the bound.
    const DescribedPackets reader = Fed(kBad[std::size(kBad) - 1].text, 64, 4096);
    EXPECT_TRUE(reader.TooLong());
    EXPECT_LE(reader.Description().size(), 4096U);
    // kOutput under the default bound is not said to be too long.
    EXPECT_FALSE(Fed(kOutput, 64).TooLong());
}

TEST(DescribedPacketsTest, PacketsBeyondTheBoundAreNotHeld) {
    // A film's packets are many times the description's bound: they are
    // counted, not kept.
    std::string text = R"({ "packets": [)";
    // Each entry is 35 bytes plus a comma before every entry but the first. That comes to some
    // 720,000 bytes in all, about 175 times the 4096-byte bound.
    for (int i = 0; i < 20000; ++i) {
        text += std::string(i == 0 ? "" : ",") + R"({ "stream_index": 0, "size": "10" })";
    }
    text += R"(], "format": {} })";
    const DescribedPackets reader = Fed(text, 4096, 4096);
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    EXPECT_EQ(reader.Packets().Find(0)->packets, 20000);
    // No entry has a pos, so there is no furthest position.
    EXPECT_FALSE(reader.Packets().FurthestPos());
}

} // namespace
} // namespace quillmere::fit
