#include "URLLabel.h"
#include "designtime.h"
#include "formloading.h"
#include "ui_urllabel_form.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <string_view>

namespace {

const QStringList kBrowser = {".html", ".htm"};

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Answers lookups for the registered extensions, and records the lookups and
// the opened addresses. A test's OnClick handler logs to `events` too, so
// the order of handler and open shows there.
class FakeShellServices final : public quillmere::platform::ShellServices {
public:
    explicit FakeShellServices(QStringList registered) : registered_(std::move(registered)) {}

    std::string OpenCommandForExtension(std::string_view extension) override {
        lookups.append(FromUtf8(extension));
        return registered_.contains(FromUtf8(extension)) ? "browser \"%1\"" : "";
    }

    void OpenAddress(std::string_view address) override {
        events.append("open " + FromUtf8(address));
    }

    QStringList lookups;
    QStringList events;

private:
    QStringList registered_;
};

// The link look is LinkFont with the hand cursor; the plain look is
// PassiveFont with no cursor of the label's own.
void CompareLook(const TURLLabel& label, bool live) {
    QCOMPARE(label.font(), live ? label.LinkFont() : label.PassiveFont());
    QCOMPARE(label.FontColor(), live ? label.LinkFontColor() : label.PassiveFontColor());
    QCOMPARE(label.testAttribute(Qt::WA_SetCursor), live);
    if (live) {
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    }
}

// A label on a window, as the form places it: a child's cursor of its own
// is told apart from the window's.
struct LabelOnWindow {
    explicit LabelOnWindow(quillmere::platform::ShellServices& services)
        : label(new TURLLabel(&window, services)) {}

    void Click() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(label, Qt::LeftButton);
    }

    QWidget window;
    TURLLabel* label;
};

} // namespace

class TestURLLabel : public QObject {
    Q_OBJECT

private slots:
    void newLabel_data();
    void newLabel();
    void looksAndClicks_data();
    void looksAndClicks();
    void clickRunsHandlerFirst_data();
    void clickRunsHandlerFirst();
    void doubleClickOpensOnce();
    void fontWritesWaitForLabelType_data();
    void fontWritesWaitForLabelType();
    void captionIsTheAddress_data();
    void captionIsTheAddress();
    void designModeLeavesCursor();
    void formDescriptionShowsStoredFonts();
};

void TestURLLabel::newLabel_data() {
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<bool>("browserFound");

    QTest::newRow("nothing registered: .htm not asked")
        << QStringList() << QStringList{".html"} << false;
    QTest::newRow(".htm alone: .htm not asked")
        << QStringList{".htm"} << QStringList{".html"} << false;
    QTest::newRow(".html without .htm: no browser") << QStringList{".html"} << kBrowser << false;
    QTest::newRow("both: browser") << kBrowser << kBrowser << true;
}

void TestURLLabel::newLabel() {
    QFETCH(QStringList, registered);
    QFETCH(QStringList, lookups);
    QFETCH(bool, browserFound);

    FakeShellServices services(registered);
    LabelOnWindow on(services);
    const TURLLabel& label = *on.label;
    const TCustomLabel plain(&on.window);

    QCOMPARE(services.lookups, lookups);
    QCOMPARE(label.BrowserFound(), browserFound);
    QCOMPARE(label.LabelType(), TURLLabel::Auto);
    QCOMPARE(label.URL(), QStringLiteral("www.example.com"));
    QCOMPARE(label.Caption(), label.URL());
    QVERIFY(!label.ShowAccelChar());

    // Both fonts start from the label's own; the link font adds blue and underline.
    QFont underlined = plain.font();
    underlined.setUnderline(true);
    QCOMPARE(label.LinkFont(), underlined);
    QCOMPARE(label.LinkFontColor(), QColor(0, 0, 255));
    QCOMPARE(label.PassiveFont(), plain.font());
    QCOMPARE(label.PassiveFontColor(), plain.FontColor());
    CompareLook(label, browserFound);
}

void TestURLLabel::looksAndClicks_data() {
    QTest::addColumn<TURLLabel::TURLLabelType>("kind");
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<bool>("live");

    QTest::newRow("Auto, browser: link") << TURLLabel::Auto << kBrowser << true;
    QTest::newRow("Auto, .html only: plain") << TURLLabel::Auto << QStringList{".html"} << false;
    QTest::newRow("Passive, browser: plain") << TURLLabel::Passive << kBrowser << false;
    QTest::newRow("Passive, no browser: plain") << TURLLabel::Passive << QStringList() << false;
    QTest::newRow("Link, browser: link") << TURLLabel::Link << kBrowser << true;
    QTest::newRow("Link, no browser: link") << TURLLabel::Link << QStringList() << true;
}

