#pragma once

// Runs the engine's FitJob in Qt's event loop: the pipes of the running
// ffmpeg are watched with socket notifiers, so the window stays responsive
// while the job reads them; a slow timer moves the job on as well, in case a
// child ends without a last word.

#include "fitjob.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <vector>

namespace quillmere::fitwindow {

class JobRunner : public QObject {
    Q_OBJECT

public:
    explicit JobRunner(QObject* parent = nullptr);
    ~JobRunner() override; // cancels a job still running

    // Starts a job; one runs at a time. Precondition: !Running().
    void Start(fit::FitRequest request, fit::FitPlan plan);
    // Ends the running job and removes its files; returns within a second.
    void Cancel();
    // What the last cancelled job had made that is still there, looked for on
    // disk afterwards: its files and their folder. Empty when all is gone.
    [[nodiscard]] const std::vector<std::filesystem::path>& LeftAfterCancel() const {
        return leftAfterCancel_;
    }

    [[nodiscard]] bool Running() const;
    // The job's files that exist now; empty when none runs.
    [[nodiscard]] std::vector<std::filesystem::path> ExistingFiles() const;

signals:
    void Progressed(const quillmere::fit::JobProgress& progress);
    void Noted(const QString& line);
    // Once, when the job has ended, however it ended.
    void Finished(const quillmere::fit::JobResult& result);

private:
    void Advance();
    void WatchJobFds();
    void EndIfFinished();

    std::unique_ptr<fit::FitJob> job_;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
    QTimer tick_;
    std::vector<std::filesystem::path> leftAfterCancel_;
};

} // namespace quillmere::fitwindow
