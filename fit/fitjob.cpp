/*
 * Fits a source file into a byte limit by running one ffmpeg or ffprobe child at a time and moving
 * a state machine on as each child ends. The steps are: an optional audio encode whose packets are
 * tallied to fix the video budget; optional sample encodes, each with an SSIM measure, to choose a
 * picture size; a first pass; and second-pass tries, each judged by a packet listing and a decode
 * of its last seconds. Then comes an SSIM of the kept try, and finally publication. Start runs
 * once, then Advance is called repeatedly (RunFitJob polls the child's descriptors), and
 * ChildEnded dispatches on state_ to the next step. Every ending goes through Finish, which stops
 * any child and removes the work folder.
 */
#include "fitjob.h"

#include "limitrefusal.h"
#include "picturequality.h"
#include "picturesample.h"
#include "quantityparsing.h"
#include "sourceprobe.h"
#include "tryjudge.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

// Enough of a failed ffmpeg's stderr to show its last lines.
constexpr std::size_t kKeptErrorBytes = 8192;
// How many of the kept stderr lines a failed or stalled child leaves in the result.
constexpr std::size_t kShownErrorLines = 8;
// The names of the job's files in its folder, as JobFolder registers them.
const std::vector<std::string> kWorkNames{"audio", "pass*", "try", "best", "sample"};
// Below this much free space a failed or short pass is a full disk's doing:
// ffmpeg 5.1 reports one as many other things ("moov atom not found", a stats
// file that could not be written), or not at all.
constexpr std::uint64_t kNearlyFullBytes = 1024 * 1024;
// The last seconds of a try are decoded, to see that it plays to its end.
constexpr int kDecodedTailSeconds = 2;

// Exact rational arithmetic, rounded to two decimals: 9,500,000 of 10,000,000 gives "95.00 %".
std::string Percent(std::int64_t part, Int128 whole) {
    return budget::ToFixedString(Rational(part) * Rational(100) / Rational(whole), 2) + " %";
}

std::string KbpsText(Int128 kbps) {
    return budget::ToDecimalString(kbps) + " kbit/s";
}

