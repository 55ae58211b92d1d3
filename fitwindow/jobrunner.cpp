#include "jobrunner.h"

#include <exception>
#include <string>

namespace quillmere::fitwindow {

JobRunner::JobRunner(QObject* parent) : QObject(parent) {
    tick_.setInterval(250);
    connect(&tick_, &QTimer::timeout, this, &JobRunner::Advance);
}

JobRunner::~JobRunner() {
    // Whoever listened may be half destroyed already.
    blockSignals(true);
    notifiers_.clear();
    if (job_) {
        job_->Cancel();
    }
}

void JobRunner::Start(fit::FitRequest request, fit::FitPlan plan) {
    fit::JobEvents events;
    events.progress = [this](const fit::JobProgress& progress) { emit Progressed(progress); };
    events.note = [this](const std::string& line) { emit Noted(QString::fromStdString(line)); };
    leftAfterCancel_.clear();
    job_ = std::make_unique<fit::FitJob>(std::move(request), std::move(plan), std::move(events));
    job_->Start();
    tick_.start();
    WatchJobFds();
    EndIfFinished();
}

void JobRunner::Cancel() {
    if (!Running()) {
        return;
    }
    notifiers_.clear();
    std::vector<std::filesystem::path> made = job_->ExistingFiles();
    if (!made.empty()) {
        made.push_back(made.front().parent_path()); // the job's own folder
    }
    job_->Cancel();
    leftAfterCancel_.clear();
    std::error_code error;
    for (const auto& path : made) {
        if (std::filesystem::exists(path, error)) {
            leftAfterCancel_.push_back(path);
        }
    }
    EndIfFinished();
}

bool JobRunner::Running() const {
    return job_ && !job_->Finished();
}

std::vector<std::filesystem::path> JobRunner::ExistingFiles() const {
    return job_ ? job_->ExistingFiles() : std::vector<std::filesystem::path>{};
}

void JobRunner::Advance() {
    if (!Running()) {
        return;
    }
    try {
        job_->Advance();
    } catch (const std::exception& error) {
        // Nothing may leave a slot of Qt's: the job is stopped and its files
        // removed, and the reason is reported as the job's end.
        notifiers_.clear();
        tick_.stop();
        job_->Cancel();
        fit::JobResult failed = job_->Result();
        failed.end = fit::JobEnd::EncoderFailed;
        failed.message =
            std::string("the job was stopped: ") + error.what() + "; the partial files are removed";
        emit Finished(failed);
        return;
    }
    WatchJobFds();
    EndIfFinished();
}

void JobRunner::WatchJobFds() {
    // Each state runs a new child with pipes of its own.
    const std::vector<int> fds = Running() ? job_->WatchedFds() : std::vector<int>{};
    bool same = fds.size() == notifiers_.size();
    for (std::size_t i = 0; same && i < fds.size(); ++i) {
        same = notifiers_[i]->socket() == fds[i];
    }
    if (same) {
        return;
    }
    notifiers_.clear();
    for (const int fd : fds) {
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, &JobRunner::Advance,
                Qt::QueuedConnection);
        notifiers_.push_back(std::move(notifier));
    }
}

void JobRunner::EndIfFinished() {
    if (!job_ || !job_->Finished()) {
        return;
    }
    tick_.stop();
    notifiers_.clear();
    // The job is kept until the next Start, so that its result stays readable.
    emit Finished(job_->Result());
}

} // namespace quillmere::fitwindow
