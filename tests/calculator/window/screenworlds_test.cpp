// The window in every screen world people have: scale factors from 1 to 3,
// with the bitmap stand-in of the window font, without it, and without
// Liberation. For every text control the text's advance in the font in use
// must fit the room the control gives it, no text may lie over another
// control's text, and everything stays inside the window; at the start and
// with the widest result under the SVCD note.
//
// Scale and fonts are fixed when the application object starts, so each
// world runs in a process of its own: this program starts itself with
// "--measure" under the world's QT_SCALE_FACTOR and fontconfig
// configuration, and the child prints what it measured.

#include "applicationsetup.h"
#include "mainunit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The window's client area in logical pixels, with its origin at the window's top-left. geometry()
// is reported in logical pixels at every QT_SCALE_FACTOR, so this one rectangle bounds every
// world's control boxes and text rectangles.
constexpr QRectF kWindow(0, 0, 593, 250);

// Where a control draws its text, in window coordinates, and how much room
// it gives the text.
struct Measured {
    QString name;
    // The control's geometry(), relative to the form. Print only measures direct children of the
    // form, so this is also in window coordinates.
    QRectF box;
    // The rectangle the text covers, in the same coordinates. Its width is the advance, not the
    // room, so text that overflows its control can show up as lying over a neighbour's text.
    QRectF text;
    // The width the text needs: for labels, the widest laid-out line; for combo boxes, the widest
    // entry.
    qreal advance = 0;
    // The width the control leaves for its text. -1 marks a label whose laid-out text is taller
    // than the label; that fails the fit check for any advance, since an advance is never below 0.
    qreal room = 0;
    // The text that was measured, kept for the failure messages.
    QString shown;
};

// One screen state of one world: every visible text control.
using Measurements = std::vector<Measured>;

// ---- the child: measure one world -------------------------------------------

QRectF TextAt(qreal left, qreal top, qreal advance, const QFontMetricsF& metrics) {
    // The rectangle is one line tall, at the font's height. Only labels get multi-line rectangles,
    // which come from boundingRect.
    return {left, top, advance, metrics.height()};
}

// Picks the measurement by widget type: QLabel first, then QAbstractButton, QComboBox and
// QLineEdit. A picture label, an empty label or any other widget gives nullopt, and Print skips
// it. Each button, combo and edit branch asks the widget's style for its text area, using an
// option built from the widget, so the room matches where that style paints. It then centres one
// line of text vertically in that area.
std::optional<Measured> Measure(QWidget* control) {
    Measured m;
    m.name = control->objectName();
    m.box = control->geometry();
    const QPointF origin = m.box.topLeft();
    const QFontMetricsF metrics(control->font(), control);

    if (auto* label = qobject_cast<QLabel*>(control)) {
        // A label that shows a pixmap, or has no text, has nothing to fit. MeasureWorld reports
        // the picture labels on their own lines.
        if (!label->pixmap().isNull() || label->text().isEmpty()) {
            return std::nullopt;
        }
        m.shown = label->text();
        Qt::Alignment alignment = label->alignment() & Qt::AlignHorizontal_Mask;
        bool wrapped = label->wordWrap();
        if (auto* custom = qobject_cast<TCustomLabel*>(label)) {
            // TCustomLabel's own alignment and wrap settings take over from QLabel's. taCenter
            // maps to centred, taRightJustify to right, and any other value to left.
            alignment = custom->Alignment() == TCustomLabel::taCenter         ? Qt::AlignHCenter
                        : custom->Alignment() == TCustomLabel::taRightJustify ? Qt::AlignRight
                                                                              : Qt::AlignLeft;
            wrapped = custom->WordWrap();
        }
        // Where the text lands in the box, wrapped lines and all.
        const QRectF drawn = metrics.boundingRect(
            QRectF(0, 0, label->width(), 1e6),
            int(alignment | Qt::AlignTop | (wrapped ? Qt::TextWordWrap : Qt::TextSingleLine)),
            m.shown);
        // boundingRect lays the text out in the label's width with practically unlimited height.
        // Its width is therefore the widest line, and its height covers all the lines.
        m.advance = drawn.width();
        m.room = label->width();
        m.text = drawn.translated(origin);
        // Example: a 13 px tall label whose text wraps into two 15 px lines has a drawn height of
        // 30 > 13, so its room becomes -1 and the fit check fails.
        if (drawn.height() > label->height()) {
            m.room = -1; // lines cut off at the bottom: reported as no room
        }
        return m;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QStyleOptionButton option;
        // initFrom takes the button's rect, state and font. The text is set as well, so the style
        // computes the same contents rectangle it paints into.
        option.initFrom(button);
        option.text = button->text();
        // Radio buttons use the radio contents element; every other button uses the check box
        // element.
        const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
        const QRect contents = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        m.shown = button->text();
        m.advance = metrics.horizontalAdvance(m.shown);
        m.room = contents.width();
        // Vertical centring: a 17 px contents area and a 15 px font height put the text's top 1 px
        // below contents.top().
        m.text = TextAt(origin.x() + contents.left(),
                        origin.y() + contents.top() + (contents.height() - metrics.height()) / 2,
                        m.advance, metrics);
        return m;
    }
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        // The combo is measured as non-editable, so the edit-field sub-control is the area where
        // the current text is drawn.
        option.editable = false;
        option.currentText = list->currentText();
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, list);
        // Every entry may be the one shown, so the widest one must fit.
        for (int i = 0; i < list->count(); ++i) {
            if (metrics.horizontalAdvance(list->itemText(i)) > m.advance) {
                m.advance = metrics.horizontalAdvance(list->itemText(i));
                m.shown = list->itemText(i);
            }
        }
        m.room = field.width();
        m.text = TextAt(origin.x() + field.left(),
                        origin.y() + field.top() + (field.height() - metrics.height()) / 2,
                        m.advance, metrics);
        return m;
    }
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(box);
        option.lineWidth = box->hasFrame() ? 1 : 0;
        constexpr int kLineEditMargin = 2; // QLineEdit's own margin each side
        // The room is the style's contents rectangle, less the text margins, less QLineEdit's 2 px
        // on each side. A 100 px contents rectangle with no text margins leaves 96 px.
        const QRect contents = box->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, box)
                                   .marginsRemoved(box->textMargins())
                                   .adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
        m.shown = box->text();
        m.advance = metrics.horizontalAdvance(m.shown);
        m.room = contents.width();
        m.text = TextAt(origin.x() + contents.left(),
                        origin.y() + contents.top() + (contents.height() - metrics.height()) / 2,
                        m.advance, metrics);
        return m;
    }
    return std::nullopt;
}