// Walks back from the end, one newline at a time, inserting each line at the front so the result
// keeps the text's order. Empty lines are skipped and not counted. For "a\nb\n" with count 2, the
// trailing newline yields nothing, then "b", then "a" (reached when rfind finds no newline),
// giving ["a", "b"].
std::vector<std::string> LastLines(const std::string& text, std::size_t count) {
    std::vector<std::string> lines;
    std::size_t end = text.size();
    while (end > 0 && lines.size() < count) {
        std::size_t start = text.rfind('\n', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        if (end > start) {
            lines.insert(lines.begin(), text.substr(start, end - start));
        }
        if (start == 0) {
            break;
        }
        end = start - 1;
    }
    return lines;
}

// stat follows symbolic links; any stat failure gives nullopt, which AfterTry reads as "no file
// written".
std::optional<std::int64_t> FileBytes(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

} // namespace

// Words for progress and messages; the final empty string only covers a value outside the listed
// states.
std::string_view JobStateName(JobState state) {
    switch (state) {
    case JobState::NotStarted:
        return "not started";
    case JobState::AudioPass:
        return "audio";
    case JobState::MeasuringAudio:
        return "measuring the audio";
    case JobState::SamplingPicture:
        return "trying picture sizes";
    case JobState::MeasuringSample:
        return "measuring a picture size";
    case JobState::FirstPass:
        return "first pass";
    case JobState::SecondPass:
        return "second pass";
    case JobState::Judging:
        return "checking";
    case JobState::CheckingEnd:
        return "checking the end";
    case JobState::MeasuringPicture:
        return "measuring the picture";
    case JobState::Done:
        return "done";
    case JobState::Failed:
        return "failed";
    case JobState::Cancelled:
        return "cancelled";
    }
    return "";
}

// streams_, firstKbps_ and candidates_ start as the plan's own figures; AfterMeasuring and
// SampleNext may later replace them with measured ones.
FitJob::FitJob(FitRequest request, FitPlan plan, JobEvents events,
               std::unique_ptr<ChildRunner> runner)
    : request_(std::move(request)), plan_(std::move(plan)), events_(std::move(events)),
      runner_(std::move(runner)), streams_(plan_.streams), firstKbps_(plan_.firstKbps),
      candidates_(plan_.heightCandidates) {}

// A running job is cancelled so its child is ended and its work folder removed; a job never
// started or already finished has nothing to undo.
FitJob::~FitJob() {
    if (!Finished() && state_ != JobState::NotStarted) {
        Cancel();
    }
}

bool FitJob::Finished() const {
    return state_ == JobState::Done || state_ == JobState::Failed || state_ == JobState::Cancelled;
}

// RunFitJob polls these; with no child or after the end there is nothing to wait on.
std::vector<int> FitJob::WatchedFds() const {
    if (child_ && !Finished()) {
        return child_->WatchedFds();
    }
    return {};
}

std::vector<std::filesystem::path> FitJob::ExistingFiles() const {
    return folder_ ? folder_->Existing() : std::vector<std::filesystem::path>{};
}

void FitJob::Start() {
    // Start acts only once; later calls do nothing.
    if (state_ != JobState::NotStarted) {
        return;
    }
    // Everything that can be refused is refused before any work.
    if (SameFile(request_.output, request_.source)) {
        Finish(JobEnd::OutputRefused,
               request_.output.string() + " is the source file itself: it is never written over");
        return;
    }
    // lstat does not follow links, so a symbolic link at the output path is refused as not a
    // regular file. A path that does not exist yet passes.
    struct stat output {};
    if (::lstat(request_.output.c_str(), &output) == 0) {
        if (!S_ISREG(output.st_mode)) {
            Finish(JobEnd::OutputRefused,
                   request_.output.string() + " is not a regular file: it is never replaced");
            return;
        }
        if (!request_.replaceOutput) {
            result_.outputExists = true;
            Finish(JobEnd::OutputRefused, request_.output.string() + " exists");
            return;
        }
    }
    // 255 bytes is the usual limit on one name; only the first 40 bytes are shown in the message.
    if (request_.output.filename().string().size() > 255) {
        Finish(JobEnd::OutputRefused, request_.output.filename().string().substr(0, 40) +
                                          "…: the name is longer than a file name may be "
                                          "(255 bytes)");
        return;
    }
    for (const std::string& program : {request_.ffmpeg, request_.ffprobe}) {
        if (!platform::FindProgram(program)) {
            Finish(JobEnd::EncoderMissing,
                   program + " is not installed: install the Debian package ffmpeg "
                             "(apt-get install ffmpeg)");
            return;
        }
    }
    std::string error;
    // The hold is checked again before every launch and before publishing, so a source changed
    // mid-job ends it as SourceChanged.
    sourceHold_ = SourceHold::Open(request_.source, error);
    if (!sourceHold_) {
        Finish(JobEnd::OutputRefused, error);
        return;
    }
    // Leftover folders of earlier stopped jobs are removed before this job's own folder is made.
    const std::vector<std::filesystem::path> cleared =
        JobFolder::RemoveDeadFolders(request_.output, kWorkNames);
    if (events_.note && !cleared.empty()) {
        events_.note("removed the work folder" + std::string(cleared.size() == 1 ? "" : "s") +
                     " of an earlier job that was stopped: " + cleared.front().string() +
                     (cleared.size() > 1 ? " and others" : ""));
    }
    int errorNumber = 0;
    folder_ = JobFolder::Create(request_.output, error, errorNumber);
    if (!folder_) {
        // Only these two errno values count as a full disk; any other failure to make the folder
        // is a refusal.
        const bool full = errorNumber == ENOSPC || errorNumber == EDQUOT;
        Finish(full ? JobEnd::DiskFull : JobEnd::OutputRefused,
               full ? "the disk is full: " + error : error);
        return;
    }
    // Paths come from kWorkNames by position: 0 audio, 1 pass log prefix, 2 try. Later code
    // rebuilds the best and sample paths from folder_->Path(), so the File results for those two
    // are dropped here.
    paths_.encodedAudio = folder_->File(kWorkNames[0]);
    paths_.passLogPrefix = folder_->File(kWorkNames[1]);
    paths_.tryOutput = folder_->File(kWorkNames[2]);
    static_cast<void>(folder_->File(kWorkNames[3]));
    static_cast<void>(folder_->File(kWorkNames[4]));
    // With no track to encode, the plan's budget stands as it is and the job goes straight to the
    // picture-size step.
    if (plan_.EncodesAudio()) {
        Launch(JobState::AudioPass, AudioPassCommand(request_, plan_, paths_), true);
    } else {
        AfterBudget();
    }
}

// Each child gets fresh readers. Its stdout goes either to the progress reader or to the packet
// tally, chosen by reportsProgress, and stderr starts empty, so nothing read from one child
// carries into the next.
void FitJob::Launch(JobState state, std::vector<std::string> command, bool reportsProgress) {
    // Each pass reads the source anew: it must be the file the job began with.
    if (!SourceStillHeld()) {
        return;
    }
    state_ = state;
    command_ = std::move(command);
    reportsProgress_ = reportsProgress;
    progress_ = ProgressReader();
    tally_ = PacketTally();
    childErr_.clear();
    std::string error;
    child_ = runner_->Start(command_, error);
    // A child that cannot be started at all is reported as a missing encoder.
    if (!child_) {
        Finish(JobEnd::EncoderMissing, error);
        return;
    }
    // These seed the stall check: the clock of the last sign of life and the CPU time at start.
    lastSign_ = std::chrono::steady_clock::now();
    lastCpu_ = child_->CpuSeconds();
    Report();
}

// A job without a hold passes. Changed describes what changed, and that text begins the message.
bool FitJob::SourceStillHeld() {
    if (!sourceHold_) {
        return true;
    }
    if (const std::optional<std::string> changed = sourceHold_->Changed()) {
        Finish(JobEnd::SourceChanged,
               *changed + " while it was being read; nothing was made from it");
        return false;
    }
    return true;
}

// For ffmpeg passes, the fraction is output time over the planned duration. With 120 s and
// 30,000,000 µs done it is 0.25, and at speed 2.0 the time left is (120 − 30) / 2 = 45 s. Times
// left that are not finite or exceed 1e7 s are not reported.
void FitJob::Report() {
    if (!events_.progress) {
        return;
    }
    JobProgress progress;
    progress.state = state_;
    // The try running or being judged; judged tries are counted once recorded.
    const bool inTry = state_ == JobState::SecondPass || state_ == JobState::Judging ||
                       state_ == JobState::CheckingEnd;
    // Recorded tries, plus one for the try being encoded or judged right now.
    progress.tryNumber = static_cast<int>(result_.tries.size()) + (inTry ? 1 : 0);
    progress.videoKbps = state_ == JobState::FirstPass ? firstKbps_ : tryKbps_;
    if (reportsProgress_) {
        const ProgressReport& report = progress_.Latest();
        // The exact duration is turned into a double only for this display figure.
        const double total = static_cast<double>(plan_.durationSeconds.Numerator()) /
                             static_cast<double>(plan_.durationSeconds.Denominator());
        const double done = static_cast<double>(report.outTimeMicroseconds) / 1e6;
        progress.fraction = report.ended ? 1.0 : std::clamp(done / total, 0.0, 1.0);
        progress.speed = report.speed;
        if (report.speed && *report.speed > 0) {
            const double left = std::max(0.0, total - done) / *report.speed;
            if (std::isfinite(left) && left < 1e7) {
                progress.secondsLeft = left;
            }
        }
    }
    events_.progress(progress);
}

// One read per call. Any stdout or new stderr counts as a sign of life. Once the child's output
// has closed, the child is reaped and its end is handled.
void FitJob::Advance() {
    if (!child_ || Finished()) {
        return;
    }
    std::string piece;
    const std::size_t errBefore = childErr_.size();
    const bool open = child_->Read(piece, childErr_);
    if (!piece.empty() || childErr_.size() != errBefore) {
        lastSign_ = std::chrono::steady_clock::now();
    }
    if (reportsProgress_) {
        if (progress_.Feed(piece)) {
            Report();
        }
    } else {
        tally_.Feed(piece);
    }
    // Only the last 8192 bytes of stderr are kept: after 10,000 bytes, the first 1,808 are erased.
    if (childErr_.size() > kKeptErrorBytes) {
        childErr_.erase(0, childErr_.size() - kKeptErrorBytes);
    }
    if (open) {
        CheckStall();
        return;
    }
    const platform::ChildExit exit = child_->Wait();
    ChildEnded(exit);
}

// A child is alive while its CPU time grows, or while output arrived within stallSeconds_. When
// CpuSeconds gives nothing, only output counts. Past that span it is ended as Stalled, with its
// last stderr lines and command kept.
void FitJob::CheckStall() {
    const auto now = std::chrono::steady_clock::now();
    const std::optional<double> cpu = child_->CpuSeconds();
    if (cpu && (!lastCpu_ || *cpu > *lastCpu_)) {
        lastCpu_ = cpu;
        lastSign_ = now;
        return;
    }
    if (std::chrono::duration<double>(now - lastSign_).count() < stallSeconds_) {
        return;
    }
    const std::string program = std::filesystem::path(command_.front()).filename().string();
    result_.encoderLines = LastLines(childErr_, kShownErrorLines);
    result_.failedProgram = program;
    result_.failedCommand = CommandText(command_);
    Finish(JobEnd::Stalled, std::string(JobStateName(state_)) + " stalled: " + program +
                                " made no progress and used no processor time for " +
                                std::to_string(static_cast<int>(stallSeconds_)) +
                                " s, and was ended");
}

// Either the child said so, or less than 1 MiB is left to unprivileged writers. For example, 200
// free blocks of 4096 bytes is 819,200 bytes, below 1,048,576.
bool FitJob::DiskLooksFull() const {
    if (childErr_.find("No space left on device") != std::string::npos ||
        childErr_.find("Disk quota exceeded") != std::string::npos) {
        return true;
    }
    struct statvfs space {};
    if (!folder_ || ::statvfs(folder_->Path().c_str(), &space) != 0) {
        return false;
    }
    // f_bavail counts blocks in units of f_frsize, so their product is bytes.
    return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize < kNearlyFullBytes;
}

void FitJob::ChildEnded(const platform::ChildExit& exit) {
    const std::string program = std::filesystem::path(command_.front()).filename().string();
    // Sample stages never fail the job. A sample counts as succeeded only on a clean exit with no
    // out-of-space message.
    if (state_ == JobState::SamplingPicture || state_ == JobState::MeasuringSample) {
        // A sample that fails costs its figure: the job goes on without it,
        // and the encode proper says what is wrong if anything is.
        AfterSample(exit.Succeeded() &&
                    childErr_.find("No space left on device") == std::string::npos);
        return;
    }
    // The final SSIM measure always leads on to Publish, whether it succeeded or not.
    if (state_ == JobState::MeasuringPicture) {
        // A figure for people: a measure that fails costs the figure, not the file.
        if (exit.Succeeded()) {
            result_.pictureSsim = ReadSsim(childErr_);
        }
        Publish();
        return;
    }
    // exit.exited tells a status exit from a death by signal, which picks the wording.
    if (!exit.Succeeded()) {
        Failed(exit.exited ? program + " exited with status " + std::to_string(exit.status)
                           : program + " was ended by signal " + std::to_string(exit.signal));
        return;
    }
    // ffmpeg 5.1 exits 0 after "No space left on device" in its trailer.
    if (childErr_.find("No space left on device") != std::string::npos) {
        Failed(program + " could not write all of it");
        return;
    }
    // Each successful child leads to the step that follows it. The sample and picture-measure
    // states were handled above, so they never reach this switch.
    switch (state_) {
    case JobState::AudioPass:
        AfterAudioPass();
        break;
    case JobState::MeasuringAudio:
        AfterMeasuring();
        break;
    case JobState::FirstPass:
        StartTry(firstKbps_);
        break;
    case JobState::SecondPass:
        AfterTry();
        break;
    case JobState::Judging:
        AfterJudging();
        break;
    case JobState::CheckingEnd:
        AfterCheckingEnd();
        break;
    default:
        break;
    }
}

// The failing child's last stderr lines, program and command are kept for the user first. A
// failure on a nearly full disk is then reported as DiskFull instead of an encoder failure.
void FitJob::Failed(const std::string& what) {
    result_.encoderLines = LastLines(childErr_, kShownErrorLines);
    result_.failedProgram = command_.empty()
                                ? std::string()
                                : std::filesystem::path(command_.front()).filename().string();
    result_.failedCommand = CommandText(command_);
    if (DiskLooksFull()) {
        Finish(JobEnd::DiskFull, "the disk is full: " + std::string(JobStateName(state_)) +
                                     " could not be written; the partial files are removed");
        return;
    }
    Finish(JobEnd::EncoderFailed, std::string(JobStateName(state_)) + " failed: " + what);
}

// The encoded audio file's packets are listed; reportsProgress is false, so ffprobe's stdout goes
// to tally_.
void FitJob::AfterAudioPass() {
    Launch(JobState::MeasuringAudio,
           PacketListingCommand(request_.ffprobe, paths_.encodedAudio.string()), false);
}

// Finish completes the tally of the last packets before it is read.
void FitJob::AfterMeasuring() {
    tally_.Finish();
    // The encoded tracks are the audio file's streams, in order; each must
    // last as long as its track, or the budget would count a cut file.
    std::vector<ExpectedStream> expected;
    std::vector<std::int64_t> encoded;
    const std::vector<ExpectedStream> inOutput = ExpectedStreamsOf(plan_);
    std::optional<Rational> earliest;
    // earliest is the smallest start among encoded tracks, so the audio file's own times are
    // compared from zero. Tracks starting at 0.5 s and 0.8 s are expected at 0 s and 0.3 s. The
    // second loop reaches *earliest only for an Encode track, which this loop has already seen, so
    // it is always set there.
    for (std::size_t i = 0; i < plan_.audio.size(); ++i) {
        if (plan_.audio[i].choice == AudioChoice::Encode) {
            earliest = std::min(earliest.value_or(plan_.audio[i].startSeconds),
                                plan_.audio[i].startSeconds);
        }
    }
    for (std::size_t i = 0; i < plan_.audio.size(); ++i) {
        if (plan_.audio[i].choice != AudioChoice::Encode) {
            continue;
        }
        // Audio track i is taken as entry i + 1 of the output's expected streams. It is renumbered
        // by its position among the encoded tracks, since the audio file holds only those.
        ExpectedStream stream = inOutput[i + 1];
        stream.index = static_cast<int>(expected.size());
        stream.startSeconds = stream.startSeconds - *earliest;
        stream.packets.reset(); // the encoder's own packet rate
        expected.push_back(stream);
        // A stream missing from the tally counts as 0 bytes; JudgeTryStreams below then fails the
        // job anyway.
        const StreamPackets* packets = tally_.Find(stream.index);
        encoded.push_back(packets == nullptr ? 0 : packets->bytes);
    }
    if (const std::optional<std::string> problem = JudgeTryStreams(expected, tally_)) {
        Failed("the encoded audio is not whole: " + *problem);
        return;
    }
    // The measured audio bytes replace the budgeted ones before the video rate is solved again.
    streams_ = WithMeasuredAudio(plan_, encoded);
    const budget::TargetBudget measured =
        budget::SolveVideoRate(streams_, request_.limitBytes, request_.marginPercent);
    // The audio may come out above its budget, and the video's share below
    // the least rate the encoder takes: refused in words, as the plan refuses
    // a limit too small, before the encoder would fail on it. The audio is
    // not encoded again at a lower rate: the rate is what was asked, and
    // what the encoder makes of a lower one is not known before it is made.
    const Int128 leastKbps = LeastVideoKbpsOf(plan_);
    // Each encoded track's rate is worked out from its bytes, rounded up. For example, 1,000,001 B
    // over 60 s gives 8,000,008 / 60 = 133,333.47, so 133,334 bit/s. Copied tracks and zero-length
    // tracks keep their budgeted rate.
    if (measured.videoKbps < leastKbps) {
        std::vector<Int128> audioBitsPerSecond;
        std::size_t next = 0;
        for (const PlannedAudio& track : plan_.audio) {
            Int128 rate = track.budgetedBitsPerSecond; // a copy's, as budgeted
            if (track.choice == AudioChoice::Encode && next < encoded.size()) {
                const std::int64_t bytes = encoded[next++];
                if (track.durationSeconds > Rational(0)) {
                    rate = (Rational(bytes) * Rational(8) / track.durationSeconds).Ceil();
                }
            }
            audioBitsPerSecond.push_back(rate);
        }
        Finish(JobEnd::DidNotFit,
               LimitTooSmallText(plan_, streams_, request_.limitBytes, request_.marginPercent,
                                 leastKbps, "the audio as encoded", audioBitsPerSecond) +
                   ". Nothing was written");
        return;
    }
    // The video rate never goes above the source's ceiling when the plan has one.
    firstKbps_ = measured.videoKbps;
    if (plan_.sourceCeilingKbps) {
        firstKbps_ = std::min(firstKbps_, *plan_.sourceCeilingKbps);
    }
    if (events_.note) {
        std::string line = "audio encoded: ";
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            line += (i == 0 ? "" : ", ") + budget::ToGroupedString(encoded[i]) + " B";
        }
        events_.note(line + "; video planned at " + KbpsText(firstKbps_));
    }
    AfterBudget();
}

