// The Fit window as a real widget on the offscreen platform, over clips made
// with the installed ffmpeg and read with the real ffprobe.

#include "budgetbar.h"
#include "clipmaker.h"
#include "droppedfiles.h"
#include "fitwindow.h"
#include "queueview.h"
#include "stopsignals.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <sys/stat.h>

using quillmere::fitwindow::BudgetBar;
using quillmere::fitwindow::BudgetPart;
using quillmere::fitwindow::FitWindow;
using quillmere::fitwindow::FitWindowSetup;
using quillmere::fitwindow::PreviewState;
using quillmere::fitwindow::testing::Listing;
using quillmere::fitwindow::testing::MakeClip;

// Tests of the Fit window as a real widget. Each test builds its own window over one 320x240,
// 4-second clip made once for all of them. Widgets are found by accessible name, accessible
// description, button text or combo-box data rather than kept as members.
class FitWindowTest : public QObject {
    Q_OBJECT

private:
    // Shared by every test; its listing is compared to show that nothing is left behind.
    QTemporaryDir dir_;
    QTemporaryDir settings_;
    // Made once in initTestCase and only read afterwards.
    QString clip_;

    // Two presets: discord at 20,000,000 B and tiny at 400,000 B. When no settings path is given,
    // every window shares one settings file, so choices a test remembers can carry into later
    // tests.
    [[nodiscard]] FitWindowSetup Setup(const QString& settings = {}) const {
        FitWindowSetup setup;
        quillmere::budget::TargetPreset discord;
        discord.name = "discord";
        discord.description = "Discord upload";
        discord.bytes = 20'000'000;
        discord.checked = "2026-12-16";
        // Well below the clip: the encode takes more than one pass.
        quillmere::budget::TargetPreset tiny;
        tiny.name = "tiny";
        tiny.description = "A tiny limit";
        tiny.bytes = 400'000;
        tiny.checked = "2026-12-17";
        setup.targets.presets = {discord, tiny};
        // Beside the clips' folder, whose listing the tests compare.
        setup.settingsFile = settings.isEmpty() ? settings_.filePath("settings.conf") : settings;
        return setup;
    }

    // Opens the clip and waits for it to be read.
    static void OpenAndWait(FitWindow& window, const QString& path) {
        // The spy is made before Open so a SourceRead sent during the call is not lost.
        QSignalSpy read(&window, &FitWindow::SourceRead);
        window.Open(path);
        QVERIFY(read.wait(60'000));
    }

    // Returns the first child of type T with that accessible name, or nullptr.
    template <typename T> static T* Named(QWidget& window, const QString& accessibleName) {
        for (T* child : window.findChildren<T*>()) {
            if (child->accessibleName() == accessibleName) {
                return child;
            }
        }
        return nullptr;
    }

    // A label is read by its text; its description says what the text is.
    static QLabel* Described(QWidget& window, const QString& description) {
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->accessibleDescription() == description) {
                return label;
            }
        }
        return nullptr;
    }

    // Matches the whole text, ampersand shortcut marker included.
    static QPushButton* Button(QWidget& window, const QString& text) {
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }

    // Answers the next question the window asks with `answer`, once it is
    // open; the watch ends with the window, so a question never asked leaves
    // nothing behind for the tests after.
    static void Answer(QWidget& window, QMessageBox::StandardButton answer, int& asked) {
        // The timer checks every 50 ms for a modal message box. On finding one it counts it, stops
        // and deletes itself, then clicks the answer, so one watch answers exactly one question.
        // `asked` is captured by reference and must outlive the window.
        auto* watch = new QTimer(&window);
        watch->setInterval(50);
        connect(watch, &QTimer::timeout, watch, [watch, answer, &asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++asked;
                watch->stop();
                watch->deleteLater();
                box->button(answer)->click();
            }
        });
        watch->start();
    }

    // Picks the first combo box holding an item whose data equals `name`. An empty name picks the
    // item whose data is an empty string; later tests use it to mean a size typed by hand.
    static void ChooseTarget(QWidget& window, const QString& name) {
        for (QComboBox* box : window.findChildren<QComboBox*>()) {
            const int index = box->findData(name);
            if (index >= 0) {
                box->setCurrentIndex(index);
                return;
            }
        }
        QFAIL("no target of that name");
    }

