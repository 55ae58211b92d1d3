#include "wholejobprogress.h"

#include <gtest/gtest.h>

namespace quillmere::fitwindow {
namespace {

using fit::JobState;

fit::JobProgress At(JobState state, double fraction, int tryNumber = 0) {
    fit::JobProgress progress;
    progress.state = state;
    progress.fraction = fraction;
    progress.tryNumber = tryNumber;
    progress.videoKbps = tryNumber > 0 ? 3707 : 0;
    return progress;
}

TEST(WholeJobProgress, NeverGoesBackFromTheAudioToTheLastTry) {
    WholeJobProgress job(true);
    const std::vector<fit::JobProgress> events{
        At(JobState::AudioPass, 0.5), At(JobState::AudioPass, 1), At(JobState::MeasuringAudio, 0),
        At(JobState::FirstPass, 0), At(JobState::FirstPass, 0.7), At(JobState::SecondPass, 0, 1),
        At(JobState::SecondPass, 1, 1), At(JobState::Judging, 0, 1),
        // Over the limit: a second try starts, and the job is longer than it seemed.
        At(JobState::SecondPass, 0, 2), At(JobState::SecondPass, 0.5, 2),
        At(JobState::Judging, 0, 2)};
    int before = 0;
    double seconds = 0;
    for (const fit::JobProgress& event : events) {
        job.Update(event, seconds += 2);
        EXPECT_GE(job.Percent(), before) << job.Text();
        before = job.Percent();
    }
    EXPECT_GT(job.Percent(), 80);
    EXPECT_LT(job.Percent(), 100); // the last check has not ended
    job.Finish();
    EXPECT_EQ(job.Percent(), 100);
}

TEST(WholeJobProgress, TheTimeLeftIsForTheWholeJobAtItsOwnPace) {
    WholeJobProgress job(false);
    // The first seconds promise nothing: encoders start slowly.
    job.Update(At(JobState::FirstPass, 0.02), 2);
    EXPECT_FALSE(job.SecondsLeft());
    EXPECT_EQ(job.Text(), "Studying the video (first pass) — 0 %");
    // Half the first pass in 10 s: the first pass weighs 1 and a try 1.5, so
    // 0.5 of 2.5 took 10 s, and 2 are left: 40 s.
    job.Update(At(JobState::FirstPass, 0.5), 10);
    ASSERT_TRUE(job.SecondsLeft());
    EXPECT_DOUBLE_EQ(*job.SecondsLeft(), 40);
    EXPECT_EQ(job.Text(), "Studying the video (first pass) — 20 %, about 0:40 left");
    job.Update(At(JobState::SecondPass, 0.5, 1), 35);
    EXPECT_EQ(job.Step(), "Making the video, try 1 at 3,707 kbit/s");
}

} // namespace
} // namespace quillmere::fitwindow