void TestURLLabel::looksAndClicks() {
    QFETCH(TURLLabel::TURLLabelType, kind);
    QFETCH(QStringList, registered);
    QFETCH(bool, live);

    FakeShellServices services(registered);
    LabelOnWindow on(services);
    TURLLabel& label = *on.label;
    const QStringList lookupsAtConstruction = services.lookups;
    label.SetURL("www.quillmere.example");
    label.SetLabelType(kind);
    CompareLook(label, live);

    QSignalSpy clicked(&label, &TCustomLabel::OnClick);
    on.Click();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(services.events, live ? QStringList{"open www.quillmere.example"} : QStringList());
    // Neither a change of kind nor a click asks the system again.
    QCOMPARE(services.lookups, lookupsAtConstruction);
}

void TestURLLabel::clickRunsHandlerFirst_data() {
    QTest::addColumn<TURLLabel::TURLLabelType>("kind");
    QTest::addColumn<bool>("handlerSetsURL");
    QTest::addColumn<QString>("urlFromHandler");
    QTest::addColumn<int>("kindFromHandler"); // -1: unchanged
    QTest::addColumn<QStringList>("events");

    QTest::newRow("handler, then the open") << TURLLabel::Link << false << QString() << -1
                                            << QStringList{"OnClick", "open www.a.example"};
    QTest::newRow("address from the handler is opened")
        << TURLLabel::Link << true << "www.b.example" << -1
        << QStringList{"OnClick", "open www.b.example"};
    QTest::newRow("empty address is opened too")
        << TURLLabel::Link << true << "" << -1 << QStringList{"OnClick", "open "};
    QTest::newRow("address up to its first zero character")
        << TURLLabel::Link << true << QString::fromUtf8("www.c.example\0tail", 18) << -1
        << QStringList{"OnClick", "open www.c.example"};
    QTest::newRow("handler making it Passive: no open")
        << TURLLabel::Link << false << QString() << int(TURLLabel::Passive)
        << QStringList{"OnClick"};
    QTest::newRow("handler making it Link: opened without a browser")
        << TURLLabel::Passive << false << QString() << int(TURLLabel::Link)
        << QStringList{"OnClick", "open www.a.example"};
}

void TestURLLabel::clickRunsHandlerFirst() {
    QFETCH(TURLLabel::TURLLabelType, kind);
    QFETCH(bool, handlerSetsURL);
    QFETCH(QString, urlFromHandler);
    QFETCH(int, kindFromHandler);
    QFETCH(QStringList, events);

    FakeShellServices services({});
    LabelOnWindow on(services);
    TURLLabel& label = *on.label;
    label.SetURL("www.a.example");
    label.SetLabelType(kind);
    connect(&label, &TCustomLabel::OnClick, &label, [&] {
        services.events.append("OnClick");
        if (handlerSetsURL) {
            label.SetURL(urlFromHandler);
        }
        if (kindFromHandler >= 0) {
            label.SetLabelType(static_cast<TURLLabel::TURLLabelType>(kindFromHandler));
        }
    });

    on.Click();
    QCOMPARE(services.events, events);
}