// Sampling is skipped when there are no candidates or a height was already chosen. Bits per pixel
// is kbit/s × 1000 over width × height × fps: 1000 kbit/s at 1280×720 and 25 fps gives 1,000,000 /
// 23,040,000 ≈ 0.0434.
void FitJob::AfterBudget() {
    if (candidates_.empty() || result_.heightChoice) {
        StartFirstPass();
        return;
    }
    for (HeightCandidate& candidate : candidates_) {
        candidate.bitsPerPixel =
            Rational(firstKbps_ * 1000) /
            (Rational(candidate.width) * Rational(candidate.height) * candidate.framesPerSecond);
    }
    SampleNext();
}

void FitJob::SampleNext() {
    // The previous sample is removed first, so a failed encode is never measured from an older
    // file.
    const std::filesystem::path sample = folder_->Path() / kWorkNames[4];
    std::error_code ignored;
    std::filesystem::remove(sample, ignored);
    if (const std::optional<std::size_t> next = NextToMeasure(candidates_)) {
        sampling_ = *next;
        Launch(JobState::SamplingPicture,
               SampleEncodeCommand(request_, plan_, candidates_[sampling_], firstKbps_, sample),
               false);
        return;
    }
    // Once every candidate has been sampled or has failed, the choice is fixed in the result.
    // Setting heightChoice keeps AfterBudget from sampling again, and plan_ takes the chosen size.
    const HeightChoice choice = ChooseHeight(candidates_);
    const HeightCandidate& chosen = candidates_[choice.chosen];
    result_.heightCandidates = candidates_;
    result_.heightChoice = choice;
    plan_ = AtCandidate(plan_, chosen);
    if (events_.note) {
        events_.note("picture: " + choice.why);
    }
    // The budget is solved again at the halved frame rate, but the rate is replaced only when that
    // budget fits; otherwise the earlier rate stands.
    if (chosen.halvedRate) {
        // Fewer frames, less of the container's overhead: the budget again.
        streams_.framesPerSecond = plan_.framesPerSecond;
        const budget::TargetBudget measured =
            budget::SolveVideoRate(streams_, request_.limitBytes, request_.marginPercent);
        if (measured.Fits()) {
            firstKbps_ = measured.videoKbps;
            if (plan_.sourceCeilingKbps) {
                firstKbps_ = std::min(firstKbps_, *plan_.sourceCeilingKbps);
            }
        }
    }
    StartFirstPass();
}

