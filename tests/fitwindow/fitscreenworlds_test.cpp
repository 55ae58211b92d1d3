// The Fit window on the screens people have: scale factors from 1 to 3 on
// the screen sizes they come with (a 1366x768 laptop at 1x, and 1920x1080 at
// 2x, where only 960x540 is left, down to 3x on 1366x768), with the usual fonts and without
// Liberation. In each the window must lie on the screen, keep its buttons and
// progress in view, and give every text the room its font needs and no more.
//
// Scale, screen and fonts are fixed when the application object starts, so
// each world runs in a process of its own: this program starts itself with
// "--measure" under the world's environment, and the child prints what it found.

#include "fitwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

using quillmere::budget::Rational;

// A film with two audio tracks, one of which (Opus) MP4 cannot keep: the
// longest texts the window shows.
quillmere::fit::SourceMedia Film() {
    quillmere::fit::SourceMedia media;
    media.path = "/home/someone/Videos/A rather long name of a holiday film, part 2.mkv";
    media.fileBytes = 2'400'000'000;
    media.durationSeconds = Rational(5400);
    media.video.codec = "h264";
    media.video.width = 1920;
    media.video.height = 1080;
    media.video.averageFrameRate = Rational(24000, 1001);
    media.video.durationSeconds = Rational(5400);
    media.video.frames = 129'470;
    media.video.bytes = 2'300'000'000;
    for (const char* codec : {"aac", "opus"}) {
        quillmere::fit::AudioStreamFacts audio;
        audio.index = static_cast<int>(media.audio.size()) + 1;
        audio.audioIndex = static_cast<int>(media.audio.size());
        audio.codec = codec;
        audio.sampleRate = 48000;
        audio.channels = 6;
        audio.packets = 253'125;
        audio.bytes = 40'000'000;
        audio.durationSeconds = Rational(5400);
        audio.bitsPerSecond = Rational(40'000'000 * 8, 5400);
        audio.language = "eng";
        media.audio.push_back(audio);
    }
    return media;
}

QStringList Measured(QWidget& window, const QString& when);

// A control's text, to name it in a problem.
QString Said(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text().left(40);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    return widget->objectName();
}

