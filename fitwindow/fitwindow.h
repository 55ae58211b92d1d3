#pragma once

// The Quillmere Fit window: open a video, say where it must fit, see the
// budget, and make the file. The form's rules are FitSession's; the window
// forwards each act of the user to it and shows what it says, runs the job
// in the event loop and shows it in a JobView.

#include "fitqueue.h"
#include "fitsession.h"
#include "fitsettings.h"
#include "jobrunner.h"
#include "showinfolder.h"
#include "sourcereader.h"
#include "targetpresets.h"

#include <QFutureWatcher>
#include <QMainWindow>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TAnnouncer;

namespace quillmere::fitwindow {

class BudgetView;
class JobView;
class QueueView;
class TracksView;

struct FitWindowSetup {
    budget::TargetPresetList targets;
    QString settingsFile; // empty for the user's own
    std::string ffmpeg = "ffmpeg";
    std::string ffprobe = "ffprobe";
};

class FitWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit FitWindow(FitWindowSetup setup, QWidget* parent = nullptr);
    ~FitWindow() override;

    // Opens `argument` (a path or a file:// address) as a drop would.
    void Open(const QString& argument);
    // Opens several videos at once, each a row of the queue.
    void OpenSeveral(const QStringList& arguments);
    // Shows what was read of `path`, or why it could not be read; what the
    // reader reports, and a way for tests to give known facts.
    void ShowSource(const QString& path, const fit::ProbeResult& result);
    // The same for a video added to the queue, as a drop of it would.
    void AddSource(const QString& path, const fit::ProbeResult& result);
    // The session is ending (SIGTERM): cancels an encode and cleans up, without asking.
    void StopForLogout();

    [[nodiscard]] const FitSession& Session() const { return queue_.Shown(); }
    [[nodiscard]] const FitQueue& Queue() const { return queue_; }
    [[nodiscard]] const BudgetPreview& Preview() const { return Session().Preview(); }
    [[nodiscard]] const FitForm& Form() const { return Session().Form(); }
    [[nodiscard]] bool Encoding() const { return runner_.Running(); }
    [[nodiscard]] const JobRunner& Runner() const { return runner_; }
    [[nodiscard]] QString Message() const; // the window's latest word to the user
    [[nodiscard]] QString Result() const;  // the outcome of the last encode
    [[nodiscard]] QSize sizeHint() const override;

signals:
    void SourceRead();  // a file was read, or could not be
    void EncodeEnded(); // the job ended, however it ended
    void QueueEnded();  // the queue stopped: nothing is left to make, or it was cancelled

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* BuildSourceBox();
    QGroupBox* BuildTargetBox();
    QWidget* BuildOutputRow();
    void GuardWheel(QWidget* control);
    void GrowToForm();
    void FitContentHeight();
    void FillTargets();
    void Remember();
    void Restore();

    void ChooseFile();
    void ChooseOutput();
    void OpenPath(const QString& path);
    void AddPaths(const QStringList& paths, const QStringList& errors);
    void ReadNext();
    void SelectRow(int id);
    void RemoveRow(int id);
    void ShowQueue();
    void RunStep(NextStep step);
    [[nodiscard]] FitSession& Current() { return queue_.Shown(); }
    void ShowSession();
    void ShowHeights();
    void SizeTyped();

    void Encode();
    void CancelEncode();
    void JobFinished(const fit::JobResult& result);
    void OpenResult();
    void ShowInFolder();
    void FolderShown();
    void SetEncodingControls(bool encoding);
    void Notify(const QString& text);

    FitWindowSetup setup_;
    FitSettings settings_;
    FitQueue queue_;
    int readingRow_ = 0; // the row whose file is being read; -1: a removed row's
    int makingRow_ = 0;  // the row whose job runs
    SourceReader reader_;
    JobRunner runner_;
    bool stopping_ = false;
    std::filesystem::path keptOutput_;
    std::string heightsFor_; // the source the heights were listed for
    QFutureWatcher<platform::FolderShowing> folderWatcher_;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* fixed_ = nullptr; // the budget and the job, always in view
    QLabel* fileLabel_ = nullptr;
    QLabel* factsLabel_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QWidget* typedBox_ = nullptr;
    QLineEdit* typedDuration_ = nullptr;
    QLineEdit* typedRate_ = nullptr;
    QLineEdit* typedAudio_ = nullptr;
    QComboBox* target_ = nullptr;
    QLabel* targetNote_ = nullptr;
    QLineEdit* size_ = nullptr;
    QComboBox* unit_ = nullptr;
    QComboBox* container_ = nullptr;
    QDoubleSpinBox* margin_ = nullptr;
    QComboBox* height_ = nullptr;
    QCheckBox* anyway_ = nullptr;
    TracksView* audioBox_ = nullptr;
    QLineEdit* output_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    BudgetView* budget_ = nullptr;
    JobView* job_ = nullptr;
    QueueView* queueView_ = nullptr;
    TAnnouncer* announcer_ = nullptr;
};

} // namespace quillmere::fitwindow
