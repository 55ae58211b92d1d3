// The label base with real widgets: where AutoSize puts the box for each
// alignment, where the text stands in a fixed box, what ShowAccelChar shows
// and what assistive technologies read, which presses and releases make a
// click, and whether the background is painted.

#include "customlabel.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

using Alignment = TCustomLabel::TAlignment;

// A window that paints itself red, as a picture under a label would show.
class Backdrop : public QWidget {
public:
    static constexpr QColor kColor{255, 0, 0};

protected:
    void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).fillRect(rect(), kColor); }
};

// A label on a shown backdrop, black on white in a font without
// antialiasing, so that its ink can be counted exactly.
struct LabelOnBackdrop {
    LabelOnBackdrop() : label(new TCustomLabel(&window)) {
        window.resize(400, 100);
        QFont font = label->font();
        font.setStyleStrategy(QFont::NoAntialias);
        label->setFont(font);
        QPalette colours = label->palette();
        colours.setColor(QPalette::Window, Qt::white);
        label->setPalette(colours);
        label->SetFontColor(Qt::black);
        window.show();
    }

    QImage Render() const { return label->grab().toImage(); }

    Backdrop window;
    TCustomLabel* label;
};

// The pixels of an image unlike its top left one: how many, and the first
// and last column that holds one (-1 when there are none).
struct Ink {
    int pixels = 0;
    int left = -1;
    int right = -1;
};
Ink InkOf(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    Ink ink;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background) {
                ++ink.pixels;
                ink.left = ink.left < 0 ? x : ink.left;
                ink.right = x;
            }
        }
    }
    return ink;
}

} // namespace

class TCustomLabelTest : public QObject {
    Q_OBJECT

private slots:
    void autoSizeKeepsItsEdge_data();
    void autoSizeKeepsItsEdge();
    void textStandsByItsAlignment_data();
    void textStandsByItsAlignment();
    void accelCharacters_data();
    void accelCharacters();
    void clicks_data();
    void clicks();
    void transparent_data();
    void transparent();
};

// Which edge of the box stays where it was when the caption changes.
enum class Kept { LeftEdge, RightEdge, WholeBox };

void TCustomLabelTest::autoSizeKeepsItsEdge_data() {
    QTest::addColumn<Alignment>("alignment");
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<Kept>("kept");
    QTest::newRow("left, AutoSize: the left edge stays")
        << TCustomLabel::taLeftJustify << true << Kept::LeftEdge;
    QTest::newRow("right, AutoSize: the right edge stays")
        << TCustomLabel::taRightJustify << true << Kept::RightEdge;
    // Only right alignment moves the left edge: a centred label grows to the right.
    QTest::newRow("centred, AutoSize: the left edge stays")
        << TCustomLabel::taCenter << true << Kept::LeftEdge;
    QTest::newRow("left, fixed box") << TCustomLabel::taLeftJustify << false << Kept::WholeBox;
    QTest::newRow("right, fixed box") << TCustomLabel::taRightJustify << false << Kept::WholeBox;
    QTest::newRow("centred, fixed box") << TCustomLabel::taCenter << false << Kept::WholeBox;
}

void TCustomLabelTest::autoSizeKeepsItsEdge() {
    QFETCH(Alignment, alignment);
    QFETCH(bool, autoSize);
    QFETCH(Kept, kept);

    LabelOnBackdrop on;
    TCustomLabel& label = *on.label;
    label.SetAutoSize(false);
    label.setGeometry(100, 20, 150, 30);
    label.SetAlignment(alignment);
    label.SetAutoSize(autoSize);
    const QRect start = label.geometry();
    const int lineHeight = QFontMetrics(label.font()).height();

    // Longer, then shorter: the kept edge holds both ways.
    for (const QString& caption :
         {QStringLiteral("A caption much wider than the box"), QStringLiteral("Short")}) {
        label.SetCaption(caption);
        const QRect now = label.geometry();
        if (kept == Kept::WholeBox) {
            QCOMPARE(now, start);
            continue;
        }
        QCOMPARE(now.size(), label.sizeHint());
        QCOMPARE(now.top(), start.top());
        QVERIFY2(qAbs(now.height() - lineHeight) <= 1, qPrintable(caption));
        if (kept == Kept::LeftEdge) {
            QCOMPARE(now.left(), start.left());
        } else {
            QCOMPARE(now.right(), start.right());
        }
    }
}

void TCustomLabelTest::textStandsByItsAlignment_data() {
    QTest::addColumn<Alignment>("alignment");
    QTest::newRow("left") << TCustomLabel::taLeftJustify;
    QTest::newRow("right") << TCustomLabel::taRightJustify;
    QTest::newRow("centred") << TCustomLabel::taCenter;
}

void TCustomLabelTest::textStandsByItsAlignment() {
    QFETCH(Alignment, alignment);
    LabelOnBackdrop on;
    TCustomLabel& label = *on.label;
    label.SetAutoSize(false);
    label.resize(200, 20);
    label.SetAlignment(alignment);
    label.SetCaption(QStringLiteral("Mid"));

    const Ink ink = InkOf(on.Render());
    QVERIFY(ink.pixels > 0);
    const int slack = 3; // a glyph's side bearing
    const QString where = QString::number(ink.left) + "-" + QString::number(ink.right);
    switch (alignment) {
    case TCustomLabel::taLeftJustify:
        QVERIFY2(ink.left <= slack, qPrintable(where));
        break;
    case TCustomLabel::taRightJustify:
        QVERIFY2(ink.right >= label.width() - 1 - slack, qPrintable(where));
        break;
    case TCustomLabel::taCenter:
        QVERIFY2(qAbs(ink.left + ink.right + 1 - label.width()) <= 2 * slack, qPrintable(where));
        break;
    }
}

