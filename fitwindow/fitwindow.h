#pragma once

// The Quillmere Fit window: open a video, say where it must fit, see the
// budget, and make the file. The engine (fit/) decides everything; the
// window reads its controls into a FitForm, shows the engine's answers and
// runs its job in the event loop.

#include "budgetpreview.h"
#include "fitform.h"
#include "fitsettings.h"
#include "jobrunner.h"
#include "showinfolder.h"
#include "sourcereader.h"
#include "targetpresets.h"

#include <QFutureWatcher>
#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TAnnouncer;

namespace quillmere::fitwindow {

class BudgetBar;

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
    // Shows what was read of `path`, or why it could not be read; what the
    // reader reports, and a way for tests to give known facts.
    void ShowSource(const QString& path, const fit::ProbeResult& result);
    // The session is ending (SIGTERM): cancels an encode and cleans up, without asking.
    void StopForLogout();

    [[nodiscard]] const BudgetPreview& Preview() const { return preview_; }
    [[nodiscard]] const FitForm& Form() const { return form_; }
    [[nodiscard]] bool Encoding() const { return runner_.Running(); }
    [[nodiscard]] const JobRunner& Runner() const { return runner_; }
    [[nodiscard]] QString Message() const; // the window's latest word to the user
    [[nodiscard]] QString Result() const;  // the outcome of the last encode
    [[nodiscard]] QSize sizeHint() const override;

signals:
    void SourceRead();  // a file was read, or could not be
    void EncodeEnded(); // the job ended, however it ended

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct TrackRow;

    QGroupBox* BuildSourceBox();
    QGroupBox* BuildTargetBox();
    QGroupBox* BuildBudgetBox();
    QWidget* BuildOutputRow();
    QWidget* BuildActionRow();
    void GrowToForm();
    void FillTargets();
    void Remember();
    void Restore();

    void ChooseFile();
    void ChooseOutput();
    void OpenPath(const QString& path);
    void BuildTrackRows(bool keepChoices);
    void FillHeights();
    void ProposeOutput();
    void ReadForm();
    void Recompute();
    void ShowPreview();
    void SetNotice(const QString& text);
    void ShowMessage(const QString& text, bool problem);

    void Encode();
    void CancelEncode();
    void JobProgressed(const fit::JobProgress& progress);
    void JobNoted(const QString& line);
    void JobFinished(const fit::JobResult& result);
    void ShowInFolder();
    void FolderShown();
    void SetEncodingControls(bool encoding);

    FitWindowSetup setup_;
    FitSettings settings_;
    FitForm form_;
    BudgetPreview preview_;
    SourceReader reader_;
    JobRunner runner_;
    QString sourcePath_;
    QString notice_;         // about the file opened or dropped; shown until another is opened
    QString typedError_;     // what is wrong with the facts typed
    QString proposedOutput_; // the output's name as last proposed
    bool proberMissing_ = false;
    bool encoderMissing_ = false;
    bool stopping_ = false;
    int lastAnnouncedTry_ = 0;
    int usualKbps_ = 0; // the audio rate offered for the container chosen
    std::filesystem::path keptOutput_;
    QFutureWatcher<platform::FolderShowing> folderWatcher_;

    QWidget* content_ = nullptr;
    QWidget* actionRow_ = nullptr;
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
    QGroupBox* audioBox_ = nullptr;
    QGridLayout* audioGrid_ = nullptr;
    std::vector<std::unique_ptr<TrackRow>> tracks_;
    QLabel* rateLabel_ = nullptr;
    BudgetBar* bar_ = nullptr;
    std::vector<QLabel*> legend_;
    QLabel* messageLabel_ = nullptr;
    QLineEdit* output_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QPushButton* encodeButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* folderButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* notesLabel_ = nullptr;
    QStringList notes_;
    TAnnouncer* announcer_ = nullptr;
};

} // namespace quillmere::fitwindow