// What is wrong in this world, one line each; nothing when all holds.
QStringList MeasureWorld() {
    QStringList problems;
    quillmere::fitwindow::FitWindowSetup setup;
    quillmere::budget::TargetPreset dvd;
    dvd.name = "dvd-5";
    dvd.description = "A single-layer DVD±R holding one file in UDF";
    dvd.bytes = 4'699'000'000;
    dvd.checked = "2026-12-16";
    // Players that show H.264 alone: the note of the codecs not offered shows.
    dvd.playedCodecs = {quillmere::budget::VideoCodec::H264};
    setup.targets.presets = {dvd};
    QTemporaryDir settings;
    setup.settingsFile = settings.filePath("fit.conf");
    quillmere::fitwindow::FitWindow window(std::move(setup));
    // First a video with one track, sized to; then the film with two, into
    // the same window, as a second video is opened.
    quillmere::fit::SourceMedia first = Film();
    first.path = "/home/someone/Videos/short.mp4";
    first.audio.resize(1);
    window.ShowSource(QString::fromStdString(first.path), first);
    window.show();
    window.resize(window.sizeHint());
    if (!QTest::qWaitForWindowExposed(&window)) {
        return {"the window was not shown"};
    }
    QApplication::processEvents();
    window.ShowSource(QString::fromStdString(Film().path), Film());
    QApplication::processEvents();
    problems << Measured(window, QStringLiteral("the second video"));

    // A name the container cannot take: the longest line under the budget.
    auto* output = window.findChild<QLineEdit*>(QStringLiteral("output"));
    if (output == nullptr) {
        return {"no output box named \"output\""};
    }
    output->setText(QStringLiteral("/home/someone/Videos/holiday.mov"));
    QApplication::processEvents();
    problems << Measured(window, QStringLiteral("the extension refused"));
    output->setText(QStringLiteral("/home/someone/Videos/holiday-dvd-5.mp4"));

    // A job that ended: its sentence and its buttons.
    quillmere::fit::JobResult done;
    done.end = quillmere::fit::JobEnd::Fitted;
    done.outputBytes = 4'650'000'000;
    done.tries = {{4085, 4'650'000'000, true}};
    emit const_cast<quillmere::fitwindow::JobRunner&>(window.Runner()).Finished(done);
    QApplication::processEvents();
    problems << Measured(window, QStringLiteral("the job done"));

    // A queue of three: the one made, and two more waiting, the last with the longest name.
    quillmere::fit::SourceMedia second = Film();
    second.path = "/home/someone/Videos/beach.mp4";
    window.AddSource(QString::fromStdString(second.path), second);
    quillmere::fit::SourceMedia third = Film();
    third.path =
        "/home/someone/Videos/The whole of the wedding, from the church to the last dance.mkv";
    window.AddSource(QString::fromStdString(third.path), third);
    QApplication::processEvents();
    problems << Measured(window, QStringLiteral("a queue of three"));
    return problems;
}

// What is wrong in the window as it stands, named by `when`.
QStringList Measured(QWidget& window, const QString& when) {
    QStringList problems;
    const QRect screen = window.screen()->availableGeometry();
    if (!screen.contains(window.frameGeometry())) {
        problems << QStringLiteral("the window %1x%2+%3+%4 leaves the screen %5x%6")
                        .arg(window.frameGeometry().width())
                        .arg(window.frameGeometry().height())
                        .arg(window.frameGeometry().x())
                        .arg(window.frameGeometry().y())
                        .arg(screen.width())
                        .arg(screen.height());
    }
    auto* scroll = window.findChild<QScrollArea*>();
    const QRect inView(QPoint(0, 0), window.size());
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window) || control->size().isEmpty()) {
            continue;
        }
        const bool scrolled = scroll && scroll->widget()->isAncestorOf(control);
        const QRect box(control->mapTo(&window, QPoint(0, 0)), control->size());
        QString text;
        int room = 0;
        int needed = 0;
        const QFontMetrics metrics(control->font());
        if (auto* label = qobject_cast<QLabel*>(control)) {
            if (label->wordWrap() || label->text().isEmpty()) {
                continue;
            }
            text = label->text().remove(QLatin1Char('&'));
            room = label->contentsRect().width();
            needed = metrics.horizontalAdvance(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            text = button->text().remove(QLatin1Char('&'));
            room = button->width();
            needed = button->sizeHint().width();
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            text = combo->currentText();
            room = combo->width();
            needed = combo->minimumSizeHint().width();
        } else {
            continue;
        }
        if (needed > room) {
            problems << QStringLiteral("%1 needs %2 px for %3, has %4")
                            .arg(control->metaObject()->className())
                            .arg(needed)
                            .arg(text)
                            .arg(room);
        }
        // What scrolls may lie outside the view; the buttons and progress may not.
        if (!scrolled && !inView.contains(box)) {
            problems << QStringLiteral("%1 (%2) is outside the window")
                            .arg(control->metaObject()->className(), text);
        }
    }
    // The form never scrolls sideways: its narrowest is within the view.
    if (scroll && scroll->widget()->minimumSizeHint().width() > scroll->viewport()->width()) {
        problems << QStringLiteral("the form needs %1 px of the %2 px in view")
                        .arg(scroll->widget()->minimumSizeHint().width())
                        .arg(scroll->viewport()->width());
    }
    // Where the form shows whole, no empty band stands between its last row
    // and the budget below it: hidden rows take no room.
    if (scroll && scroll->verticalScrollBar()->maximum() == 0) {
        int formEnd = 0;
        for (QObject* child : scroll->widget()->children()) {
            auto* row = qobject_cast<QWidget*>(child);
            if (row && row->isVisibleTo(&window) && !row->size().isEmpty()) {
                formEnd = std::max(formEnd, row->mapTo(&window, QPoint(0, row->height())).y());
            }
        }
        const QWidget* view = scroll->viewport();
        const int band = view->mapTo(&window, QPoint(0, view->height())).y() - formEnd;
        if (band > QFontMetrics(window.font()).height()) {
            problems << QStringLiteral("an empty band %1 px high below the form").arg(band);
        }
    }
    // No row lies over another, and every wrapped text has the height it needs.
    for (QWidget* parent : window.findChildren<QWidget*>()) {
        QList<QWidget*> shown;
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && widget->isVisibleTo(&window) && !widget->isWindow() &&
                !widget->size().isEmpty() && widget->parentWidget() == parent &&
                !qobject_cast<QScrollBar*>(widget) && widget != scroll->viewport()) {
                shown << widget;
            }
        }
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                if (shown[i]->geometry().intersects(shown[j]->geometry())) {
                    problems << QStringLiteral("%1 (%2) lies over %3 (%4)")
                                    .arg(shown[i]->metaObject()->className(), Said(shown[i]),
                                         shown[j]->metaObject()->className(), Said(shown[j]));
                }
            }
        }
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || !label->wordWrap() || label->text().isEmpty()) {
            continue;
        }
        const int needed = label->heightForWidth(label->width());
        if (label->height() < needed) {
            problems << QStringLiteral("\"%1\" is cut: %2 px high of %3 (%4 wide)")
                            .arg(label->text().left(40))
                            .arg(label->height())
                            .arg(needed)
                            .arg(label->width());
        }
        // Nor more lines than it needs: they would stand empty around it.
        if (label->height() > needed + label->fontMetrics().height()) {
            problems << QStringLiteral("\"%1\" has empty lines: %2 px high of %3 (%4 wide)")
                            .arg(label->text().left(40))
                            .arg(label->height())
                            .arg(needed)
                            .arg(label->width());
        }
    }
    for (QString& problem : problems) {
        problem = when + QStringLiteral(": ") + problem;
    }
    return problems;
}