// Each candidate takes two children: the sample encode, then its SSIM. A failed encode skips the
// measure and is recorded as failed right away.
void FitJob::AfterSample(bool succeeded) {
    HeightCandidate& candidate = candidates_[sampling_];
    if (succeeded && state_ == JobState::SamplingPicture) {
        candidate.sampleRateShare = SampleRateShare(folder_->Path() / kWorkNames[4],
                                                    SampleSpanOf(plan_.videoSeconds), firstKbps_);
        Launch(JobState::MeasuringSample,
               SampleSsimCommand(request_, plan_, candidate, folder_->Path() / kWorkNames[4]),
               false);
        return;
    }
    // An SSIM that cannot be read counts the same as a failed sample.
    candidate.ssim = succeeded ? ReadSsim(childErr_) : std::nullopt;
    candidate.sampleFailed = !candidate.ssim;
    if (events_.note) {
        events_.note(
            "sample at " + CandidateText(candidate) + " (" +
            budget::ToRoundedString(candidate.bitsPerPixel, 4) + " bits per pixel" +
            (candidate.sampleRateShare
                 ? ", made at " + budget::ToRoundedString(*candidate.sampleRateShare, 2) +
                       " times its rate"
                 : std::string()) +
            "): " +
            (candidate.ssim
                 ? "SSIM " + budget::ToFixedString(
                                 Rational(static_cast<Int128>(std::llround(*candidate.ssim * 1000)),
                                          1000),
                                 3)
                 : std::string("not measured")));
    }
    SampleNext();
}

