// The announcer: a burst of texts is spoken once, the last one, a delay
// after the last text; nothing is spoken for a burst that ends where it
// began; and what assistive technologies see of it.

#include "announcer.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

class TAnnouncerTest : public QObject {
    Q_OBJECT

private slots:
    // Texts come quicker than the delay, as digits typed one after another:
    // one announcement, of the last text, no sooner than a delay after it.
    void burstIsSpokenOnceAtItsEnd() {
        // Gaps of a tenth of the delay: a busy machine that holds the test
        // up between two texts still leaves them inside one burst.
        constexpr int kDelay = 1000;
        TAnnouncer announcer(nullptr, kDelay);
        QSignalSpy spoken(&announcer, &TAnnouncer::OnSpoken);
        QElapsedTimer sinceLast;
        for (const char* text : {"1 kbps", "15 kbps", "150 kbps", "1500 kbps"}) {
            announcer.Say(QString::fromLatin1(text));
            sinceLast.start();
            QTest::qWait(kDelay / 10);
            QCOMPARE(spoken.count(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(spoken.count(), 1, 5 * kDelay);
        QVERIFY(sinceLast.elapsed() >= kDelay);
        QCOMPARE(spoken.first().first().toString(), QStringLiteral("1500 kbps"));
        QCOMPARE(announcer.Spoken(), QStringLiteral("1500 kbps"));
        QTest::qWait(2 * kDelay);
        QCOMPARE(spoken.count(), 1);
    }

    // What was spoken last, or taken as known, is not spoken again, even
    // after a burst that passed through other texts.
    void burstEndingOnTheSpokenTextSaysNothing_data() {
        QTest::addColumn<QStringList>("said");
        QTest::newRow("the same text again") << QStringList{"1007 kbps"};
        QTest::newRow("away and back") << QStringList{"9 kbps", "1007 kbps"};
    }
    void burstEndingOnTheSpokenTextSaysNothing() {
        QFETCH(QStringList, said);
        TAnnouncer announcer(nullptr, 50);
        announcer.SetSpoken(QStringLiteral("1007 kbps"));
        QSignalSpy spoken(&announcer, &TAnnouncer::OnSpoken);
        for (const QString& text : said) {
            announcer.Say(text);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!announcer.IsWaiting(), 30'000);
        QTest::qWait(100);
        QCOMPARE(spoken.count(), 0);
    }

    // The state a user finds needs no announcement: taking a text as
    // spoken drops the text still waiting.
    void setSpokenDropsTheWaitingText() {
        TAnnouncer announcer(nullptr, 50);
        QSignalSpy spoken(&announcer, &TAnnouncer::OnSpoken);
        announcer.Say(QStringLiteral("0 kbps"));
        announcer.SetSpoken(QStringLiteral("1007 kbps"));
        QVERIFY(!announcer.IsWaiting());
        QTest::qWait(150);
        QCOMPARE(spoken.count(), 0);
        announcer.Say(QStringLiteral("975 kbps"));
        QTRY_COMPARE_WITH_TIMEOUT(spoken.count(), 1, 30'000);
    }

    // A notification named by what it spoke last, child of its owner's
    // interface, never focusable: it takes nothing from the focused control.
    void seenAsANotificationOfItsOwner() {
        QWidget owner;
        auto* announcer = new TAnnouncer(&owner, 10);
        QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcer);
        QVERIFY(notification);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QCOMPARE(notification->text(QAccessible::Name), QString());
        announcer->Say(QStringLiteral("975 kbps (Fixed at 1150 Kbps!)"));
        QTRY_COMPARE(notification->text(QAccessible::Name),
                     QStringLiteral("975 kbps (Fixed at 1150 Kbps!)"));
        QCOMPARE(notification->parent(), QAccessible::queryAccessibleInterface(&owner));
        QVERIFY(!notification->state().focusable);
        QVERIFY(!notification->state().invisible);
        QCOMPARE(notification->childCount(), 0);
    }
};

QTEST_MAIN(TAnnouncerTest)
#include "announcer_test.moc"