struct World {
    const char* name;
    int width; // of the screen, in device pixels
    int height;
    const char* scale;
    bool withoutLiberation;
};

constexpr World kWorlds[] = {
    {"1x on 1366x768", 1366, 768, "1", false},
    {"1.5x on 1920x1080", 1920, 1080, "1.5", false},
    {"1.5x on 1366x768", 1366, 768, "1.5", false},
    {"2x on 1366x768", 1366, 768, "2", false}, // 683x384 left: budget and buttons stay in view
    {"2x on 1920x1080", 1920, 1080, "2", false},
    {"2x on 2560x1600", 2560, 1600, "2", false},
    {"3x on 3840x2160", 3840, 2160, "3", false},
    {"3x on 1366x768", 1366, 768, "3", false}, // 455x256 left: the form scrolls
    {"1x on 1366x768, no Liberation", 1366, 768, "1", true},
    {"2x on 1920x1080, no Liberation", 1920, 1080, "2", true},
    {"3x on 3840x2160, no Liberation", 3840, 2160, "3", true},
};

class FitScreenWorldsTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowReadsWholeInEveryWorld() {
        QTemporaryDir dir;
        // Fonts without Liberation: every system font folder but its own.
        QString fonts;
        for (const QString& folder : QDir(QStringLiteral("/usr/share/fonts/truetype"))
                                         .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!folder.contains(QStringLiteral("liberation"))) {
                fonts += QStringLiteral("  <dir>/usr/share/fonts/truetype/%1</dir>\n").arg(folder);
            }
        }
        const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n%1  <cachedir>%2</cachedir>\n"
                           "</fontconfig>\n")
                .arg(fonts, dir.filePath(QStringLiteral("cache")))
                .toUtf8());
        file.close();

        for (const World& world : kWorlds) {
            const QString screens =
                dir.filePath(QStringLiteral("%1x%2.json").arg(world.width).arg(world.height));
            QFile json(screens);
            QVERIFY(json.open(QIODevice::WriteOnly));
            json.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                                      "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                      "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                           .arg(world.width)
                           .arg(world.height)
                           .toUtf8());
            json.close();

            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                               QStringLiteral("offscreen:configfile=") + screens);
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(world.scale));
            environment.remove(QStringLiteral("QT_FONT_DPI"));
            environment.remove(QStringLiteral("FONTCONFIG_FILE"));
            if (world.withoutLiberation) {
                environment.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
            }
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure")});
            QVERIFY(child.waitForFinished(120'000));
            const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
            QVERIFY2(child.exitCode() == 0 && said == QStringLiteral("whole"),
                     qPrintable(QStringLiteral("%1: %2 %3")
                                    .arg(QLatin1String(world.name), said,
                                         QString::fromUtf8(child.readAllStandardError()))));
        }
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && QByteArray(argv[1]) == "--measure") {
        QApplication app(argc, argv);
        const QStringList problems = MeasureWorld();
        QTextStream out(stdout);
        out << (problems.isEmpty() ? QStringLiteral("whole") : problems.join(QLatin1String("; ")))
            << Qt::endl;
        return 0;
    }
    QApplication app(argc, argv);
    FitScreenWorldsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "fitscreenworlds_test.moc"