void FitJob::StartFirstPass() {
    // A copy carries the current rate into the command, so plan_ itself keeps its planned rate.
    FitPlan atRate = plan_;
    atRate.firstKbps = firstKbps_;
    Launch(JobState::FirstPass, FirstPassCommand(request_, atRate, paths_), true);
}

// tryKbps_ is what the try's record and notes report. A try that was kept has already been renamed
// to "best", so only an unkept one is deleted here.
void FitJob::StartTry(Int128 kbps) {
    tryKbps_ = kbps;
    std::error_code ignored;
    std::filesystem::remove(paths_.tryOutput, ignored); // a try that was not kept
    Launch(JobState::SecondPass, SecondPassCommand(request_, plan_, paths_, kbps), true);
}

void FitJob::AfterTry() {
    // The size is taken before judging, and the later TryRecord uses it.
    const std::optional<std::int64_t> bytes = FileBytes(paths_.tryOutput);
    if (!bytes) {
        Failed("it wrote no file");
        return;
    }
    tryBytes_ = *bytes;
    // +genpts: AVI stores no presentation times; they are made from the order.
    std::vector<std::string> listing =
        PacketListingCommand(request_.ffprobe, paths_.tryOutput.string());
    // The flag goes in at position 1, right after the program name.
    listing.insert(listing.begin() + 1, {"-fflags", "+genpts"});
    Launch(JobState::Judging, std::move(listing), false);
}