private slots:
    // Runs once before every test; the 4 makes the clip 0:04 long, as checked below.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        clip_ = dir_.filePath("clip.mp4");
        QVERIFY(MakeClip(clip_, QStringLiteral("320x240"), 4));
    }

    void showsWhatWasReadAndItsBudget() {
        FitWindow window(Setup());
        window.show();
        OpenAndWait(window, clip_);
        QVERIFY(window.Form().source);
        QCOMPARE(window.Form().source->video.width, 320);
        auto* facts = Described(window, QStringLiteral("What the video holds"));
        QVERIFY(facts && facts->text().contains(QStringLiteral("320×240")));
        QVERIFY(facts->text().contains(QStringLiteral("0:04 long")));
        QVERIFY(Named<QComboBox>(window, QStringLiteral("Track 1: what becomes of it")));

        // With the tiny limit far below the clip's size, the preview must reach Planned and give a
        // video bitrate.
        ChooseTarget(window, QStringLiteral("tiny"));
        const auto& preview = window.Preview();
        QCOMPARE(preview.state, PreviewState::Planned);
        auto* rate = Described(window, QStringLiteral("Video bitrate"));
        // The shown rate is the preview's videoKbps, in grouped digits.
        QCOMPARE(rate->text(), QStringLiteral("Video: %1 kbit/s at 320×240")
                                   .arg(QString::fromStdString(
                                       quillmere::budget::ToGroupedString(preview.videoKbps))));
        QVERIFY(rate->toolTip().contains(QStringLiteral("bits per pixel")));
        // The bar's parts fill it exactly, as the parts fill the limit.
        auto* bar = window.findChild<BudgetBar*>();
        QVERIFY(bar && bar->isVisible());
        // Checked at the bar's own width, an odd small 37 and 1000: the part widths must add to
        // exactly the width asked for, leaving no rounding gap.
        for (const int width : {bar->width(), 37, 1000}) {
            const auto widths = bar->Widths(width);
            QCOMPARE(std::accumulate(widths.begin(), widths.end(), 0), width);
        }
        QVERIFY(bar->accessibleDescription().contains(QStringLiteral("Video: ")));
        QVERIFY(Button(window, QStringLiteral("&Make the file"))->isEnabled());
        // The output goes beside the source and is named after the chosen target: clip-tiny.mp4.
        QCOMPARE(window.Form().output, dir_.filePath("clip-tiny.mp4").toStdString());
    }

    void keepIsOfferedOnlyWhereTheContainerHoldsTheCodec() {
        FitWindow window(Setup());
        OpenAndWait(window, clip_);
        const auto containers = window.findChildren<QComboBox*>();
        QComboBox* container = nullptr;
        // The container box is the one offering webm.
        for (QComboBox* box : containers) {
            if (box->findData(QStringLiteral("webm")) >= 0) {
                container = box;
            }
        }
        QVERIFY(container);
        // Item 0 of the track's choice box is the keep choice, and its enabled flag says whether
        // keeping is offered.
        const auto keepEnabled = [&] {
            auto* choice = Named<QComboBox>(window, QStringLiteral("Track 1: what becomes of it"));
            auto* model = qobject_cast<QStandardItemModel*>(choice->model());
            return model->item(0)->isEnabled();
        };
        container->setCurrentIndex(container->findData(QStringLiteral("mkv")));
        QVERIFY(keepEnabled());
        // The clip's audio is AAC: mkv can hold it, webm cannot, so keep is disabled and the
        // reason is shown.
        container->setCurrentIndex(container->findData(QStringLiteral("webm")));
        QVERIFY(!keepEnabled());
        bool reasonShown = false;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            reasonShown = reasonShown ||
                          (label->text().contains(QStringLiteral("cannot hold this track's AAC")) &&
                           !label->isHidden());
        }
        QVERIFY(reasonShown);
        QVERIFY(window.Form().output.extension() == ".webm");

        // A choice made stays when the container changes, and a name typed
        // keeps its own extension where that names the same container.
        auto* choice = Named<QComboBox>(window, QStringLiteral("Track 1: what becomes of it"));
        // Index 2 is leave out, which the form holds as AudioChoice::Drop.
        choice->setCurrentIndex(2); // leave it out
        container->setCurrentIndex(container->findData(QStringLiteral("mp4")));
        // Looked up anew, so the check holds whether or not the container change replaced the
        // track's box.
        choice = Named<QComboBox>(window, QStringLiteral("Track 1: what becomes of it"));
        QCOMPARE(choice->currentIndex(), 2);
        QCOMPARE(window.Form().audio.front().choice, quillmere::fit::AudioChoice::Drop);
        QLineEdit* output = nullptr;
        for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
            if (edit->text().endsWith(QStringLiteral(".mp4"))) {
                output = edit;
            }
        }
        QVERIFY(output);
        output->clear();
        QTest::keyClicks(output, dir_.filePath("typed.m4v"));
        // Changing the target leaves a typed name alone. Changing the container swaps only the
        // extension: typed.m4v becomes typed.mkv.
        ChooseTarget(window, QStringLiteral("discord"));
        QCOMPARE(output->text(), dir_.filePath("typed.m4v"));
        container->setCurrentIndex(container->findData(QStringLiteral("mkv")));
        QCOMPARE(output->text(), dir_.filePath("typed.mkv"));
    }

    void filesItCannotUseAreSaidInTheWindow() {
        FitWindow window(Setup());
        const QString text = dir_.filePath("notes.txt");
        std::ofstream(text.toStdString()) << "not a video\n";
        OpenAndWait(window, text);
        // No source is set, and the reason is given in the window's message.
        QVERIFY(!window.Form().source);
        QVERIFY2(window.Message().startsWith(QStringLiteral("This file cannot be read as a video")),
                 qPrintable(window.Message()));

        // Drops: none of several usable, an address on the web, a folder, a pipe.
        const QString fifo = dir_.filePath("pipe");
        // mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        struct Drop {
            QList<QUrl> urls;
            QString said;
        };
        // Each entry pairs dropped URLs with words the message must contain. When none of several
        // is usable, the message names the folder.
        const QList<Drop> drops{
            {{QUrl(QStringLiteral("https://example.org/a.mp4")), QUrl::fromLocalFile(dir_.path())},
             "is a folder"},
            {{QUrl(QStringLiteral("https://example.org/clip.mp4"))}, "not a file on this computer"},
            {{QUrl::fromLocalFile(dir_.path())}, "is a folder"},
            // ffprobe would wait on a pipe for ever.
            {{QUrl::fromLocalFile(fifo)}, "is not a regular file"}};
        for (const Drop& dropped : drops) {
            QMimeData data;
            data.setUrls(dropped.urls);
            // As a drag does: it enters, then drops.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(&window, &enter);
            // Enter is accepted even for unusable drops, so the drop arrives and the window can
            // say why it refuses.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &drop);
            QVERIFY2(window.Message().contains(dropped.said), qPrintable(window.Message()));
        }
        // A file URL given as an argument maps back to the plain local path.
        QCOMPARE(quillmere::fitwindow::FileOfArgument(QUrl::fromLocalFile(clip_).toString()).path,
                 clip_);
    }

    void withoutFfprobeTheFactsCanBeTyped() {
        FitWindowSetup setup = Setup();
        // A path where no ffprobe can run, so reading fails and the facts must be typed.
        setup.ffprobe = "/nonexistent/ffprobe";
        FitWindow window(std::move(setup));
        window.show();
        OpenAndWait(window, clip_);
        QVERIFY2(window.Message().contains(QStringLiteral("Debian package ffmpeg")),
                 qPrintable(window.Message()));
        // With nothing read there is no plan until the duration and frame rate are typed.
        QCOMPARE(window.Preview().state, PreviewState::NoSource);
        auto edits = window.findChildren<QLineEdit*>();
        QLineEdit* duration = nullptr;
        QLineEdit* rate = nullptr;
        for (QLineEdit* edit : edits) {
            // The two fields are found by their placeholders: duration "1:30:00" and frame rate
            // starting with "25".
            if (edit->placeholderText() == QStringLiteral("1:30:00")) {
                duration = edit;
            } else if (edit->placeholderText().startsWith(QStringLiteral("25"))) {
                rate = edit;
            }
        }
        QVERIFY(duration && rate && duration->isVisible());
        QTest::keyClicks(duration, QStringLiteral("0:30"));
        QTest::keyClicks(rate, QStringLiteral("25"));
        // Typing 0:30 and 25 is enough for a plan with a positive video rate.
        QCOMPARE(window.Preview().state, PreviewState::Planned);
        QVERIFY(window.Preview().videoKbps > 0);
        // Typed facts give a plan but no file: the make button stays disabled.
        QVERIFY(!Button(window, QStringLiteral("&Make the file"))->isEnabled());
    }

    // Cancels once the second pass has begun and the runner has files on disk. The folder's
    // listing must then match the one from before the encode.
    void cancellingInTheSecondPassLeavesTheFolderAsItWas() {
        FitWindow window(Setup());
        window.show();
        OpenAndWait(window, clip_);
        ChooseTarget(window, QStringLiteral("tiny"));
        const auto before = Listing(dir_.path());
        bool filesSeen = false;
        QPushButton* cancel = Button(window, QStringLiteral("&Cancel"));
        // On each SecondPass report, until files have been seen, it records whether the runner has
        // files and queues a click on Cancel. The singleShot with 0 runs the click after this slot
        // returns, not inside the runner's signal.
        connect(&window.Runner(), &quillmere::fitwindow::JobRunner::Progressed, this,
                [&](const quillmere::fit::JobProgress& progress) {
                    if (progress.state == quillmere::fit::JobState::SecondPass && !filesSeen) {
                        filesSeen = !window.Runner().ExistingFiles().empty();
                        QTimer::singleShot(0, cancel, &QPushButton::click);
                    }
                });
        QSignalSpy ended(&window, &FitWindow::EncodeEnded);
        QTest::mouseClick(Button(window, QStringLiteral("&Make the file")), Qt::LeftButton);
        // Encoding has begun as soon as the click returns.
        QVERIFY(window.Encoding());
        QVERIFY(cancel->isEnabled());
        QVERIFY(ended.wait(300'000));
        // Proves the cancel came when work files existed, so the unchanged listing shows they were
        // removed.
        QVERIFY(filesSeen);
        QVERIFY2(window.Result().contains(QStringLiteral("nothing was left behind")),
                 qPrintable(window.Result()));
        QCOMPARE(Listing(dir_.path()), before);
    }

    void closingDuringAnEncodeAsksFirstAndLogOutCancels() {
        const auto before = Listing(dir_.path());
        // Two rounds: a close answered by the user, then a SIGTERM at log-out.
        for (const bool logOut : {false, true}) {
            int asked = 0; // outlives the window and its watch
            FitWindow window(Setup());
            window.show();
            OpenAndWait(window, clip_);
            ChooseTarget(window, QStringLiteral("tiny"));
            QTest::mouseClick(Button(window, QStringLiteral("&Make the file")), Qt::LeftButton);
            QVERIFY(window.Encoding());
            if (logOut) {
                // SIGTERM at log-out, as the program hears it: no question.
                quillmere::fitwindow::StopSignals stop;
                QVERIFY(stop.Installed());
                connect(&stop, &quillmere::fitwindow::StopSignals::Stopped, &window,
                        &FitWindow::StopForLogout);
                // raise sends SIGTERM to this process. StopSignals turns it into Stopped, which
                // calls StopForLogout without asking.
                QVERIFY(::raise(SIGTERM) == 0);
                // Until ffmpeg has ended, which on a busy machine takes a while.
                QTRY_VERIFY_WITH_TIMEOUT(!window.Encoding(), 120'000);
            } else {
                // First "No": the encode goes on; then "Yes": it stops.
                for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
                    // The watch is set before close, because close blocks in the modal question
                    // and the watch answers it from inside that loop.
                    Answer(window, answer, asked);
                    window.close();
                    // After No the encode is still running; after Yes it has stopped.
                    QCOMPARE(window.Encoding(), answer == QMessageBox::No);
                }
                QCOMPARE(asked, 2);
            }
            QVERIFY(!window.Encoding());
            QVERIFY(!window.isVisible());
            // Either way, the folder is as it was before the encode.
            QCOMPARE(Listing(dir_.path()), before);
        }
    }

    void anExistingFileIsReplacedOnlyWhenSaidAndTheSourceNever() {
        FitWindow window(Setup());
        window.show();
        OpenAndWait(window, clip_);
        ChooseTarget(window, QStringLiteral("tiny"));
        QLineEdit* output = nullptr;
        for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
            if (edit->text().endsWith(QStringLiteral(".mp4"))) {
                output = edit;
            }
        }
        QVERIFY(output);
        QPushButton* make = Button(window, QStringLiteral("&Make the file"));

        const QString taken = dir_.filePath("taken.mp4");
        std::ofstream(taken.toStdString()) << "someone's file";
        output->setText(taken);
        int asked = 0;
        // Answering Cancel to the replace question must leave the file's bytes untouched.
        Answer(window, QMessageBox::Cancel, asked);
        QTest::mouseClick(make, Qt::LeftButton);
        // Exactly one question was asked, and no encode started.
        QCOMPARE(asked, 1);
        QVERIFY(!window.Encoding());
        std::ifstream kept(taken.toStdString());
        QCOMPARE(std::string(std::istreambuf_iterator<char>(kept), {}),
                 std::string("someone's file"));
        QVERIFY(QFile::remove(taken));

        // The source itself as the output is refused outright, with a message, and the clip's size
        // stays the same.
        output->setText(clip_);
        const auto before = std::filesystem::file_size(clip_.toStdString());
        QTest::mouseClick(make, Qt::LeftButton);
        QVERIFY(!window.Encoding());
        QVERIFY2(window.Message().contains(QStringLiteral("write over the video itself")),
                 qPrintable(window.Message()));
        QCOMPARE(std::filesystem::file_size(clip_.toStdString()), before);
    }

    void aNewVideoLeavesNoOldFactsOnScreen() {
        FitWindow window(Setup());
        window.show();
        OpenAndWait(window, clip_);
        // The size beside a named target is that target's own.
        ChooseTarget(window, QStringLiteral("tiny"));
        // For a named target the size field is disabled and shows that target's size: 400,000 B as
        // 0.4.
        auto* size = Named<QLineEdit>(window, QStringLiteral("Size"));
        QVERIFY(size && !size->isEnabled());
        QCOMPARE(size->text(), QStringLiteral("0.4"));
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("clip.mp4")));

        // A job that ended, as the runner reports it.
        quillmere::fit::JobResult done;
        done.end = quillmere::fit::JobEnd::Fitted;
        done.outputBytes = 390'000;
        done.tries = {{300, 390'000, true}};
        // The runner's Finished signal is sent directly with a fitted result of 390,000 B. 390,000
        // of 400,000 is 97.5 %, which is shown as 98 %.
        emit const_cast<quillmere::fitwindow::JobRunner&>(window.Runner()).Finished(done);
        QVERIFY2(window.Result().startsWith(QStringLiteral("Done: clip-tiny.mp4 is 390 kB of the "
                                                           "400 kB limit (98 %)")),
                 qPrintable(window.Result()));
        auto* progress = Named<QProgressBar>(window, QStringLiteral("Encoding progress"));
        QVERIFY(progress->isVisible() && progress->value() == 100);

        // A file that cannot be read: no bar, no result, no name for the last clip.
        const QString text = dir_.filePath("notes-again.txt");
        std::ofstream(text.toStdString()) << "not a video\n";
        // Reading an unusable file after a result clears the bar, the output name, the make button
        // and the title.
        OpenAndWait(window, text);
        QVERIFY(!progress->isVisible());
        QVERIFY(window.Form().output.empty());
        QVERIFY(!Button(window, QStringLiteral("&Make the file"))->isEnabled());
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmere Fit"));
    }

    void sizesAreTypedWithTheLocalesDecimalComma() {
        const QLocale before;
        // QLocale::setDefault affects every QLocale made afterwards, so the window built next
        // reads numbers in German style.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        FitWindow window(Setup());
        ChooseTarget(window, QString());
        auto* size = Named<QLineEdit>(window, QStringLiteral("Size"));
        QVERIFY(size && size->isEnabled());
        // "7,5" is read with the decimal comma as 7.5 decimal megabytes: 7,500,000 B.
        size->setText(QStringLiteral("7,5"));
        QCOMPARE(window.Form().limitBytes, quillmere::budget::Int128(7'500'000));
        // Exponent notation is refused: the limit becomes 0 and a hint with an example in the
        // locale's own style is shown.
        size->setText(QStringLiteral("1e3"));
        QCOMPARE(window.Form().limitBytes, quillmere::budget::Int128(0));
        QVERIFY2(window.findChild<QLabel*>() != nullptr, "");
        bool said = false;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            said = said || (label->text().contains(QStringLiteral("such as 20 or 7,5")) &&
                            !label->isHidden());
        }
        QVERIFY(said);
        // The default is restored so the tests after this one read numbers as before.
        QLocale::setDefault(before);
    }

    void aSecondVideoMakesAQueueWhoseRowsKeepTheirChoices() {
        FitWindow window(Setup());
        window.show();
        OpenAndWait(window, clip_);
        // The shared settings file may remember an earlier test's target, so discord is chosen
        // explicitly.
        ChooseTarget(window, QStringLiteral("discord")); // whatever an earlier test left
        auto* view = window.findChild<quillmere::fitwindow::QueueView*>();
        QVERIFY(view && !view->isVisible());
        QVERIFY(Button(window, QStringLiteral("&Make the file")));
        QComboBox* container = nullptr;
        for (QComboBox* box : window.findChildren<QComboBox*>()) {
            if (box->findData(QStringLiteral("webm")) >= 0) {
                container = box;
            }
        }
        QVERIFY(container);
        container->setCurrentIndex(container->findData(QStringLiteral("mkv")));

        // A second video, with the first one's choices.
        quillmere::fit::SourceMedia other = *window.Form().source;
        other.path = dir_.filePath("other.mp4").toStdString();
        window.AddSource(QString::fromStdString(other.path), other);
        QVERIFY(view->isVisible());
        QCOMPARE(view->Rows()->topLevelItemCount(), 2);
        QVERIFY(Button(window, QStringLiteral("&Make the files")));
        // Column 1 holds the output name. The new row takes the first row's choices, so it is
        // other-discord.mkv.
        QCOMPARE(view->Rows()->topLevelItem(1)->text(1), QStringLiteral("other-discord.mkv"));

        // Selected, its form is shown and edited; the first keeps its own.
        view->Rows()->setCurrentItem(view->Rows()->topLevelItem(1));
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("other.mp4")));
        container->setCurrentIndex(container->findData(QStringLiteral("mp4")));
        QCOMPARE(view->Rows()->topLevelItem(1)->text(1), QStringLiteral("other-discord.mp4"));
        view->Rows()->setCurrentItem(view->Rows()->topLevelItem(0));
        QCOMPARE(container->currentData().toString(), QStringLiteral("mkv"));
        QCOMPARE(QString::fromStdString(window.Form().output.filename().string()),
                 QStringLiteral("clip-discord.mkv"));

        // Removed, the window is as it was with one video.
        view->Rows()->setCurrentItem(view->Rows()->topLevelItem(1));
        QPushButton* remove = Button(window, QStringLiteral("&Remove"));
        QVERIFY(remove && remove->isEnabled());
        // With one row left the queue hides and the button is singular again.
        remove->click();
        QCOMPARE(window.Queue().Rows().size(), std::size_t{1});
        QVERIFY(!view->isVisible());
        QVERIFY(Button(window, QStringLiteral("&Make the file")));
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("clip.mp4")));
    }

    void keysAndTheWheelWorkAsOnTheDesktop() {
        FitWindow window(Setup());
        window.show();
        // Waits until the window is exposed, so key and wheel events reach it as on a desktop.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        OpenAndWait(window, clip_);
        ChooseTarget(window, QStringLiteral("tiny"));
        QPushButton* make = Button(window, QStringLiteral("&Make the file"));
        // As the default button, it is pressed by Enter in the form.
        QVERIFY(make && make->isDefault() && make->isEnabled());
        QVERIFY(Button(window, QStringLiteral("&Cancel")));

        // The wheel over a box without the focus scrolls the form, not the box.
        QComboBox* container = nullptr;
        for (QComboBox* box : window.findChildren<QComboBox*>()) {
            if (box->findData(QStringLiteral("webm")) >= 0) {
                container = box;
            }
        }
        QVERIFY(container);
        const int chosen = container->currentIndex();
        // Focus goes to the output field, so the container box does not have it.
        window.findChild<QLineEdit*>(QStringLiteral("output"))->setFocus();
        // 120 is one wheel notch in Qt's angle units; both directions must leave the choice as it
        // was.
        for (const int turn : {-120, 120}) {
            QWheelEvent wheel(QPointF(5, 5), container->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, turn), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(container, &wheel);
            QCOMPARE(container->currentIndex(), chosen);
        }

        // Enter in the form makes the file; Esc cancels it.
        QSignalSpy ended(&window, &FitWindow::EncodeEnded);
        QTest::keyClick(window.findChild<QLineEdit*>(QStringLiteral("output")), Qt::Key_Return);
        QVERIFY(window.Encoding());
        // Esc cancels the running encode, and its result starts with "Cancelled".
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(ended.wait(60'000));
        QVERIFY2(window.Result().startsWith(QStringLiteral("Cancelled")),
                 qPrintable(window.Result()));

        // Ctrl+W closes the window.
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!window.isVisible());
    }

    void remembersTheTargetTheContainerAndTheCodec() {
        const QString settings = settings_.filePath("remembered.conf");
        {
            FitWindow window(Setup(settings));
            window.show();
            // An empty name chooses a size typed by hand, in the field whose placeholder is "20".
            ChooseTarget(window, QString()); // a size typed
            for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
                if (edit->placeholderText() == QStringLiteral("20")) {
                    edit->setText(QStringLiteral("12.5"));
                }
            }
            // Each choice is set in whichever combo box offers it: MiB as the unit, mkv as the
            // container and hevc as the codec.
            for (const QString& choice :
                 {QStringLiteral("MiB"), QStringLiteral("mkv"), QStringLiteral("hevc")}) {
                for (QComboBox* box : window.findChildren<QComboBox*>()) {
                    if (box->findData(choice) >= 0) {
                        box->setCurrentIndex(box->findData(choice));
                    }
                }
            }
            // The window is closed and destroyed at the end of this block, before a second window
            // reads the same settings file.
            window.close();
        }
        FitWindow again(Setup(settings));
        // 12.5 MiB is 12.5 × 1,048,576 = 13,107,200 B.
        QCOMPARE(again.Form().limitBytes, quillmere::budget::Int128(13'107'200));
        QCOMPARE(again.Form().container, quillmere::budget::Container::Mkv);
        QCOMPARE(again.Form().videoCodec, std::optional(quillmere::budget::VideoCodec::Hevc));
    }

    // A remembered codec that is not offered gives way, without a word, to
    // the container's own.
    void aRememberedCodecNotOfferedGivesWay_data() {
        // Each row gives the remembered target, container and codec, and the codec the form must
        // end with.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<std::optional<quillmere::budget::VideoCodec>>("chosen");
        using quillmere::budget::VideoCodec;
        QTest::newRow("offered") << "discord"
                                 << "mkv"
                                 << "hevc" << std::optional(VideoCodec::Hevc);
        // h264only is added in the test itself and lists H.264 alone as played, so a remembered
        // hevc is dropped.
        QTest::newRow("not shown by the target's players") << "h264only"
                                                           << "mp4"
                                                           << "hevc" << std::optional<VideoCodec>();
        // The remembered codec is dropped here because avi cannot hold hevc.
        QTest::newRow("not held by the container") << "discord"
                                                   << "avi"
                                                   << "hevc" << std::optional<VideoCodec>();
        QTest::newRow("no codec of that name") << "discord"
                                               << "mkv"
                                               << "divx" << std::optional<VideoCodec>();
        QTest::newRow("none remembered") << "discord"
                                         << "mkv"
                                         << "" << std::optional<VideoCodec>();
    }

    void aRememberedCodecNotOfferedGivesWay() {
        QFETCH(QString, target);
        QFETCH(QString, container);
        QFETCH(QString, codec);
        QFETCH(std::optional<quillmere::budget::VideoCodec>, chosen);
        // The same file serves every row; each row overwrites all three keys before a window reads
        // it.
        const QString file = settings_.filePath("codec.conf");
        {
            // QSettings is confined to its own block so it is destroyed, and its values written to
            // the file, before the window reads them.
            QSettings written(file, QSettings::IniFormat);
            written.setValue("target/name", target);
            written.setValue("output/container", container);
            written.setValue("output/codec", codec);
        }
        FitWindowSetup setup = Setup(file);
        quillmere::budget::TargetPreset h264only;
        h264only.name = "h264only";
        h264only.description = "Players that show H.264 alone";
        h264only.bytes = 20'000'000;
        h264only.checked = "2026-12-17";
        h264only.playedCodecs = {quillmere::budget::VideoCodec::H264};
        setup.targets.presets.push_back(h264only);
        FitWindow window(setup);
        QCOMPARE(window.Form().videoCodec, chosen);
    }
};

QTEST_MAIN(FitWindowTest)
#include "fitwindow_test.moc"