void Print(QTextStream& out, const QString& state, const TForm1& form) {
    // Walks only the form's direct children and skips hidden ones. Each measured control gives one
    // tab-separated line of 14 fields, in the order Collect reads them: the tag, the state, the
    // name, four box values, four text values, advance, room, and the shown text last.
    for (QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isHidden()) {
            continue;
        }
        if (const std::optional<Measured> m = Measure(control)) {
            out << "text\t" << state << '\t' << m->name << '\t' << m->box.x() << '\t' << m->box.y()
                << '\t' << m->box.width() << '\t' << m->box.height() << '\t' << m->text.x() << '\t'
                << m->text.y() << '\t' << m->text.width() << '\t' << m->text.height() << '\t'
                << m->advance << '\t' << m->room << '\t' << m->shown << '\n';
        }
    }
}

// Runs in the child process. It starts the application with or without the bitmap font, shows the
// form, and writes to stdout the start state, the picture ratios and then the long-result state.
// Exit 2 means the window never became active; exit 3 means the inputs did not give the expected
// result text. Collect turns any non-zero exit into a failure row.
int MeasureWorld(bool withBitmapFont) {
    SetUpApplication(withBitmapFont ? DefaultMsSansSerifClone() : QString());
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowActive(&form)) {
        return 2;
    }
    QTextStream out(stdout);
    // Uses ten significant digits instead of QTextStream's default six, so fractional advances
    // come back to the parent well within the 0.01 px tolerance. At six digits, 123.456789 would
    // print as 123.457.
    out.setRealNumberPrecision(10);
    Print(out, QStringLiteral("start"), form);
    // The pixmap's device pixel ratio tells which render of each picture was loaded. The parent
    // compares it against the world's scale.
    for (QLabel* picture : {form.Image1, form.Image2, form.Image3}) {
        out << "picture\t" << picture->objectName() << '\t' << picture->pixmap().devicePixelRatio()
            << '\n';
    }
    // The widest result there is, under the SVCD note that reaches into its box.
    QTest::mouseClick(form.svcd, Qt::LeftButton);
    form.TimeEdit->setText(QStringLiteral("1"));
    form.FileSizeMb->setText(QStringLiteral("-15359999"));
    // This check confirms that the click and the two texts produced the result under test before
    // it is measured; any other text ends the child with 3.
    if (form.VideoBitrate->text() != QStringLiteral("-2081791461 kbps")) {
        return 3;
    }
    Print(out, QStringLiteral("long result"), form);
    return 0;
}

// ---- the parent: run each world and check what it measured ------------------

struct World {
    const char* name;
    const char* scale;
    // BitmapFont adds --with-bitmap-font. NoLiberation points FONTCONFIG_FILE at the DejaVu-only
    // configuration. NoBitmapFont does neither.
    enum Fonts { BitmapFont, NoBitmapFont, NoLiberation } fonts;
};