void FitJob::AfterJudging() {
    // The listing is closed so the last packets count.
    tally_.Finish();
    // A try counts only when every stream is whole: a stopped ffmpeg, a
    // full disk or a source cut short leaves a valid, shorter file that
    // would "fit".
    if (const std::optional<std::string> problem =
            JudgeTryStreams(ExpectedStreamsOf(plan_), tally_)) {
        Failed("the file it made is not whole: " + *problem);
        return;
    }
    // -sseof decodes only the last two seconds into the null muxer. At log level "error", any
    // complaint lands in stderr for AfterCheckingEnd.
    Launch(JobState::CheckingEnd,
           {request_.ffmpeg, "-nostdin", "-hide_banner", "-v", "error", "-sseof",
            "-" + std::to_string(kDecodedTailSeconds), "-i", FileArgument(paths_.tryOutput), "-f",
            "null", "-"},
           false);
}

void FitJob::AfterCheckingEnd() {
    // What a file cut short makes ffmpeg say as it reads to the end. Other
    // errors of a decoder that starts near the end (a reference frame before
    // the seek point) say nothing of the file.
    for (const std::string_view sign :
         {"Invalid data found", "prematurely", "moov atom not found", "truncat", "Truncat"}) {
        if (childErr_.find(sign) != std::string::npos) {
            Failed("the end of the file it made does not decode");
            return;
        }
    }
    // The try is recorded whatever its fate, so DecideAfterTry sees the whole history.
    // smallestBytes feeds the message when no try fits.
    const TryRecord record{tryKbps_, tryBytes_, TryFits(tryBytes_, request_.limitBytes)};
    result_.tries.push_back(record);
    const int number = static_cast<int>(result_.tries.size());
    if (!result_.smallestBytes || tryBytes_ < *result_.smallestBytes) {
        result_.smallestBytes = tryBytes_;
    }
    const TryTerms terms{
        streams_,       request_.limitBytes,    request_.marginPercent, request_.fillPercent,
        request_.tries, LeastVideoKbpsOf(plan_)};
    const TryDecision decision = DecideAfterTry(terms, result_.tries);
    // The kept try replaces any earlier "best", and best_ follows it. A failed rename ends the
    // job, since Publish relies on "best".
    if (decision.keep) {
        std::error_code error;
        std::filesystem::rename(paths_.tryOutput, folder_->Path() / kWorkNames[3], error);
        if (error) {
            Failed("the try could not be kept: " + error.message());
            return;
        }
        best_ = record;
    }
    if (events_.note) {
        events_.note("try " + std::to_string(number) + " at " + KbpsText(tryKbps_) + ": " +
                     budget::ToGroupedString(tryBytes_) + " B, " +
                     Percent(tryBytes_, request_.limitBytes) + " of the limit" +
                     (record.fits ? "" : ", over") + (decision.keep && number > 1 ? ", kept" : "") +
                     (decision.nextKbps ? "; next at " + KbpsText(*decision.nextKbps) : ""));
    }
    // The decision either starts a new try at its rate or stops. FullEnough is the only stop that
    // needs no note.
    if (decision.nextKbps) {
        StartTry(*decision.nextKbps);
        return;
    }
    if (events_.note && decision.stop != TryStop::FullEnough) {
        events_.note("no further try: " + std::string(StopReasonText(decision.stop)));
    }
    Conclude(decision.stop);
}

