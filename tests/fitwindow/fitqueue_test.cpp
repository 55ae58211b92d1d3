/*
 * Drives a FitQueue built from one session with the discord target chosen. Rows are added by path
 * and each is read with a stated clip, then the queue is stepped as the window steps it: Start or
 * Next gives a NextStep naming a row, Began, Progressed and Ended report on that row, and the next
 * Next picks the following one. A table of runs checks each row's final state and the queue's
 * summary sentence. Single tests cover waiting on a row still being read, the queue's share,
 * removal and selection, choices carried to new rows, Replace, Retry and clashing output names.
 * Add, Replace and Retry are refused while the queue runs, and Remove is refused for the row being
 * made.
 */
#include "fitqueue.h"
#include "statedclip.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace quillmere::fitwindow {
namespace {

using budget::Container;
using budget::Rational;
using fit::JobEnd;
using Kind = NextStep::Kind;
using fixtures::StatedClip;

// Every queue here starts from this session, so rows added later carry the discord target, as
// TargetName shows in the test of a new row's choices.
FitSession Form() {
    budget::TargetPreset discord;
    discord.name = "discord";
    discord.description = "Discord upload";
    discord.bytes = 20'000'000;
    discord.unit = "MB";
    discord.checked = "2026-12-17";
    budget::TargetPresetList targets;
    targets.presets = {discord};
    FitSession form(targets);
    form.ChooseTarget("discord");
    return form;
}

// Adds a row for each path and reads it, unless its path is in `unread`.
std::vector<int> AddRead(FitQueue& queue, const std::vector<std::string>& paths) {
    std::vector<int> ids;
    for (const std::string& path : paths) {
        // Add gives an empty result when it refuses a row, so the dereference needs the queue to
        // be idle. SourceRead hands the row's session the clip's facts; without them Next would
        // wait for the row to be read.
        ids.push_back(*queue.Add(path));
        queue.SessionOf(ids.back())->SourceRead(StatedClip(path));
    }
    return ids;
}

std::string StatesOf(const FitQueue& queue) {
    // at throws for a state missing from the table, so a RowState added later fails loudly here
    // instead of printing nothing.
    static const std::map<RowState, std::string> kWords{{RowState::Waiting, "waiting"},
                                                        {RowState::Making, "making"},
                                                        {RowState::Done, "done"},
                                                        {RowState::Failed, "failed"},
                                                        {RowState::Cancelled, "cancelled"}};
    std::string states;
    for (const QueueRow& row : queue.Rows()) {
        // Joins the states with commas in row order, so three rows read as "done,failed,done".
        states += (states.empty() ? "" : ",") + kWords.at(row.state);
    }
    return states;
}

// Runs the queue as the window does: each row to its end (`ends` by the
// row's place, Fitted otherwise), the queue's share checked never to go back.
void RunToTheEnd(FitQueue& queue, const std::map<std::size_t, JobEnd>& ends) {
    int before = 0;
    // The loop ends at the first step that is not Run, which is what happens after a cancel as
    // well as when every row is over.
    for (NextStep step = queue.Start(); step.kind == Kind::Run; step = queue.Next()) {
        std::size_t place = 0;
        // Rows are found by their place in Rows(), which is what `ends` is keyed by. Ids need not
        // equal places, and the scan needs step.id to be among the rows.
        while (queue.Rows()[place].id != step.id) {
            ++place;
        }
        queue.Began(step.id);
        // The fall from 60 to 40 checks that a row's progress going back never lowers the queue's
        // share.
        for (const int percent : {10, 60, 40, 100}) {
            queue.Progressed(step.id, percent);
            EXPECT_GE(queue.Percent(), before);
            before = queue.Percent();
        }
        const auto end = ends.find(place);
        // Every row reports the same output size; only the kind of end differs between rows.
        queue.Ended(step.id, end == ends.end() ? JobEnd::Fitted : end->second, "ended", 19'000'000);
        if (queue.Running()) {
            EXPECT_GE(queue.Percent(), before);
        }
    }
}

// One run: setUp adds and prepares the rows, ends gives a row's end by its place, and states and
// text are what StatesOf and Text must say when the run is over.
struct RunCase {
    const char* name;
    std::function<void(FitQueue&)> setUp;
    std::map<std::size_t, JobEnd> ends;
    const char* states;
    const char* text;
};

class QueueRun : public testing::TestWithParam<RunCase> {};

TEST_P(QueueRun, RowsAreMadeInTurnAndEachEndsAsItShould) {
    FitQueue queue(Form());
    GetParam().setUp(queue);
    RunToTheEnd(queue, GetParam().ends);
    EXPECT_FALSE(queue.Running());
    EXPECT_EQ(StatesOf(queue), GetParam().states);
    EXPECT_EQ(queue.Text(), GetParam().text);
}

const RunCase kRuns[] = {
    {"ThreeOneAfterAnother",
     [](FitQueue& q) {
         AddRead(q, {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"});
     },
     {},
     "done,done,done",
     "3 of 3 videos made."},
    {"AFailureLeavesTheOthersGoing",
     [](FitQueue& q) {
         // Row 1 ends in EncoderFailed; the summary counts it as "1 not", and row 2 is still made.
         AddRead(q, {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"});
     },
     {{1, JobEnd::EncoderFailed}},
     "done,failed,done",
     "2 of 3 videos made, 1 not."},
    {"CancelStopsTheQueueAndTheRestWait",
     [](FitQueue& q) {
         // After row 1 is cancelled, Next no longer gives Run, so row 2 stays waiting and the
         // summary names it as waiting.
         AddRead(q, {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"});
     },
     {{1, JobEnd::Cancelled}},
     "done,cancelled,waiting",
     "1 of 3 videos made, 1 cancelled; 1 waiting."},
    {"AnUnreadableFileIsNotMadeAndTheNextIs",
     [](FitQueue& q) {
         AddRead(q, {"/v/a.mp4"});
         // The middle row's probe fails as not a video. It ends failed without ever being begun,
         // and the run goes on to the third row.
         q.SessionOf(*q.Add("/v/notes.mp4"))
             ->SourceFailed("/v/notes.mp4", fit::ProbeError{fit::ProbeFailure::NotVideo, "no"});
         AddRead(q, {"/v/c.mp4"});
     },
     {},
     "done,failed,done",
     "2 of 3 videos made, 1 not."},
    {"TheSameVideoTwiceIsMadeOnce",
     [](FitQueue& q) {
         // The second row for the same path ends failed, so the video is made only once.
         AddRead(q, {"/v/a.mp4", "/v/a.mp4"});
     },
     {},
     "done,failed",
     "1 of 2 videos made, 1 not."},
    {"RowsAlreadyEndedAreNotMadeAgain",
     [](FitQueue& q) {
         // Both rows are ended before c is added, so the later run holds c alone: the summary
         // reads 1 of 1, while the earlier rows keep their done and cancelled states.
         const auto ids = AddRead(q, {"/v/a.mp4", "/v/b.mp4"});
         q.Start();
         q.Began(ids[0]);
         q.Ended(ids[0], JobEnd::Fitted, "made", 1);
         q.Began(ids[1]);
         q.Ended(ids[1], JobEnd::Cancelled, "cancelled", 0);
         AddRead(q, {"/v/c.mp4"});
     },
     {},
     "done,cancelled,done",
     "1 of 1 video made."},
};

INSTANTIATE_TEST_SUITE_P(Queue, QueueRun, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<RunCase>& row) {
                             // The case name becomes the test's name, so it must be a valid gtest
                             // parameter name with no spaces.
                             return std::string(row.param.name);
                         });

TEST(Queue, ARowBeingReadIsWaitedForNotSkipped) {
    FitQueue queue(Form());
    const int first = AddRead(queue, {"/v/a.mp4"}).front();
    // Added but not read, this row stays in the being-read state until SourceRead is called.
    const int second = *queue.Add("/v/b.mp4");
    EXPECT_EQ(queue.StateText(second), "Being read");
    NextStep step = queue.Start();
    ASSERT_EQ(step.kind, Kind::Run);
    EXPECT_EQ(step.id, first);
    queue.Began(first);
    // While a row is being made, Next hands out nothing to run, yet Running stays true.
    EXPECT_EQ(queue.Next().kind, Kind::Finished) << "one row at a time";
    EXPECT_TRUE(queue.Running());
    queue.Ended(first, JobEnd::Fitted, "made", 1);
    step = queue.Next();
    // With the first row over and the second still unread, Next waits for that row instead of
    // skipping it or finishing.
    EXPECT_EQ(step.kind, Kind::WaitForReading);
    EXPECT_EQ(step.id, second);
    queue.SessionOf(second)->SourceRead(StatedClip("/v/b.mp4"));
    step = queue.Next();
    EXPECT_EQ(step.kind, Kind::Run);
    EXPECT_EQ(step.id, second);
}

TEST(Queue, TheQueuesShareWeighsEveryRowAlike) {
    FitQueue queue(Form());
    const auto ids = AddRead(queue, {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4", "/v/d.mp4"});
    EXPECT_EQ(queue.Percent(), 0);
    EXPECT_EQ(queue.Text(), "");
    queue.Start();
    queue.Began(ids[0]);
    queue.Progressed(ids[0], 50);
    // Four rows weigh a quarter each: half of the first is 50 / 4 = 12.5, shown as 12.
    EXPECT_EQ(queue.Percent(), 12);
    EXPECT_EQ(queue.Text(), "Video 1 of 4 — 12 % of the queue");
    queue.Progressed(ids[0], 30); // a row's own share never goes back either
    EXPECT_EQ(queue.StateText(ids[0]), "Making — 50 %");
    queue.Ended(ids[0], JobEnd::DidNotFit, "It did not fit.", 0);
    EXPECT_EQ(queue.Percent(), 25); // a failed row is over, as a made one
    EXPECT_EQ(queue.StateText(ids[0]), "It did not fit.");
    // A waiting row removed leaves the run: the rest is a larger share each.
    ASSERT_TRUE(queue.Remove(ids[3]));
    // With three rows left in the run and one of them over, the share is 1 / 3 = 33 %.
    EXPECT_EQ(queue.Percent(), 33);
    ASSERT_EQ(queue.Next().id, ids[1]);
    queue.Began(ids[1]);
    EXPECT_EQ(queue.Text(), "Video 2 of 3 — 33 % of the queue");
}

TEST(Queue, OnlyARowNotBeingMadeCanBeRemoved) {
    FitQueue queue(Form());
    const auto ids = AddRead(queue, {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"});
    // The selection sits on the second row, so removing that row shows where the selection moves.
    queue.Select(ids[1]);
    queue.Start();
    queue.Began(ids[0]);
    EXPECT_FALSE(queue.Remove(ids[0]));
    EXPECT_FALSE(queue.Add("/v/d.mp4")) << "nothing is added while the queue runs";
    ASSERT_TRUE(queue.Remove(ids[1]));
    EXPECT_EQ(queue.Selected(), ids[2]) << "the selection moves to the next row";
    ASSERT_TRUE(queue.Remove(ids[2]));
    // With only the first row left, the selection falls back to it.
    EXPECT_EQ(queue.Selected(), ids[0]);
    // A removed id is no longer in the queue, so a second Remove of it is refused.
    EXPECT_FALSE(queue.Remove(ids[2]));
    queue.Ended(ids[0], JobEnd::Fitted, "made", 1);
    EXPECT_EQ(queue.Next().kind, Kind::Finished);
    EXPECT_FALSE(queue.Running());
}

TEST(Queue, ANewRowTakesTheSelectedRowsChoicesAndANameOfItsOwn) {
    FitQueue queue(Form());
    const int first = AddRead(queue, {"/v/a.mp4"}).front();
    FitSession& chosen = *queue.SessionOf(first);
    // Each of these choices is made on the first row before the second is added, to show which of
    // them are copied.
    chosen.ChooseContainer(Container::Mkv);
    chosen.SetMargin(3);
    chosen.ChooseHeight(360);
    chosen.ChooseTrack(0, fit::AudioChoice::Drop);
    chosen.TypeOutput("/elsewhere/mine.mkv");
    const int second = AddRead(queue, {"/v/b.mp4"}).front();
    const FitSession& added = *queue.SessionOf(second);
    EXPECT_EQ(added.TargetName(), "discord");
    EXPECT_EQ(added.ChosenContainer(), Container::Mkv);
    EXPECT_EQ(added.Form().marginPercent, Rational(3));
    EXPECT_EQ(added.Form().height, 360);
    // The typed output is not carried: the new row's name comes from its own path, the discord
    // target and the carried MKV container.
    EXPECT_EQ(added.Output(), "/v/b-discord.mkv");
    EXPECT_EQ(added.Form().audio.front().choice, fit::AudioChoice::Encode)
        << "the tracks are the video's own";
    // A row's choices are its own: the first's stay as they were.
    queue.SessionOf(second)->ChooseContainer(Container::Mp4);
    EXPECT_EQ(queue.SessionOf(first)->ChosenContainer(), Container::Mkv);

    // The last row removed, the next video still gets its choices.
    ASSERT_TRUE(queue.Remove(first));
    ASSERT_TRUE(queue.Remove(second));
    const int third = AddRead(queue, {"/v/c.mp4"}).front();
    // Even with every row removed, the last choices made (MP4, from the second row) go to the next
    // row added.
    EXPECT_EQ(queue.SessionOf(third)->ChosenContainer(), Container::Mp4);
    EXPECT_EQ(queue.Selected(), third);
}

TEST(Queue, OneVideoIsReplacedAsTheWindowAlwaysDidNeverOneOfSeveral) {
    FitQueue queue(Form());
    // With an empty queue, Replace adds a row and gives its id.
    const int only = *queue.Replace("/v/a.mp4");
    queue.SessionOf(only)->SourceRead(StatedClip("/v/a.mp4"));
    queue.Start();
    queue.Began(only);
    EXPECT_FALSE(queue.Replace("/v/b.mp4"));
    queue.Ended(only, JobEnd::Fitted, "made", 1);
    EXPECT_EQ(queue.Next().kind, Kind::Finished);
    // After the run, Replace reuses the one row's id and sets the row back to waiting with its
    // ended text cleared.
    EXPECT_EQ(queue.Replace("/v/b.mp4"), only);
    ASSERT_EQ(queue.Rows().size(), 1U);
    EXPECT_EQ(queue.Rows().front().state, RowState::Waiting);
    EXPECT_TRUE(queue.Rows().front().ended.empty());
    AddRead(queue, {"/v/c.mp4"});
    // With two rows Replace is refused, so one video of several is never swapped out.
    EXPECT_FALSE(queue.Replace("/v/d.mp4"));
}

TEST(Queue, ARowThatEndedIsMadeAgainOnlyWhenAsked) {
    FitQueue queue(Form());
    const auto ids = AddRead(queue, {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"});
    // Only place 0 is keyed, so the first row fails with DiskFull and the other two are made.
    RunToTheEnd(queue, {{0, JobEnd::DiskFull}});
    EXPECT_EQ(StatesOf(queue), "failed,done,done");
    EXPECT_EQ(queue.Start().kind, Kind::Finished) << "nothing waits";
    ASSERT_TRUE(queue.Retry(ids[0]));
    ASSERT_TRUE(queue.Retry(ids[2])); // a made row too, say with other choices
    // Only the two retried rows are in the new run, and the first of them in row order starts.
    NextStep step = queue.Start();
    EXPECT_EQ(step.id, ids[0]);
    queue.Began(ids[0]);
    EXPECT_FALSE(queue.Retry(ids[0])) << "not while it is made";
    EXPECT_FALSE(queue.Retry(ids[1])) << "nor while the queue runs";
    queue.Ended(ids[0], JobEnd::Fitted, "made", 1);
    step = queue.Next();
    EXPECT_EQ(step.id, ids[2]) << "the row made and not asked again is left";
    // The new run holds two rows with one over, so the share is 1 / 2 = 50 % as the second starts.
    EXPECT_EQ(queue.Text(), "Video 2 of 2 — 50 % of the queue");
}

TEST(Queue, TwoRowsSavingUnderOneNameHoldTheSecond) {
    FitQueue queue(Form());
    const auto ids = AddRead(queue, {"/v/a.mp4", "/w/a.mp4"});
    // The "." makes this path differ as text from the first row's /v/a-discord.mp4 while naming
    // the same file, so the clash is found by what the path means, not by its spelling.
    queue.SessionOf(ids[1])->TypeOutput("/v/./a-discord.mp4");
    EXPECT_EQ(queue.Blocked(ids[0]), "");
    // Only the later row is held; the first row keeps its name and can still be made.
    EXPECT_EQ(queue.Blocked(ids[1]),
              "Another video in the queue is saved as a-discord.mp4: choose another name.");
    queue.SessionOf(ids[1])->TypeOutput("/v/a2.mp4");
    EXPECT_EQ(queue.Blocked(ids[1]), "");
}

} // namespace
} // namespace quillmere::fitwindow