// Five scales times three font setups gives 15 worlds. The last entry also closes the final batch
// in initTestCase.
constexpr World kWorlds[] = {
    {"1x, bitmap font", "1", World::BitmapFont},
    {"1.25x, bitmap font", "1.25", World::BitmapFont},
    {"1.5x, bitmap font", "1.5", World::BitmapFont},
    {"2x, bitmap font", "2", World::BitmapFont},
    {"3x, bitmap font", "3", World::BitmapFont},
    {"1x, no bitmap font", "1", World::NoBitmapFont},
    {"1.25x, no bitmap font", "1.25", World::NoBitmapFont},
    {"1.5x, no bitmap font", "1.5", World::NoBitmapFont},
    {"2x, no bitmap font", "2", World::NoBitmapFont},
    {"3x, no bitmap font", "3", World::NoBitmapFont},
    {"1x, no Liberation", "1", World::NoLiberation},
    {"1.25x, no Liberation", "1.25", World::NoLiberation},
    {"1.5x, no Liberation", "1.5", World::NoLiberation},
    {"2x, no Liberation", "2", World::NoLiberation},
    {"3x, no Liberation", "3", World::NoLiberation},
};

struct WorldResult {
    // Once Collect accepts a run, this holds exactly the states "start" and "long result".
    std::map<QString, Measurements> states; // by state name
    std::map<QString, qreal> pictureRatios; // by control name
    // When non-empty, this replaces all of the world's text rows with a single failing row.
    QString failure;
};

} // namespace

// Registered so that QTest data columns and QFETCH can carry these types.
Q_DECLARE_METATYPE(Measured)
Q_DECLARE_METATYPE(Measurements)

class ScreenWorldsTest : public QObject {
    Q_OBJECT

private slots:
    // All measuring happens here. It first builds a fontconfig setup that holds only DejaVu Sans.
    // It then runs every world as a child process and stores what Collect parses in results_,
    // which the data functions read afterwards.
    void initTestCase() {
        QVERIFY(fontDir_.isValid());
        // DejaVu Sans alone, as fonts-dejavu-core installs it: neither the
        // bitmap clone nor Liberation, and no system configuration that
        // could bring either back as an alias.
        const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        const QString fonts = fontDir_.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(fonts));
        for (const QString& face :
             {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf")}) {
            // QVERIFY2 returns from initTestCase on a failed link, so no world runs and QTest runs
            // none of the test functions.
            QVERIFY2(QFile::link(dejaVu + face, fonts + QLatin1Char('/') + face),
                     "fonts-dejavu-core is needed for the world without Liberation");
        }
        const QString conf = fontDir_.filePath(QStringLiteral("fonts.conf"));
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The configuration names only the private font directory and a cache directory beside it,
        // and includes no system configuration.
        file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                  "  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n</fontconfig>\n")
                       .arg(fonts, fontDir_.filePath(QStringLiteral("cache")))
                       .toUtf8());
        file.close();

        // Two worlds at a time: the machine's cores are shared.
        std::vector<std::pair<const World*, std::unique_ptr<QProcess>>> running;
        for (const World& world : kWorlds) {
            auto process = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(world.scale));
            // QT_FONT_DPI and any inherited FONTCONFIG_FILE are cleared for every world, so the
            // children differ only in scale and in the world's own font setting.
            environment.remove(QStringLiteral("QT_FONT_DPI"));
            environment.remove(QStringLiteral("FONTCONFIG_FILE"));
            if (world.fonts == World::NoLiberation) {
                environment.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
            }
            process->setProcessEnvironment(environment);
            // The child's stderr goes straight to the test's stderr; its stdout stays captured for
            // Collect.
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList arguments{QStringLiteral("--measure")};
            if (world.fonts == World::BitmapFont) {
                arguments << QStringLiteral("--with-bitmap-font");
            }
            // The child is this same executable: main sees --measure and runs MeasureWorld instead
            // of the tests.
            process->start(QCoreApplication::applicationFilePath(), arguments);
            running.emplace_back(&world, std::move(process));
            if (running.size() == 2 || &world == &kWorlds[std::size(kWorlds) - 1]) {
                for (auto& [done, finishing] : running) {
                    Collect(*done, *finishing);
                }
                running.clear();
            }
        }
    }

    // Makes one row per control in the start state. In the long-result state it makes rows only
    // for VideoBitrate and warning. A failed world gets a single row that carries its failure, so
    // it fails instead of vanishing.
    void textFitsAndStaysClear_data() {
        QTest::addColumn<Measured>("control");
        QTest::addColumn<Measurements>("others");
        QTest::addColumn<QString>("failure");
        for (const auto& [world, result] : results_) {
            if (!result.failure.isEmpty()) {
                QTest::newRow(qPrintable(world + QStringLiteral(": measuring")))
                    << Measured{} << Measurements{} << result.failure;
                continue;
            }
            for (const auto& [state, controls] : result.states) {
                for (const Measured& control : controls) {
                    // The start shows every control; the long result adds
                    // the two texts it changes.
                    if (state != QStringLiteral("start") && control.name != "VideoBitrate" &&
                        control.name != "warning") {
                        continue;
                    }
                    // Row names join the world, the state and the control name. The others column
                    // holds the whole state, so each control is checked against every text shown
                    // with it.
                    QTest::newRow(qPrintable(world + QStringLiteral(", ") + state +
                                             QStringLiteral(": ") + control.name))
                        << control << controls << QString();
                }
            }
        }
    }

    void textFitsAndStaysClear() {
        QFETCH(QString, failure);
        // The failure column is checked first, so a world whose child failed ends here with its
        // message.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QFETCH(Measured, control);
        QFETCH(Measurements, others);
        // Up to 0.01 px of overflow still passes.
        QVERIFY2(control.advance <= control.room + 0.01,
                 qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                .arg(control.shown)
                                .arg(control.advance)
                                .arg(control.room)));
        // Both the control's box and its text rectangle must lie within kWindow.
        QVERIFY2(kWindow.contains(control.box) && kWindow.contains(control.text),
                 qPrintable(QStringLiteral("leaves the window")));
        for (const Measured& other : others) {
            if (other.name != control.name) {
                // QRectF::intersects is false for rectangles that only touch. A text ending at x
                // 100 and another starting at x 100 therefore do not count as lying over each
                // other.
                QVERIFY2(!control.text.intersects(other.text),
                         qPrintable(QStringLiteral("\"%1\" lies over %2's \"%3\"")
                                        .arg(control.shown, other.name, other.shown)));
            }
        }
    }

    void picturesComeFromTheRenderThatSuitsTheScale_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("expected");
        for (const World& world : kWorlds) {
            const qreal scale = QByteArray(world.scale).toDouble();
            // Scales up to 1 expect ratio 1, scales up to 2 expect 2, and larger scales expect 3.
            // So 1.25 and 1.5 both expect 2.
            const qreal expected = scale <= 1 ? 1 : scale <= 2 ? 2 : 3;
            // A world whose child failed has no ratios parsed, so it adds no rows here; its
            // failure shows in textFitsAndStaysClear.
            for (const auto& [picture, ratio] : results_[QLatin1String(world.name)].pictureRatios) {
                QTest::newRow(
                    qPrintable(QLatin1String(world.name) + QStringLiteral(": ") + picture))
                    << ratio << expected;
            }
        }
    }

    void picturesComeFromTheRenderThatSuitsTheScale() {
        QFETCH(qreal, ratio);
        QTEST(ratio, "expected");
    }

