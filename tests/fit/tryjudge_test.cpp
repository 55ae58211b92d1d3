// Whether a try is whole, judged from its packet listing: every stream there,
// starting where it should against the others, to its end, in the counts
// asked for.

#include "tryjudge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {
namespace {

using budget::Rational;

// A stream's packets in the listing: from `start` for `seconds`, each
// `every` long (as ffprobe's csv writes them).
struct Run {
    int index;
    double start;
    double seconds;
    double every;
};

std::string Listing(const std::vector<Run>& runs) {
    std::string text;
    for (const Run& run : runs) {
        const auto count = static_cast<long>(run.seconds / run.every + 0.5);
        for (long i = 0; i < count; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "%d,%.6f,%.6f,100\n", run.index,
                          run.start + static_cast<double>(i) * run.every, run.every);
            text += line;
        }
    }
    return text;
}

// 15 s at 30 fps and one AAC track at 48 kHz (46.875 packets a second).
FitPlan Plan(Rational audioStart = Rational(0)) {
    FitPlan plan;
    plan.durationSeconds = Rational(15);
    plan.framesPerSecond = Rational(30);
    plan.streams.audioPacketsPerSecond = Rational(48000, 1024);
    PlannedAudio audio;
    audio.startSeconds = audioStart;
    audio.durationSeconds = Rational(15) - audioStart;
    plan.audio.push_back(audio);
    return plan;
}

struct JudgeRow {
    const char* name;
    Rational audioStart; // as planned
    std::vector<Run> listing;
    const char* problem; // a part of the message, or nullptr when whole
};

constexpr double kFrame = 1.0 / 30;
constexpr double kPacket = 1024.0 / 48000;

const JudgeRow kRows[] = {
    {"Whole", Rational(0), {{0, 0, 15, kFrame}, {1, 0, 15, kPacket}}, nullptr},
    // A transport stream's clock starts at 1.4 s: times count from the earliest.
    {"LateClockIsNoFault", Rational(0), {{0, 1.4, 15, kFrame}, {1, 1.4, 15, kPacket}}, nullptr},
    // AAC's priming packet before the picture's first frame.
    {"AudioPrimingIsNoFault",
     Rational(0),
     {{0, 0, 15, kFrame}, {1, -0.021, 15.02, kPacket}},
     nullptr},
    {"VideoStoppedEarly",
     Rational(0),
     {{0, 0, 5, kFrame}, {1, 0, 15, kPacket}},
     "the video stops at 5.000 s of the 15.000 s asked for"},
    {"AudioCutShort",
     Rational(0),
     {{0, 0, 15, kFrame}, {1, 0, 6.39, kPacket}},
     "audio track 1 stops at"},
    {"AudioMissing", Rational(0), {{0, 0, 15, kFrame}}, "audio track 1 is missing"},
    // The sound moved 0.4 s ahead of the picture it belongs to.
    {"OffsetLost",
     Rational(398, 1000),
     {{0, 0, 15, kFrame}, {1, 0, 15, kPacket}},
     "audio track 1 starts at 0.000 s where it should start at 0.398 s"},
    {"OffsetKept", Rational(398, 1000), {{0, 0, 15, kFrame}, {1, 0.398, 14.602, kPacket}}, nullptr},
    // Frames missing inside the span, as a damaged file holds them.
    {"FramesMissing",
     Rational(0),
     {{0, 0, 7, kFrame}, {0, 8, 7, kFrame}, {1, 0, 15, kPacket}},
     "the video holds 420 of the 450 frames asked for"},
};

class TryJudgeTest : public testing::TestWithParam<JudgeRow> {};

TEST_P(TryJudgeTest, FindsWhatIsShortOrMisplaced) {
    const JudgeRow& row = GetParam();
    PacketTally tally;
    tally.Feed(Listing(row.listing));
    tally.Finish();
    const std::optional<std::string> problem =
        JudgeTryStreams(ExpectedStreamsOf(Plan(row.audioStart)), tally);
    if (row.problem == nullptr) {
        EXPECT_FALSE(problem) << *problem;
    } else {
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(row.problem), std::string::npos) << *problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Listings, TryJudgeTest, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TryJudge, AnUnreadableListingIsNoWholeFile) {
    PacketTally tally;
    tally.Feed("not,a,packet,line\n");
    tally.Finish();
    ASSERT_TRUE(JudgeTryStreams(ExpectedStreamsOf(Plan()), tally));
}

} // namespace
} // namespace quillmere::fit
