// The window's web link end to end: with a fake browser registered in XDG
// folders of the test's own, a click on the link must start that browser
// with the maker's address.

#include "applicationsetup.h"
#include "fakebrowserworld.h"
#include "mainunit.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <iostream>
#include <memory>

namespace {
std::unique_ptr<quillmere::testing::FakeBrowserWorld> world;
}

class TForm1LinkTest : public QObject {
    Q_OBJECT

private slots:
    void linkLooksLiveAndOpensTheMakersSite() {
        SetUpApplication();
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TURLLabel* link = form.URLLabel1;
        QCOMPARE(link->Caption(), QStringLiteral("www.quillmere.example"));
        QCOMPARE(link->geometry(), QRect(360, 220, 217, 13));
        QVERIFY(link->font().underline());
        QCOMPARE(link->FontColor(), QColor(0, 0, 255));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseClick(link, Qt::LeftButton);
        const std::vector<std::string> opened = world->WaitForOpenedCount(1);
        QCOMPARE(opened.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(opened.front()),
                 QStringLiteral("https://www.quillmere.example"));

        // Assistive technologies find a link under its address and can press it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Link);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("www.quillmere.example"));
        QVERIFY(accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(world->WaitForOpenedCount(2).size(), std::size_t{2});
    }
};

int main(int argc, char* argv[]) {
    try {
        world = std::make_unique<quillmere::testing::FakeBrowserWorld>(
            quillmere::testing::FakeBrowserWorld::Kind::BrowserForHtml);
    } catch (const std::exception& error) {
        std::cerr << "cannot build the test's XDG world: " << error.what() << '\n';
        return 1;
    }
    QApplication application(argc, argv);
    TForm1LinkTest test;
    const int result = QTest::qExec(&test, argc, argv);
    world.reset();
    return result;
}

#include "mainunit_link_test.moc"
