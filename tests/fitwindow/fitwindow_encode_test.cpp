// From the window to a file that fits: a clip whose plain encode is well over
// twice Discord's limit, opened in the Fit window and made into the discord
// target with the real encoders, then measured against the limit.

#include "clipmaker.h"
#include "fitwindow.h"
#include "queueview.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

using quillmere::fitwindow::FitWindow;
using quillmere::fitwindow::FitWindowSetup;
using quillmere::fitwindow::RowState;
using quillmere::fitwindow::testing::Listing;
using quillmere::fitwindow::testing::MakeClip;

// End-to-end checks that the Fit window makes files that fit, using the installed ffmpeg. One
// check covers a single clip and the discord target, the other three dropped clips under a tiny
// limit. The long waits below bound each encode.
class FitWindowEncodeTest : public QObject {
    Q_OBJECT

private slots:
    // First proves the window's work is needed: a plain ultrafast x264 encode of the clip must be
    // at least twice the 20,000,000 B limit. Then the same clip is made through the window's
    // button and must land between 19,000,000 and 20,000,000 B.
    void makesTheDiscordTargetFromTheWindow() {
        QTemporaryDir dir;
        // Settings go in their own folder so the listings compared below hold only the clip and
        // what the encode writes.
        QTemporaryDir settings;
        const QString clip = dir.filePath("noisy clip.mp4");
        // The space in the clip's name carries through to the output name checked below.
        QVERIFY(MakeClip(clip, QStringLiteral("960x540"), 20));
        // What a plain encode of it makes: the window's work is needed.
        QProcess plain;
        // With -c:a copy the audio is passed through unchanged, and -nostdin keeps ffmpeg off the
        // test's standard input.
        plain.start(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-nostdin", "-i", clip, "-c:v", "libx264", "-preset",
                     "ultrafast", "-c:a", "copy", dir.filePath("plain.mkv")});
        // waitForFinished is false after 300 s, so both a hung ffmpeg and a failed one stop the
        // test here.
        QVERIFY(plain.waitForFinished(300'000) && plain.exitCode() == 0);
        QVERIFY(QFileInfo(dir.filePath("plain.mkv")).size() >= 2 * 20'000'000);
        // Removed so that it is absent from the listing taken before the window's encode.
        QVERIFY(QFile::remove(dir.filePath("plain.mkv")));

        FitWindowSetup setup;
        quillmere::budget::TargetPreset discord;
        discord.name = "discord";
        discord.description = "Discord upload";
        discord.bytes = 20'000'000;
        discord.checked = "2026-12-16";
        // With this preset as the only one offered, the form's limit is checked to be its
        // 20,000,000 B without choosing it.
        setup.targets.presets = {discord};
        setup.settingsFile = settings.filePath("fit.conf");
        FitWindow window(std::move(setup));
        window.show();
        // The spy exists before Open, so a SourceRead sent while Open runs is still caught.
        QSignalSpy read(&window, &FitWindow::SourceRead);
        window.Open(clip);
        QVERIFY(read.wait(60'000));
        QCOMPARE(window.Form().limitBytes, quillmere::budget::Int128(20'000'000));
        const std::filesystem::path output = window.Form().output;
        // The output goes beside the clip. Its name is the clip's base name, a hyphen and the
        // target name, with the extension kept: "noisy clip.mp4" becomes "noisy clip-discord.mp4".
        QCOMPARE(QString::fromStdString(output.filename().string()),
                 QStringLiteral("noisy clip-discord.mp4"));
        // Taken after reading and before encoding. The output's name is the only difference
        // allowed at the end.
        const auto before = Listing(dir.path());

        QSignalSpy ended(&window, &FitWindow::EncodeEnded);
        QPushButton* encode = nullptr;
        // There is no break, so the last button with this text wins. The ampersand marks the Alt
        // shortcut and is part of the text.
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&Make the file")) {
                encode = button;
            }
        }
        QVERIFY(encode && encode->isEnabled());
        QTest::mouseClick(encode, Qt::LeftButton);
        // Up to 840 s is allowed for the whole encode, whatever passes it takes.
        QVERIFY(ended.wait(840'000));
        QVERIFY2(window.Result().startsWith(QStringLiteral("Done:")), qPrintable(window.Result()));

        // std::filesystem::file_size throws if the output is missing, which also fails the test.
        const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(output));
        qInfo("%s: %lld B of 20,000,000 B", output.filename().c_str(),
              static_cast<long long>(bytes));
        QVERIFY(bytes <= 20'000'000);
        // Fitting is not enough: at least 95 % of the limit must be used.
        QVERIFY(bytes >= 19'000'000);
        // The one new name is the file; no work file is left beside it.
        auto after = Listing(dir.path());
        after.erase(output.filename().string());
        QCOMPARE(after, before);
    }

    // Three clips dropped at once become three queue rows, and the button makes them one at a
    // time. A spy on the queue's bar checks that the bar only rises and that no two rows are ever
    // making together.
    void threeDroppedVideosAreMadeOneAfterAnother() {
        QTemporaryDir dir;
        QTemporaryDir settings;
        // Three small clips, each well over the limit as it is.
        const QStringList clips{dir.filePath("one.mp4"), dir.filePath("two.mp4"),
                                dir.filePath("three.mp4")};
        const QStringList sizes{"320x240", "352x288", "256x144"};
        for (int i = 0; i < clips.size(); ++i) {
            QVERIFY(MakeClip(clips[i], sizes[i], 4));
            // Each clip must exceed 800,000 B, twice the tiny 400,000 B limit, so every row needs
            // real work.
            QVERIFY(QFileInfo(clips[i]).size() > 2 * 400'000);
        }
        FitWindowSetup setup;
        quillmere::budget::TargetPreset tiny;
        tiny.name = "tiny";
        tiny.description = "A tiny limit";
        tiny.bytes = 400'000;
        tiny.checked = "2026-12-17";
        setup.targets.presets = {tiny};
        setup.settingsFile = settings.filePath("fit.conf");
        FitWindow window(std::move(setup));
        window.show();
        auto* view = window.findChild<quillmere::fitwindow::QueueView*>();
        QVERIFY(view && !view->isVisible()); // no queue for one video or none

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(clips[0]), QUrl::fromLocalFile(clips[1]),
                      QUrl::fromLocalFile(clips[2])});
        // A drop reaches the window only after its enter was accepted, as in a real drag.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QCOMPARE(window.Queue().Rows().size(), std::size_t{3});
        QVERIFY(view->isVisible());
        QCOMPARE(view->Rows()->topLevelItemCount(), 3);
        // A row counts as read once its session has stopped reading and its form holds a source. A
        // row whose read failed would keep this false until the timeout.
        const auto allRead = [&window] {
            for (const auto& row : window.Queue().Rows()) {
                if (row.session->Reading() || !row.session->Form().source) {
                    return false;
                }
            }
            return true;
        };
        // QTRY polls with events processed, so the reads can finish, for up to 120 s.
        QTRY_VERIFY_WITH_TIMEOUT(allRead(), 120'000);
        const auto before = Listing(dir.path());

        // Made in turn: never two at once, the queue's bar never back, and shown between.
        QList<int> shares;
        int mostAtOnce = 0;
        // Runs on every change of the bar's value. It records the value, counts the rows in Making
        // at that moment and keeps the highest count seen.
        connect(view->Bar(), &QProgressBar::valueChanged, this, [&](int value) {
            shares << value;
            int making = 0;
            for (const auto& row : window.Queue().Rows()) {
                making += row.state == RowState::Making ? 1 : 0;
            }
            mostAtOnce = std::max(mostAtOnce, making);
        });
        QSignalSpy ended(&window, &FitWindow::QueueEnded);
        QPushButton* encode = nullptr;
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            // With more than one row, the button's text is plural.
            if (button->text() == QStringLiteral("&Make the files")) {
                encode = button;
            }
        }
        QVERIFY(encode && encode->isEnabled());
        QTest::mouseClick(encode, Qt::LeftButton);
        QVERIFY(ended.wait(840'000));
        QVERIFY2(view->Text() == QStringLiteral("3 of 3 videos made."), qPrintable(view->Text()));
        // A peak of 1 means that at each change of the bar exactly one row was being made at most,
        // and that one was at least once.
        QCOMPARE(mostAtOnce, 1);
        // The recorded values must be sorted, so the bar never went back between clips.
        QVERIFY(std::is_sorted(shares.begin(), shares.end()));
        // At least one value strictly between 0 and 100 shows the bar was seen partway, not only
        // empty and full.
        QVERIFY(std::any_of(shares.begin(), shares.end(), [](int v) { return v > 0 && v < 100; }));
        QCOMPARE(view->Bar()->value(), 100);

        auto after = Listing(dir.path());
        for (const auto& row : window.Queue().Rows()) {
            QCOMPARE(row.state, RowState::Done);
            const std::filesystem::path output = row.session->Output();
            const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(output));
            qInfo("%s: %lld B of 400,000 B", output.filename().c_str(),
                  static_cast<long long>(bytes));
            QVERIFY(bytes <= 400'000);
            // The size the row reports must equal the size on disk.
            QCOMPARE(row.bytes, bytes);
            after.erase(output.filename().string());
        }
        QCOMPARE(after, before); // the three files, and no work file beside them
    }
};

QTEST_MAIN(FitWindowEncodeTest)
#include "fitwindow_encode_test.moc"
