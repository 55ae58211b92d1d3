// From the window to a file that fits: a clip whose plain encode is well over
// twice Discord's limit, opened in the Fit window and made into the discord
// target with the real encoders, then measured against the limit.

#include "clipmaker.h"
#include "fitwindow.h"

#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using quillmere::fitwindow::FitWindow;
using quillmere::fitwindow::FitWindowSetup;
using quillmere::fitwindow::testing::Listing;
using quillmere::fitwindow::testing::MakeClip;

class FitWindowEncodeTest : public QObject {
    Q_OBJECT

private slots:
    void makesTheDiscordTargetFromTheWindow() {
        QTemporaryDir dir;
        QTemporaryDir settings;
        const QString clip = dir.filePath("noisy clip.mp4");
        QVERIFY(MakeClip(clip, QStringLiteral("960x540"), 20));
        // What a plain encode of it makes: the window's work is needed.
        QProcess plain;
        plain.start(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-nostdin", "-i", clip, "-c:v", "libx264", "-preset",
                     "ultrafast", "-c:a", "copy", dir.filePath("plain.mkv")});
        QVERIFY(plain.waitForFinished(300'000) && plain.exitCode() == 0);
        QVERIFY(QFileInfo(dir.filePath("plain.mkv")).size() >= 2 * 20'000'000);
        QVERIFY(QFile::remove(dir.filePath("plain.mkv")));

        FitWindowSetup setup;
        quillmere::budget::TargetPreset discord;
        discord.name = "discord";
        discord.description = "Discord upload";
        discord.bytes = 20'000'000;
        discord.checked = "2026-12-16";
        setup.targets.presets = {discord};
        setup.settingsFile = settings.filePath("fit.conf");
        FitWindow window(std::move(setup));
        window.show();
        QSignalSpy read(&window, &FitWindow::SourceRead);
        window.Open(clip);
        QVERIFY(read.wait(60'000));
        QCOMPARE(window.Form().limitBytes, quillmere::budget::Int128(20'000'000));
        const std::filesystem::path output = window.Form().output;
        QCOMPARE(QString::fromStdString(output.filename().string()),
                 QStringLiteral("noisy clip-discord.mp4"));
        const auto before = Listing(dir.path());

        QSignalSpy ended(&window, &FitWindow::EncodeEnded);
        QPushButton* encode = nullptr;
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&Make the file")) {
                encode = button;
            }
        }
        QVERIFY(encode && encode->isEnabled());
        QTest::mouseClick(encode, Qt::LeftButton);
        QVERIFY(ended.wait(840'000));
        QVERIFY2(window.Result().startsWith(QStringLiteral("Done:")), qPrintable(window.Result()));

        const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(output));
        qInfo("%s: %lld B of 20,000,000 B", output.filename().c_str(),
              static_cast<long long>(bytes));
        QVERIFY(bytes <= 20'000'000);
        QVERIFY(bytes >= 19'000'000);
        // The one new name is the file; no work file is left beside it.
        auto after = Listing(dir.path());
        after.erase(output.filename().string());
        QCOMPARE(after, before);
    }
};

QTEST_MAIN(FitWindowEncodeTest)
#include "fitwindow_encode_test.moc"
