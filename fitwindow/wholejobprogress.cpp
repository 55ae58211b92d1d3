/*
 * Turns the engine's per-step reports into one percentage and a time estimate for the whole job.
 * Each step has a weight. WeightDone adds the weights of the steps behind the current one to the
 * current step's fraction. WeightTotal grows with the highest try seen, so a further try adds to
 * the total. Update takes each report, and Step and Text describe the last one.
 */
#include "wholejobprogress.h"

#include "peoplenumbers.h"

#include <algorithm>
#include <cmath>

namespace quillmere::fitwindow {

namespace {

// What each pass costs, against the first pass: encoding the audio is quick,
// and a second pass runs the full encoder where the first runs a fast analysis.
constexpr double kAudioWeight = 0.15;
constexpr double kFirstWeight = 1.0;
constexpr double kTryWeight = 1.5;

// The pace is trusted once this much of the job and this much time have gone by:
// encoders start slowly, and the first seconds would promise hours.
constexpr double kPaceFromShare = 0.05;
constexpr double kPaceFromSeconds = 3.0;

} // namespace

WholeJobProgress::WholeJobProgress(bool encodesAudio) : encodesAudio_(encodesAudio) {}

double WholeJobProgress::WeightTotal() const {
    // At least one try counts before any is seen. For example, with audio the total starts at 0.15
    // + 1 + 1.5 = 2.65.
    return (encodesAudio_ ? kAudioWeight : 0) + kFirstWeight + kTryWeight * std::max(1, tries_);
}

double WholeJobProgress::WeightDone(const fit::JobProgress& progress) const {
    const double audio = encodesAudio_ ? kAudioWeight : 0;
    const double fraction = std::clamp(progress.fraction, 0.0, 1.0);
    // The tries finished before the current one, each at full weight.
    const double triesBefore = kTryWeight * std::max(0, tries_ - 1);
    switch (progress.state) {
    case fit::JobState::NotStarted:
        return 0;
    case fit::JobState::AudioPass:
        return audio * fraction;
    case fit::JobState::MeasuringAudio:
    case fit::JobState::SamplingPicture:
    case fit::JobState::MeasuringSample:
        return audio;
    case fit::JobState::FirstPass:
        return audio + kFirstWeight * fraction;
    case fit::JobState::SecondPass:
        // For example, try 2 half done is 0.15 + 1 + 1.5 + 0.75 = 3.4 out of 4.15, which is 81 %.
        return audio + kFirstWeight + triesBefore + kTryWeight * fraction;
    case fit::JobState::Judging:
    case fit::JobState::CheckingEnd:
    case fit::JobState::MeasuringPicture:
    case fit::JobState::Done:
    case fit::JobState::Failed:
    case fit::JobState::Cancelled:
        // During the checks and at the end, the current try counts as done; before any try, only
        // the first pass does.
        return audio + kFirstWeight + triesBefore + (tries_ > 0 ? kTryWeight : 0);
    }
    return 0;
}

void WholeJobProgress::Update(const fit::JobProgress& progress, double elapsedSeconds) {
    // tries_ never falls, so the total never shrinks.
    tries_ = std::max(tries_, progress.tryNumber);
    last_ = progress;
    const double done = WeightDone(progress);
    const double total = WeightTotal();
    const double share = std::clamp(done / total, 0.0, 1.0);
    // Below 100 until the job has ended: the last check still runs.
    percent_ = std::max(percent_, std::min(99, static_cast<int>(std::floor(share * 100))));
    if (share >= kPaceFromShare && elapsedSeconds >= kPaceFromSeconds) {
        // Elapsed time per unit of weight, times the weight left. For example, 60 s for 1 of 2.65
        // gives 99 s left. Past the threshold, done is above 0.
        secondsLeft_ = elapsedSeconds / done * (total - done);
    } else {
        secondsLeft_.reset();
    }
}

std::string WholeJobProgress::Step() const {
    // Names the try of the last report, not the highest try seen.
    const std::string attempt = "try " + std::to_string(last_.tryNumber);
    switch (last_.state) {
    case fit::JobState::NotStarted:
        return "Starting";
    case fit::JobState::AudioPass:
        return "Encoding the audio";
    case fit::JobState::MeasuringAudio:
        return "Measuring the audio";
    case fit::JobState::SamplingPicture:
    case fit::JobState::MeasuringSample:
        return "Trying picture sizes";
    case fit::JobState::FirstPass:
        return "Studying the video (first pass)";
    case fit::JobState::SecondPass:
        return "Making the video, " + attempt + " at " + budget::ToGroupedString(last_.videoKbps) +
               " kbit/s";
    case fit::JobState::Judging:
        return "Checking the size of " + attempt;
    case fit::JobState::CheckingEnd:
        return "Checking that " + attempt + " is whole";
    case fit::JobState::MeasuringPicture:
        return "Comparing the picture with the source";
    case fit::JobState::Done:
        return "Done";
    case fit::JobState::Failed:
        return "Failed";
    case fit::JobState::Cancelled:
        return "Cancelled";
    }
    return {};
}

std::string WholeJobProgress::Text() const {
    std::string text = Step() + " — " + std::to_string(percent_) + " %";
    if (secondsLeft_) {
        text += ", about " + ClockText(*secondsLeft_) + " left";
    }
    return text;
}

} // namespace quillmere::fitwindow