private:
    void Collect(const World& world, QProcess& process) {
        WorldResult& result = results_[QLatin1String(world.name)];
        // Waits up to 120 s for the child. A timeout, a crash or a non-zero exit records a failure
        // with the exit code and parses nothing.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            result.failure =
                QStringLiteral("the measuring process failed (exit %1)").arg(process.exitCode());
            return;
        }
        QTextStream in(process.readAllStandardOutput());
        for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
            const QStringList f = line.split(u'\t');
            // Lines are taken only by their tag and exact field count; any other output line is
            // ignored.
            if (f.size() == 3 && f[0] == QStringLiteral("picture")) {
                result.pictureRatios[f[1]] = f[2].toDouble();
            } else if (f.size() == 14 && f[0] == QStringLiteral("text")) {
                Measured m;
                m.name = f[2];
                m.box = QRectF(f[3].toDouble(), f[4].toDouble(), f[5].toDouble(), f[6].toDouble());
                m.text =
                    QRectF(f[7].toDouble(), f[8].toDouble(), f[9].toDouble(), f[10].toDouble());
                m.advance = f[11].toDouble();
                m.room = f[12].toDouble();
                m.shown = f[13];
                result.states[f[1]].push_back(m);
            }
        }
        // Both states must have arrived; if one or none did, the world is marked failed.
        if (result.states.size() != 2) {
            result.failure = QStringLiteral("the measuring process reported no window");
        }
    }

    // Holds the fonts, fonts.conf and the fontconfig cache for as long as the test object lives,
    // so every child can read them.
    QTemporaryDir fontDir_;
    std::map<QString, WorldResult> results_;
};

// One binary serves two roles. With --measure it is a child that measures one world; without it,
// it runs the test class.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--measure"))) {
        return MeasureWorld(arguments.contains(QStringLiteral("--with-bitmap-font")));
    }
    ScreenWorldsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screenworlds_test.moc"