void TCustomLabelTest::accelCharacters_data() {
    QTest::addColumn<bool>("showAccelChar");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("accessible");
    QTest::newRow("on: marker before a letter") << true << "&File"
                                                << "File"
                                                << "File";
    QTest::newRow("on: doubled marker") << true << "Salt && pepper"
                                        << "Salt & pepper"
                                        << "Salt & pepper";
    QTest::newRow("on: trailing marker") << true << "Save&"
                                         << "Save"
                                         << "Save";
    QTest::newRow("on: no marker") << true << "Plain"
                                   << "Plain"
                                   << "Plain";
    QTest::newRow("off: marker before a letter") << false << "&File"
                                                 << "&File"
                                                 << "&File";
    QTest::newRow("off: doubled marker") << false << "Salt && pepper"
                                         << "Salt && pepper"
                                         << "Salt && pepper";
    QTest::newRow("off: trailing marker") << false << "Save&"
                                          << "Save&"
                                          << "Save&";
}

void TCustomLabelTest::accelCharacters() {
    QFETCH(bool, showAccelChar);
    QFETCH(QString, caption);
    QFETCH(QString, shown);

    LabelOnBackdrop on;
    TCustomLabel& label = *on.label;
    label.SetAutoSize(false);
    label.resize(200, 20);
    label.SetShowAccelChar(showAccelChar);
    label.SetCaption(caption);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
    QVERIFY(accessible);
    QTEST(accessible->text(QAccessible::Name), "accessible");

    // Above the baseline, where an accelerator's underline cannot be, the
    // label has as much ink over the same columns as the shown text drawn
    // plainly. An underlined letter is laid out on its own, which may shift
    // what follows it by a pixel.
    const QImage rendered = on.Render();
    QImage expected(rendered.size(), rendered.format());
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setFont(label.font());
        painter.setPen(Qt::black);
        painter.drawText(expected.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
    const int baseline = QFontMetrics(label.font()).ascent();
    const Ink got = InkOf(rendered.copy(0, 0, rendered.width(), baseline));
    const Ink want = InkOf(expected.copy(0, 0, expected.width(), baseline));
    QCOMPARE(got.pixels, want.pixels);
    QCOMPARE(got.left, want.left);
    QVERIFY2(qAbs(got.right - want.right) <= 1,
             qPrintable(QString::number(got.right) + " against " + QString::number(want.right)));
}

// Where the press and the release land, in the label's coordinates; no
// press at all when pressAt is null.
void TCustomLabelTest::clicks_data() {
    QTest::addColumn<std::optional<QPoint>>("pressAt");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("clicks");
    const std::optional<QPoint> inside = QPoint(10, 5);
    QTest::newRow("press and release inside") << inside << QPoint(50, 10) << Qt::LeftButton << 1;
    QTest::newRow("released on the last pixel") << inside << QPoint(79, 19) << Qt::LeftButton << 1;
    QTest::newRow("released outside") << inside << QPoint(-5, -5) << Qt::LeftButton << 0;
    QTest::newRow("released one past the right edge")
        << inside << QPoint(80, 10) << Qt::LeftButton << 0;
    QTest::newRow("released one past the bottom edge")
        << inside << QPoint(10, 20) << Qt::LeftButton << 0;
    QTest::newRow("released without a press")
        << std::optional<QPoint>() << QPoint(10, 5) << Qt::LeftButton << 0;
    QTest::newRow("right button") << inside << QPoint(10, 5) << Qt::RightButton << 0;
}

void TCustomLabelTest::clicks() {
    QFETCH(std::optional<QPoint>, pressAt);
    QFETCH(QPoint, releaseAt);
    QFETCH(Qt::MouseButton, button);

    LabelOnBackdrop on;
    TCustomLabel& label = *on.label;
    label.SetAutoSize(false);
    label.setGeometry(100, 20, 80, 20);
    QVERIFY(QTest::qWaitForWindowExposed(&on.window));
    QSignalSpy clicks(&label, &TCustomLabel::OnClick);
    if (pressAt) {
        QTest::mousePress(&label, button, {}, *pressAt);
    }
    QTest::mouseRelease(&label, button, {}, releaseAt);
    QTEST(static_cast<int>(clicks.count()), "clicks");
}

// The colour in the label's empty part after Transparent is written in turn
// with each value of `writes`.
void TCustomLabelTest::transparent_data() {
    QTest::addColumn<QList<bool>>("writes");
    QTest::addColumn<bool>("backdropShows");
    QTest::newRow("opaque by default") << QList<bool>{} << false;
    QTest::newRow("transparent") << QList<bool>{true} << true;
    QTest::newRow("transparent, then opaque again") << QList<bool>{true, false} << false;
}

void TCustomLabelTest::transparent() {
    QFETCH(QList<bool>, writes);
    QFETCH(bool, backdropShows);

    LabelOnBackdrop on;
    TCustomLabel& label = *on.label;
    label.SetAutoSize(false);
    label.setGeometry(100, 20, 80, 20);
    label.SetCaption(QStringLiteral("x"));
    for (const bool write : writes) {
        label.SetTransparent(write);
    }
    QCOMPARE(label.Transparent(), !writes.empty() && writes.back());

    const QImage window = on.window.grab().toImage();
    const QColor empty = window.pixelColor(label.geometry().topLeft() + QPoint(70, 10));
    QCOMPARE(empty, backdropShows ? Backdrop::kColor : QColor(Qt::white));
    // Outside the label the backdrop shows either way.
    QCOMPARE(window.pixelColor(10, 10), Backdrop::kColor);
}

QTEST_MAIN(TCustomLabelTest)
#include "customlabel_test.moc"
