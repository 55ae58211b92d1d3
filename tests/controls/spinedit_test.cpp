// The numeric spin box with real widgets: reading, the typing filter with
// its beep (keys and input-method commits), stepping by keys and buttons
// (with auto-repeat), and its change signal.

#include "spinbutton.h"
#include "spinedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

class TSpinEditTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        beeps_ = 0;
        box_ = std::make_unique<TSpinEdit>(nullptr, [this] { ++beeps_; });
        box_->resize(121, 22);
        box_->show();
        QVERIFY(QTest::qWaitForWindowExposed(box_.get()));
        box_->setFocus();
    }
    void cleanup() { box_.reset(); }

    void valueIsReadFromTheTextEachTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("leading blank") << " 90" << 90;
        QTest::newRow("trailing blank") << "90 " << 0;
        QTest::newRow("decimal point") << "1.5" << 0;
        QTest::newRow("beyond 32 bits") << "2147483648" << 0;
        QTest::newRow("hexadecimal") << "$FFFFFFFF" << -1;
        QTest::newRow("non-Latin digit") << QString::fromUtf8("\xD9\xA1") << 0;
    }
    void valueIsReadFromTheTextEachTime() {
        QFETCH(QString, text);
        box_->setText(text);
        QTEST(box_->Value(), "value");
        QCOMPARE(box_->text(), text); // the text itself is kept as typed
    }

    // Keys are typed one by one; an input method commits the whole text at
    // once, and a commit with one refused character is refused whole. Each
    // refusal beeps once. The decimal separator is the box's locale's.
    void typingFilter_data() {
        QTest::addColumn<bool>("inputMethod");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("beeps");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("digits and signs") << false << english << ""
                                          << "+-09"
                                          << "+-09" << 0;
        QTest::newRow("letter refused") << false << english << "12"
                                        << "a"
                                        << "12" << 1;
        QTest::newRow("blank refused") << false << english << "12"
                                       << " "
                                       << "12" << 1;
        QTest::newRow("refused letter between digits") << false << english << ""
                                                       << "1x2"
                                                       << "12" << 1;
        QTest::newRow("English: decimal point") << false << english << "1"
                                                << ".5"
                                                << "1.5" << 0;
        QTest::newRow("English: comma refused") << false << english << "1"
                                                << ",5"
                                                << "15" << 1;
        QTest::newRow("German: decimal comma") << false << german << "1"
                                               << ",5"
                                               << "1,5" << 0;
        QTest::newRow("German: point refused") << false << german << "1"
                                               << ".5"
                                               << "15" << 1;
        QTest::newRow("input method: digits committed") << true << english << "1"
                                                        << "-42"
                                                        << "1-42" << 0;
        QTest::newRow("input method: decimal point committed") << true << english << "1"
                                                               << ".5"
                                                               << "1.5" << 0;
        QTest::newRow("input method: a letter refuses the whole commit") << true << english << "12"
                                                                         << "3a"
                                                                         << "12" << 1;
        QTest::newRow("input method: full-width digit refused")
            << true << english << "12" << QString::fromUtf8("\xEF\xBC\x93") << "12" << 1;
    }
    void typingFilter() {
        QFETCH(bool, inputMethod);
        QFETCH(QLocale, locale);
        QFETCH(QString, start);
        QFETCH(QString, typed);
        box_->setLocale(locale);
        box_->setText(start);
        box_->end(false);
        if (inputMethod) {
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(box_.get(), &commit);
        } else {
            QTest::keyClicks(box_.get(), typed);
        }
        QTEST(box_->text(), "result");
        QTEST(beeps_, "beeps");
    }

    void enterIsRefusedAndBackspaceWorks() {
        box_->setText(QStringLiteral("12"));
        box_->end(false);
        QSignalSpy changes(box_.get(), &TSpinEdit::OnChange);
        QTest::keyClick(box_.get(), Qt::Key_Return);
        QTest::keyClick(box_.get(), Qt::Key_Enter);
        QCOMPARE(box_->text(), QStringLiteral("12"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(beeps_, 2);
        QTest::keyClick(box_.get(), Qt::Key_Backspace);
        QCOMPARE(box_->text(), QStringLiteral("1"));
        QCOMPARE(changes.count(), 1);
    }

    void arrowKeysStepByOneWithoutClamping() {
        box_->setText(QStringLiteral("abc"));
        QTest::keyClick(box_.get(), Qt::Key_Up);
        QCOMPARE(box_->text(), QStringLiteral("1"));
        QTest::keyClick(box_.get(), Qt::Key_Down);
        QTest::keyClick(box_.get(), Qt::Key_Down);
        QCOMPARE(box_->text(), QStringLiteral("-1"));
        // The keyboard's own auto-repeat: each repeated key-down steps once.
        for (int i = 0; i < 2; ++i) {
            QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(box_.get(), &repeated);
        }
        QCOMPARE(box_->text(), QStringLiteral("1"));
    }

    void stepsNeverWrapAtTheRangeEdges() {
        box_->setText(QStringLiteral("2147483647"));
        QTest::keyClick(box_.get(), Qt::Key_Up);
        QCOMPARE(box_->text(), QStringLiteral("2147483647"));
        box_->setText(QStringLiteral("-2147483648"));
        QTest::keyClick(box_.get(), Qt::Key_Down);
        QCOMPARE(box_->text(), QStringLiteral("-2147483648"));
    }

    void buttonsStepOnRelease() {
        box_->setText(QStringLiteral("7"));
        QTest::mousePress(box_->UpButton(), Qt::LeftButton);
        QCOMPARE(box_->text(), QStringLiteral("7")); // nothing until released
        QTest::mouseRelease(box_->UpButton(), Qt::LeftButton);
        QCOMPARE(box_->text(), QStringLiteral("8"));
        QTest::mouseClick(box_->DownButton(), Qt::LeftButton);
        QTest::mouseClick(box_->DownButton(), Qt::LeftButton);
        QCOMPARE(box_->text(), QStringLiteral("6"));
        // Released away from the button: no step.
        QTest::mousePress(box_->UpButton(), Qt::LeftButton);
        QTest::mouseRelease(box_->UpButton(), Qt::LeftButton, {}, QPoint(-20, -20));
        QCOMPARE(box_->text(), QStringLiteral("6"));
    }

    void heldButtonRepeatsAfterADelay() {
        box_->setText(QStringLiteral("0"));
        QCOMPARE(TSpinButton::kFirstRepeatMs, 400);
        QCOMPARE(TSpinButton::kRepeatMs, 100);
        QElapsedTimer held;
        held.start();
        QTest::mousePress(box_->UpButton(), Qt::LeftButton);
        QTest::qWait(200);
        if (held.elapsed() < TSpinButton::kFirstRepeatMs - 50) { // unless the machine stalled
            QCOMPARE(box_->text(), QStringLiteral("0"));         // still inside the first delay
        }
        QTRY_VERIFY_WITH_TIMEOUT(box_->Value() >= 3, 3000); // 400 ms, then every 100 ms
        const int whileHeld = box_->Value();
        QTest::mouseRelease(box_->UpButton(), Qt::LeftButton);
        QVERIFY(box_->Value() >= whileHeld + 1); // the release steps too
    }

    void changeSignalOnlyOnActualChange() {
        box_->setText(QStringLiteral("5"));
        QSignalSpy changes(box_.get(), &TSpinEdit::OnChange);
        box_->setText(QStringLiteral("5"));
        box_->SetValue(5);
        QCOMPARE(changes.count(), 0);
        box_->SetValue(6);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().value<QObject*>(), box_.get());
        box_->end(false);
        QTest::keyClicks(box_.get(), QStringLiteral("1"));
        QCOMPARE(changes.count(), 2);
        // An edit that puts back the text it replaces is no change, though
        // the line edit reports one.
        QSignalSpy lineEditChanges(box_.get(), &QLineEdit::textChanged);
        box_->setSelection(1, 1);
        QTest::keyClicks(box_.get(), QStringLiteral("1"));
        QCOMPARE(box_->text(), QStringLiteral("61"));
        QCOMPARE(lineEditChanges.count(), 1);
        QCOMPARE(changes.count(), 2);
    }

    void leavingTheBoxKeepsItsText() {
        box_->setText(QStringLiteral("x1"));
        QWidget other;
        other.show();
        other.activateWindow();
        box_->clearFocus();
        QCOMPARE(box_->text(), QStringLiteral("x1"));
    }

private:
    std::unique_ptr<TSpinEdit> box_;
    int beeps_ = 0;
};

QTEST_MAIN(TSpinEditTest)
#include "spinedit_test.moc"