// Without a kept try nothing is published. Otherwise the kept file is compared with the source
// over the same cut span, and Publish follows in ChildEnded.
void FitJob::Conclude(TryStop stop) {
    const int tries = static_cast<int>(result_.tries.size());
    const std::string triesText = std::to_string(tries) + (tries == 1 ? " try" : " tries");
    if (!best_) {
        Finish(JobEnd::DidNotFit,
               "no try fits the " + budget::ToGroupedString(request_.limitBytes) +
                   " B limit after " + triesText + "; the smallest was " +
                   budget::ToGroupedString(result_.smallestBytes.value_or(0)) + " B (" +
                   std::string(StopReasonText(stop)) + "). Nothing was written");
        return;
    }
    Launch(JobState::MeasuringPicture,
           SsimCommand(request_.ffmpeg, request_.source, folder_->Path() / kWorkNames[3],
                       plan_.cutStartSeconds.value_or(Rational(0)), plan_.videoSeconds,
                       plan_.colorFilters),
           false);
}

void FitJob::Publish() {
    const int tries = static_cast<int>(result_.tries.size());
    const std::string triesText = std::to_string(tries) + (tries == 1 ? " try" : " tries");
    // The source is checked again, since publishing what was made from a changed source is
    // refused.
    if (!SourceStillHeld()) {
        return;
    }
    std::string error;
    if (!folder_->Publish(kWorkNames[3], request_.output, request_.replaceOutput, request_.source,
                          error)) {
        // outputExists is inferred by matching Publish's error text exactly.
        result_.outputExists = error == request_.output.string() + " exists";
        Finish(JobEnd::OutputRefused, error);
        return;
    }
    result_.outputBytes = best_->bytes;
    Finish(
        JobEnd::Fitted,
        request_.output.string() + ": " + budget::ToGroupedString(best_->bytes) + " B of the " +
            budget::ToGroupedString(request_.limitBytes) + " B limit (" +
            Percent(best_->bytes, request_.limitBytes) + " full), in " + triesText +
            (result_.pictureSsim
                 ? "; the picture " + std::string(QualityWords(*result_.pictureSsim)) + " (SSIM " +
                       budget::ToFixedString(
                           Rational(static_cast<Int128>(std::llround(*result_.pictureSsim * 1000)),
                                    1000),
                           3) +
                       ")"
                 : std::string()));
}

