#pragma once

// The job's part of the Fit window, always in view below the form: the
// progress of the whole job and its step, the result in a sentence with its
// details, and the buttons Make the file, Cancel, Open and Show in folder.
// It shows; the window decides.

#include "fitjob.h"
#include "fitsession.h"
#include "wholejobprogress.h"

#include <QElapsedTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class TAnnouncer;

namespace quillmere::fitwindow {

class JobView : public QWidget {
    Q_OBJECT

public:
    JobView(TAnnouncer* announcer, QWidget* parent = nullptr);

    // Make the file can go, or why not (said to screen readers on the button).
    void SetBlocked(const QString& why);
    // The time the job will take, said before it starts; empty when unknown.
    void SetEstimate(const QString& text);
    // "Make the file", or "Make the files" for a queue.
    void SetMakeText(const QString& text);
    // A job starts; it begins with an audio pass when `encodesAudio`.
    void Start(bool encodesAudio);
    void Progress(const fit::JobProgress& progress);
    void Cancelling();
    // The job ended: its sentence and details; Open and Show in folder when a file was made.
    void Finish(const ResultText& text, bool made);
    // A new video: the last job's bar, result and notes go.
    void Clear();
    // One of the engine's lines about the job, kept for the details.
    void Note(const QString& line);
    void AddToResult(const QString& line);

    [[nodiscard]] QString Result() const;
    [[nodiscard]] QString Estimate() const;
    // The running job's share done, 0 to 100.
    [[nodiscard]] int Percent() const { return progress_ ? progress_->Percent() : 0; }
    [[nodiscard]] QPushButton* MakeButton() const { return make_; }
    [[nodiscard]] QPushButton* CancelButton() const { return cancel_; }

signals:
    void MakeClicked();
    void CancelClicked();
    void OpenClicked();
    void ShowInFolderClicked();

private:
    TAnnouncer* announcer_;
    std::optional<WholeJobProgress> progress_;
    QElapsedTimer clock_;
    int lastAnnouncedTry_ = 0;
    QStringList notes_;

    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* details_ = nullptr;
    QLabel* estimate_ = nullptr;
    QPushButton* make_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* folder_ = nullptr;
};

} // namespace quillmere::fitwindow