// What the window system delivers for one double click: press, release,
// double click, release. OnClick and the open come once, OnDblClick once.
void TestURLLabel::doubleClickOpensOnce() {
    FakeShellServices services(kBrowser);
    LabelOnWindow on(services);
    on.label->SetLabelType(TURLLabel::Link);
    on.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&on.window));
    QSignalSpy clicks(on.label, &TCustomLabel::OnClick);
    QSignalSpy doubleClicks(on.label, &TURLLabel::OnDblClick);

    struct Recorder : QObject {
        QList<QEvent::Type> types;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress ||
                event->type() == QEvent::MouseButtonRelease ||
                event->type() == QEvent::MouseButtonDblClick) {
                types.append(event->type());
            }
            return false;
        }
    } recorder;
    on.label->installEventFilter(&recorder);
    // Through the window system's interface, where Qt turns the second
    // press into a double click, as it does for a user's.
    QWindow* window = on.window.windowHandle();
    const QPoint centre = on.label->mapTo(&on.window, on.label->rect().center());
    QTest::mouseDClick(window, Qt::LeftButton, {}, centre);

    QCOMPARE(recorder.types,
             (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(services.events,
             QStringList{"open " + QString::fromLatin1(TURLLabel::kPlaceholderURL)});

    // The next press starts a click again.
    QTest::mouseClick(on.label, Qt::LeftButton, {}, QPoint(), 1000);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(services.events.size(), 2);
}

void TestURLLabel::fontWritesWaitForLabelType_data() {
    QTest::addColumn<TURLLabel::TURLLabelType>("kind");
    QTest::newRow("link font of a live label") << TURLLabel::Link;
    QTest::newRow("passive font of a plain label") << TURLLabel::Passive;
}

void TestURLLabel::fontWritesWaitForLabelType() {
    QFETCH(TURLLabel::TURLLabelType, kind);

    FakeShellServices services(kBrowser);
    LabelOnWindow on(services);
    TURLLabel& label = *on.label;
    label.SetLabelType(kind);
    const QFont shownFont = label.font();
    const QColor shownColor = label.FontColor();
    const bool hand = label.testAttribute(Qt::WA_SetCursor);

    QFont written("Liberation Mono", 17);
    written.setBold(true);
    const QColor writtenColor(200, 0, 0);
    if (kind == TURLLabel::Link) {
        label.SetLinkFont(written);
        label.SetLinkFontColor(writtenColor);
    } else {
        label.SetPassiveFont(written);
        label.SetPassiveFontColor(writtenColor);
    }
    label.SetURL("www.other.example");
    QCOMPARE(label.font(), shownFont);
    QCOMPARE(label.FontColor(), shownColor);
    QCOMPARE(label.testAttribute(Qt::WA_SetCursor), hand);

    label.SetLabelType(kind); // the same kind again re-applies the look
    QCOMPARE(label.font(), written);
    QCOMPARE(label.FontColor(), writtenColor);
    QCOMPARE(label.testAttribute(Qt::WA_SetCursor), hand);
}

void TestURLLabel::captionIsTheAddress_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("ampersand shown as itself") << "R&D.example";
    QTest::newRow("double ampersand kept") << "a&&b.example";
}

void TestURLLabel::captionIsTheAddress() {
    QFETCH(QString, url);

    FakeShellServices services({});
    LabelOnWindow on(services);
    TURLLabel& label = *on.label;
    label.SetURL(url);
    QCOMPARE(label.Caption(), url);
    QCOMPARE(label.text(), url);
    // Sized to the text with every "&" in it, so no accelerator is taken out.
    const QFontMetrics metrics(label.font());
    QCOMPARE(
        label.width(),
        metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, url).width());
}

void TestURLLabel::designModeLeavesCursor() {
    FakeShellServices services({});
    LabelOnWindow on(services);
    TURLLabel& label = *on.label;
    label.SetDesignMode(true);
    label.setCursor(Qt::CrossCursor);

    label.SetLabelType(TURLLabel::Link);
    QCOMPARE(label.font(), label.LinkFont());
    QCOMPARE(label.cursor().shape(), Qt::CrossCursor);
    label.SetLabelType(TURLLabel::Passive);
    QCOMPARE(label.font(), label.PassiveFont());
    QCOMPARE(label.cursor().shape(), Qt::CrossCursor);

    label.SetDesignMode(false);
    label.SetLabelType(TURLLabel::Link);
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);

    // Built by a form designer, a live label never sets a cursor, not even
    // while it is constructed.
    FakeShellServices browser(kBrowser);
    std::unique_ptr<TURLLabel> designed;
    {
        const TDesignTime designing;
        designed = std::make_unique<TURLLabel>(nullptr, browser);
    }
    QVERIFY(designed->IsDesignMode());
    QCOMPARE(designed->font(), designed->LinkFont());
    QVERIFY(!designed->testAttribute(Qt::WA_SetCursor));
}

// A form description sets the fonts, then the address, then the kind; only
// the kind, last, puts the stored fonts on screen. The label here asks the
// real system whether a browser is registered, which kind Link ignores.
void TestURLLabel::formDescriptionShowsStoredFonts() {
    QWidget form;
    Ui::URLLabelForm ui;
    {
        const TFormLoading loading;
        ui.setupUi(&form);
    }
    const TURLLabel& label = *ui.URLLabel1;

    QCOMPARE(label.URL(), QStringLiteral("www.quillmere.example"));
    QCOMPARE(label.Caption(), label.URL());
    QCOMPARE(label.LabelType(), TURLLabel::Link);
    QCOMPARE(label.font().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(label.font().pointSize(), 13);
    QVERIFY(label.font().underline());
    QCOMPARE(label.FontColor(), QColor(0, 0, 255));
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label.PassiveFont().family(), QStringLiteral("Liberation Mono"));
    QCOMPARE(label.PassiveFontColor(), QColor(10, 20, 30));
    QCOMPARE(label.Alignment(), TCustomLabel::taCenter);
    QCOMPARE(label.size(), QSize(217, 13));
}

QTEST_MAIN(TestURLLabel)
#include "urllabel_test.moc"