// The single ending path, also used for refusals before any child or folder exists. A running
// child is terminated and reaped, and the folder is removed. Fitted maps to Done, Cancelled to
// Cancelled, and every other end to Failed, then a last report is sent.
void FitJob::Finish(JobEnd end, std::string message) {
    if (child_) {
        child_->Terminate();
        child_->Wait();
        child_.reset();
    }
    if (folder_) {
        folder_->Remove();
        folder_.reset();
    }
    result_.end = end;
    result_.message = std::move(message);
    state_ = end == JobEnd::Fitted      ? JobState::Done
             : end == JobEnd::Cancelled ? JobState::Cancelled
                                        : JobState::Failed;
    Report();
}

// The child is given up to 700 ms after Terminate, checked every 10 ms, and is then killed and
// reaped. It is reset here, so Finish does not wait on it again.
void FitJob::Cancel() {
    if (Finished()) {
        return;
    }
    if (child_) {
        child_->Terminate();
        // ffmpeg ends within moments of SIGTERM; one that does not is killed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
        while (!child_->TryWait() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        child_->Kill();
        child_->Wait();
        child_.reset();
    }
    Finish(JobEnd::Cancelled, "cancelled; the partial files are removed");
}

// The stop request is checked both before and after the poll, so a request made during the 250 ms
// wait is seen before the next Advance. The timeout keeps Advance, and with it the stall check,
// running when the child is silent. wakeFd lets another thread cut the wait short.
void RunFitJob(FitJob& job, int wakeFd, const std::function<bool()>& stopRequested) {
    while (!job.Finished()) {
        if (stopRequested && stopRequested()) {
            job.Cancel();
            break;
        }
        std::vector<pollfd> fds;
        for (const int fd : job.WatchedFds()) {
            fds.push_back({fd, POLLIN, 0});
        }
        if (wakeFd >= 0) {
            fds.push_back({wakeFd, POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), 250);
        if (stopRequested && stopRequested()) {
            job.Cancel();
            break;
        }
        job.Advance();
    }
}

} // namespace quillmere::fit
