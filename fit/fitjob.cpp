#include "fitjob.h"

#include "quantityparsing.h"
#include "ratestep.h"
#include "sourceprobe.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/stat.h>
#include <thread>

namespace quillmere::fit {
namespace {

using budget::Int128;
using budget::Rational;

// Enough of a failed ffmpeg's stderr to show its last lines.
constexpr std::size_t kKeptErrorBytes = 8192;
constexpr std::size_t kShownErrorLines = 8;
constexpr std::size_t kLongestOutput = 64 * 1024; // of ffprobe's duration

std::string Percent(std::int64_t part, Int128 whole) {
    return budget::ToFixedString(Rational(part) * Rational(100) / Rational(whole), 2) + " %";
}

std::string KbpsText(Int128 kbps) {
    return budget::ToDecimalString(kbps) + " kbit/s";
}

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

std::optional<std::int64_t> FileBytes(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

} // namespace

std::string_view JobStateName(JobState state) {
    switch (state) {
    case JobState::NotStarted:
        return "not started";
    case JobState::AudioPass:
        return "audio";
    case JobState::MeasuringAudio:
        return "measuring the audio";
    case JobState::FirstPass:
        return "first pass";
    case JobState::SecondPass:
        return "second pass";
    case JobState::Judging:
        return "checking";
    case JobState::Done:
        return "done";
    case JobState::Failed:
        return "failed";
    case JobState::Cancelled:
        return "cancelled";
    }
    return "";
}

FitJob::FitJob(FitRequest request, FitPlan plan, JobEvents events)
    : request_(std::move(request)), plan_(std::move(plan)), events_(std::move(events)),
      streams_(plan_.streams), firstKbps_(plan_.firstKbps) {}

FitJob::~FitJob() {
    if (!Finished() && state_ != JobState::NotStarted) {
        Cancel();
    }
}

bool FitJob::Finished() const {
    return state_ == JobState::Done || state_ == JobState::Failed || state_ == JobState::Cancelled;
}

std::vector<int> FitJob::WatchedFds() const {
    std::vector<int> fds;
    if (child_ && !Finished()) {
        for (const int fd : {child_->StdoutFd(), child_->StderrFd()}) {
            if (fd >= 0) {
                fds.push_back(fd);
            }
        }
    }
    return fds;
}

std::vector<std::filesystem::path> FitJob::ExistingFiles() const {
    return folder_ ? folder_->Existing() : std::vector<std::filesystem::path>{};
}

void FitJob::Start() {
    if (state_ != JobState::NotStarted) {
        return;
    }
    if (SameFile(request_.output, request_.source)) {
        Finish(JobEnd::OutputRefused,
               request_.output.string() + " is the source file itself: it is never written over");
        return;
    }
    std::error_code ignored;
    if (!request_.replaceOutput && std::filesystem::exists(request_.output, ignored)) {
        Finish(JobEnd::OutputRefused,
               request_.output.string() + " exists; give --force to replace it");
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
    folder_ = JobFolder::Create(request_.output, error);
    if (!folder_) {
        Finish(errno == ENOSPC ? JobEnd::DiskFull : JobEnd::OutputRefused, error);
        return;
    }
    paths_.encodedAudio = folder_->File("audio");
    paths_.passLogPrefix = folder_->File("pass*");
    paths_.tryOutput = folder_->File("try");
    static_cast<void>(folder_->File("best"));
    if (plan_.EncodesAudio()) {
        Launch(JobState::AudioPass, AudioPassCommand(request_, plan_, paths_), true);
    } else {
        StartFirstPass();
    }
}

void FitJob::Launch(JobState state, std::vector<std::string> command, bool reportsProgress) {
    state_ = state;
    command_ = std::move(command);
    reportsProgress_ = reportsProgress;
    progress_ = ProgressReader();
    childOut_.clear();
    childErr_.clear();
    std::string error;
    child_ = platform::ChildProcess::Start(command_, error);
    if (!child_) {
        Finish(JobEnd::EncoderMissing, error);
        return;
    }
    Report();
}

void FitJob::Report() {
    if (!events_.progress) {
        return;
    }
    JobProgress progress;
    progress.state = state_;
    // The try running or being judged; judged tries are counted once recorded.
    const bool inTry = state_ == JobState::SecondPass || state_ == JobState::Judging;
    progress.tryNumber = static_cast<int>(result_.tries.size()) + (inTry ? 1 : 0);
    progress.videoKbps = state_ == JobState::FirstPass ? firstKbps_ : tryKbps_;
    if (reportsProgress_) {
        const ProgressReport& report = progress_.Latest();
        const double total = static_cast<double>(plan_.durationSeconds.Numerator()) /
                             static_cast<double>(plan_.durationSeconds.Denominator());
        const double done = static_cast<double>(report.outTimeMicroseconds) / 1e6;
        progress.fraction = report.ended ? 1.0 : std::clamp(done / total, 0.0, 1.0);
        progress.speed = report.speed;
        if (report.speed && *report.speed > 0) {
            progress.secondsLeft = std::max(0.0, total - done) / *report.speed;
        }
    }
    events_.progress(progress);
}

void FitJob::Advance() {
    if (!child_ || Finished()) {
        return;
    }
    bool open = false;
    std::string piece;
    open |= child_->ReadStdout(piece);
    if (reportsProgress_) {
        if (progress_.Feed(piece)) {
            Report();
        }
    } else if (state_ == JobState::MeasuringAudio) {
        audioTally_.Feed(piece);
    } else if (childOut_.size() + piece.size() <= kLongestOutput) {
        childOut_ += piece;
    }
    open |= child_->ReadStderr(childErr_);
    if (childErr_.size() > kKeptErrorBytes) {
        childErr_.erase(0, childErr_.size() - kKeptErrorBytes);
    }
    if (open) {
        return;
    }
    const platform::ChildExit exit = child_->Wait();
    ChildEnded(exit);
}

void FitJob::ChildEnded(const platform::ChildExit& exit) {
    if (!exit.Succeeded()) {
        const std::string program = std::filesystem::path(command_.front()).filename().string();
        Failed(exit.exited ? program + " exited with status " + std::to_string(exit.status)
                           : program + " was ended by signal " + std::to_string(exit.signal));
        return;
    }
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
    default:
        break;
    }
}

void FitJob::Failed(const std::string& what) {
    result_.encoderLines = LastLines(childErr_, kShownErrorLines);
    result_.failedProgram = std::filesystem::path(command_.front()).filename().string();
    result_.failedCommand = CommandText(command_);
    const bool full = childErr_.find("No space left on device") != std::string::npos;
    if (full) {
        Finish(JobEnd::DiskFull, "the disk is full: " + std::string(JobStateName(state_)) +
                                     " could not be written; the partial files are removed");
        return;
    }
    Finish(JobEnd::EncoderFailed, std::string(JobStateName(state_)) + " failed: " + what);
}

void FitJob::AfterAudioPass() {
    audioTally_ = PacketTally();
    Launch(JobState::MeasuringAudio,
           PacketListingCommand(request_.ffprobe, paths_.encodedAudio.string()), false);
}

void FitJob::AfterMeasuring() {
    audioTally_.Finish();
    if (audioTally_.Failed()) {
        Failed("the encoded audio could not be measured: " + audioTally_.Error());
        return;
    }
    // The encoded tracks are the audio file's streams, in order.
    std::vector<std::int64_t> encoded;
    int stream = 0;
    for (const PlannedAudio& track : plan_.audio) {
        if (track.choice == AudioChoice::Encode) {
            const StreamPackets* packets = audioTally_.Find(stream++);
            encoded.push_back(packets == nullptr ? 0 : packets->bytes);
        }
    }
    streams_ = WithMeasuredAudio(plan_, encoded);
    const budget::TargetBudget measured =
        budget::SolveVideoRate(streams_, request_.limitBytes, request_.marginPercent);
    if (!measured.Fits()) {
        Finish(JobEnd::DidNotFit, "the encoded audio and the container's overhead leave no room "
                                  "for video");
        return;
    }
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
    StartFirstPass();
}

void FitJob::StartFirstPass() {
    FitPlan atRate = plan_;
    atRate.firstKbps = firstKbps_;
    Launch(JobState::FirstPass, FirstPassCommand(request_, atRate, paths_), true);
}

void FitJob::StartTry(Int128 kbps) {
    tryKbps_ = kbps;
    std::error_code ignored;
    std::filesystem::remove(paths_.tryOutput, ignored); // a try that was not kept
    Launch(JobState::SecondPass, SecondPassCommand(request_, plan_, paths_, kbps), true);
}

void FitJob::AfterTry() {
    const std::optional<std::int64_t> bytes = FileBytes(paths_.tryOutput);
    if (!bytes) {
        Failed("it wrote no file");
        return;
    }
    tryBytes_ = *bytes;
    Launch(JobState::Judging,
           {request_.ffprobe, "-v", "error", "-show_entries", "format=duration", "-of",
            "default=noprint_wrappers=1:nokey=1", FileArgument(paths_.tryOutput)},
           false);
}

void FitJob::AfterJudging() {
    // A try counts only when it holds the whole duration: a stopped ffmpeg
    // leaves a valid, shorter file that would "fit".
    std::string text = childOut_;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    const std::optional<Rational> seconds = budget::ReadDecimal(text);
    const Rational frame = Rational(1) / plan_.framesPerSecond;
    const Rational tolerance = Rational(1, 4) + frame * Rational(2);
    if (!seconds || *seconds + tolerance < plan_.durationSeconds) {
        Failed("the file it made holds " + (seconds ? budget::ToFixedString(*seconds, 3) : text) +
               " s of the " + budget::ToFixedString(plan_.durationSeconds, 3) + " s asked for");
        return;
    }
    const TryRecord record{tryKbps_, tryBytes_,
                           Rational(tryBytes_) <= Rational(request_.limitBytes)};
    result_.tries.push_back(record);
    const int number = static_cast<int>(result_.tries.size());
    if (!result_.smallestBytes || tryBytes_ < *result_.smallestBytes) {
        result_.smallestBytes = tryBytes_;
    }

    const TryRecord* previous =
        result_.tries.size() >= 2 ? &result_.tries[result_.tries.size() - 2] : nullptr;
    bool keep = false;
    if (record.fits && (!best_ || record.bytes > best_->bytes)) {
        std::error_code error;
        std::filesystem::rename(paths_.tryOutput, folder_->Path() / "best", error);
        if (error) {
            Failed("the try could not be kept: " + error.message());
            return;
        }
        best_ = record;
        keep = true;
    }
    if (!record.fits) {
        lowestOverKbps_ = std::min(lowestOverKbps_.value_or(tryKbps_), tryKbps_);
    }

    const budget::FileParts planned = budget::PartsAt(streams_, Rational(tryKbps_ * 1000));
    const Rational besideVideo = planned.Total() - planned.video;
    // The next try aims at the limit less the margin, and never above the limit.
    const Rational aim = std::min(budget::BudgetBytes(request_.limitBytes, request_.marginPercent),
                                  Rational(request_.limitBytes));
    const budget::RateStep step = budget::NextRate(streams_, request_.limitBytes, aim, besideVideo,
                                                   Rational(tryKbps_ * 1000), tryBytes_);
    Int128 next = step.nextKbps;
    if (lowestOverKbps_ && next >= *lowestOverKbps_) {
        next = *lowestOverKbps_ - 1; // never back up to a rate that went over
    }
    std::string line = "try " + std::to_string(number) + " at " + KbpsText(tryKbps_) + ": " +
                       budget::ToGroupedString(tryBytes_) + " B, " +
                       Percent(tryBytes_, request_.limitBytes) + " of the limit" +
                       (record.fits ? "" : ", over");

    std::optional<Int128> nextTry;
    std::string stopReason;
    if (!record.fits) {
        if (previous && !previous->fits && tryBytes_ >= previous->bytes) {
            stopReason = "a lower rate no longer makes the file smaller: the encoder's floor";
        } else if (best_ && next <= best_->videoKbps) {
            stopReason = "no rate between the kept file's and this one is left to try";
        } else if (!budget::VideoRateFits(next)) {
            stopReason = "the rate has reached the encoder's floor";
        } else {
            nextTry = next;
        }
    } else if (request_.fillPercent) {
        const bool fullEnough = Rational(tryBytes_) * Rational(100) >=
                                Rational(request_.limitBytes) * *request_.fillPercent;
        if (fullEnough) {
            stopReason = "full enough";
        } else if (previous && previous->fits && previous->videoKbps < tryKbps_ &&
                   tryBytes_ <= previous->bytes) {
            stopReason = "a higher rate no longer makes the file larger";
        } else if (next < tryKbps_ + std::max<Int128>(1, tryKbps_ * 5 / 1000) ||
                   (best_ && next <= best_->videoKbps)) {
            // A try costs a whole second pass: one that could only add a
            // share of a per cent of the rate is not worth it.
            stopReason = "the measured gap leaves no safe step up worth a try";
        } else {
            nextTry = next;
        }
    }
    if (nextTry && number >= request_.tries) {
        stopReason = "no tries left";
        nextTry.reset();
    }
    if (events_.note) {
        events_.note(line + (keep && result_.tries.size() > 1 ? ", kept" : "") +
                     (nextTry ? "; next at " + KbpsText(*nextTry) : ""));
    }
    if (nextTry) {
        StartTry(*nextTry);
        return;
    }
    if (events_.note && !stopReason.empty()) {
        events_.note("no further try: " + stopReason);
    }
    Conclude(stopReason);
}

void FitJob::Conclude(const std::string& stopReason) {
    const int tries = static_cast<int>(result_.tries.size());
    const std::string triesText = std::to_string(tries) + (tries == 1 ? " try" : " tries");
    if (!best_) {
        Finish(JobEnd::DidNotFit,
               "no try fits the " + budget::ToGroupedString(request_.limitBytes) +
                   " B limit after " + triesText + "; the smallest was " +
                   budget::ToGroupedString(result_.smallestBytes.value_or(0)) + " B (" +
                   (stopReason.empty() ? std::string("no tries left") : stopReason) +
                   "). Nothing was written");
        return;
    }
    std::string error;
    if (!folder_->Publish("best", request_.output, request_.replaceOutput, request_.source,
                          error)) {
        Finish(JobEnd::OutputRefused, error);
        return;
    }
    result_.outputBytes = best_->bytes;
    Finish(JobEnd::Fitted, request_.output.string() + ": " + budget::ToGroupedString(best_->bytes) +
                               " B of the " + budget::ToGroupedString(request_.limitBytes) +
                               " B limit (" + Percent(best_->bytes, request_.limitBytes) +
                               " full), in " + triesText);
}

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
