#pragma once

// The make-it-fit loop as a state machine that never blocks: each state runs
// one child process (ffmpeg or ffprobe), and Advance() moves on when the
// child has something to say or has ended. A front end watches the fds of
// WatchedFds() in its own event loop (poll(), QSocketNotifier) and calls
// Advance(); RunFitJob() is that loop for a terminal.
//
// States and the files that exist in each, all in the job's own folder:
//   AudioPass       encoding the audio tracks once      audio (being written)
//   MeasuringAudio  reading the audio's real bytes      audio
//   SamplingPicture a sample at a candidate size        audio, sample (being written)
//   MeasuringSample the sample against the source       audio, sample
//   FirstPass       the encoder's statistics            audio, pass logs
//   SecondPass      try n at a rate                     audio, pass logs, try, best
//   Judging         the try's streams, packet by packet  audio, pass logs, try, best
//   CheckingEnd     decoding the try's last seconds      audio, pass logs, try, best
//   MeasuringPicture the kept file against the source    audio, pass logs, best
//   Done            the kept file is under its final name; the folder is gone
//   Failed, Cancelled                                   the folder is gone
// "best" is the fitting file kept so far; a try replaces it only when it fits,
// is whole and is larger. No state leaves a file over the limit, or one cut
// short, under the final name. Which try is kept and what comes next is the
// try policy's (trypolicy.h); children start through a ChildRunner. The two
// sampling states run, for --scale auto only, once for each candidate size
// that heightchoice.h asks to measure.

#include "childrunner.h"
#include "fitplan.h"
#include "fitrequest.h"
#include "jobfolder.h"
#include "packettally.h"
#include "progressreading.h"
#include "sourcehold.h"
#include "trypolicy.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {

enum class JobState {
    NotStarted,
    AudioPass,
    MeasuringAudio,
    SamplingPicture,
    MeasuringSample,
    FirstPass,
    SecondPass,
    Judging,
    CheckingEnd,
    MeasuringPicture,
    Done,
    Failed,
    Cancelled
};

[[nodiscard]] std::string_view JobStateName(JobState state); // "first pass"

enum class JobEnd {
    Fitted,         // the output fits and is under its final name
    DidNotFit,      // the tries or the encoder's floor ran out; no output
    EncoderMissing, // no ffmpeg or ffprobe
    EncoderFailed,  // ffmpeg failed, or made a file that is not what was asked
    DiskFull,       // no space for the work files; they are removed
    OutputRefused,  // the output exists, is the source, or cannot be written
    SourceChanged,  // the source was replaced or changed while the job read it
    Stalled,        // a child made no progress and used no processor for too long
    Cancelled
};

struct JobProgress {
    JobState state = JobState::NotStarted;
    int tryNumber = 0;                 // in SecondPass and Judging
    budget::Int128 videoKbps = 0;      // the rate of the pass running
    double fraction = 0;               // of this pass, 0 to 1
    std::optional<double> speed;       // times real time
    std::optional<double> secondsLeft; // of this pass
};

struct JobResult {
    JobEnd end = JobEnd::Cancelled;
    std::string message;                       // what happened, for the user
    std::vector<TryRecord> tries;              // every judged try, in order
    std::int64_t outputBytes = 0;              // the kept file's, when Fitted
    std::optional<std::int64_t> smallestBytes; // the smallest try's, when it did not fit
    std::vector<std::string> encoderLines;     // the failed program's last lines
    std::string failedProgram;                 // its name: "ffmpeg", "ffprobe"
    std::string failedCommand;                 // the command that failed, to repeat it
    bool outputExists = false;                 // refused: the output exists and may be replaced
    std::optional<double> pictureSsim;         // the kept file's likeness to the source, 0 to 1
    // --scale auto: the candidates with their figures, and the one chosen.
    std::vector<HeightCandidate> heightCandidates;
    std::optional<HeightChoice> heightChoice;
};

struct JobEvents {
    std::function<void(const JobProgress&)> progress;
    std::function<void(const std::string&)> note; // a line about each step and try
};

// A child that writes nothing and uses no processor for this long is ended.
inline constexpr double kDefaultStallSeconds = 60;

class FitJob {
public:
    FitJob(FitRequest request, FitPlan plan, JobEvents events,
           std::unique_ptr<ChildRunner> runner = ProcessRunner());
    ~FitJob(); // cancels a job still running
    FitJob(const FitJob&) = delete;
    FitJob& operator=(const FitJob&) = delete;

    void Start();
    // The fds to watch for reading while the job runs; empty once it is finished.
    [[nodiscard]] std::vector<int> WatchedFds() const;
    // Reads what the running child wrote and moves on if it has ended.
    void Advance();
    // Ends the running child and removes every file the job made; within a second.
    void Cancel();

    [[nodiscard]] bool Finished() const;
    [[nodiscard]] JobState State() const { return state_; }
    [[nodiscard]] const JobResult& Result() const { return result_; }
    // The job's files that exist now.
    [[nodiscard]] std::vector<std::filesystem::path> ExistingFiles() const;
    // How long a child may make no progress before it is ended (for tests).
    void SetStallSeconds(double seconds) { stallSeconds_ = seconds; }

private:
    void Launch(JobState state, std::vector<std::string> command, bool reportsProgress);
    void Finish(JobEnd end, std::string message);
    void Failed(const std::string& what);
    [[nodiscard]] bool DiskLooksFull() const;
    [[nodiscard]] bool SourceStillHeld();
    void ChildEnded(const platform::ChildExit& exit);
    void CheckStall();
    void AfterAudioPass();
    void AfterMeasuring();
    void AfterBudget();
    void SampleNext();
    void AfterSample(bool measured);
    void StartFirstPass();
    void StartTry(budget::Int128 kbps);
    void AfterTry();
    void AfterJudging();
    void AfterCheckingEnd();
    void Conclude(TryStop stop);
    void Publish();
    void Report();

    FitRequest request_;
    FitPlan plan_;
    JobEvents events_;
    JobState state_ = JobState::NotStarted;
    JobResult result_;
    std::unique_ptr<ChildRunner> runner_;
    std::optional<JobFolder> folder_;
    std::optional<SourceHold> sourceHold_;
    JobPaths paths_;
    std::unique_ptr<RunningChild> child_;
    double stallSeconds_ = kDefaultStallSeconds;
    std::chrono::steady_clock::time_point lastSign_; // of the child's progress
    std::optional<double> lastCpu_;
    std::vector<std::string> command_;
    bool reportsProgress_ = false;
    ProgressReader progress_;
    PacketTally tally_;         // of the encoded audio, or of a try
    std::string childErr_;      // the last part only
    budget::StreamSet streams_; // the budget, with the measured audio once known
    budget::Int128 firstKbps_ = 0;
    budget::Int128 tryKbps_ = 0;
    std::int64_t tryBytes_ = 0;
    std::optional<TryRecord> best_;
    std::vector<HeightCandidate> candidates_; // --scale auto's, with their figures
    std::size_t sampling_ = 0;                // the candidate being measured
};

// Runs a started job to its end on the calling thread. `wakeFd` (may be -1)
// is watched too, so that a signal handler writing to a pipe wakes the loop;
// the job is cancelled as soon as `stopRequested` returns true.
void RunFitJob(FitJob& job, int wakeFd, const std::function<bool()>& stopRequested);

} // namespace quillmere::fit
