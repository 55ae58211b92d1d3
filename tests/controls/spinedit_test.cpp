// The numeric spin box with real widgets: reading, the typing filter with
// its beep (keys and input-method commits), stepping by keys and buttons
// (with auto-repeat), its change signal, and what assistive technologies
// read and write of it.

#include "spinbutton.h"
#include "spinedit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

// init builds a new box before every test and cleanup destroys it, so no text, locale or beep
// count carries from one test to the next.
class TSpinEditTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        beeps_ = 0;
        // The second argument is the box's beep; counting calls here lets each test check that
        // every refusal beeps exactly once.
        box_ = std::make_unique<TSpinEdit>(nullptr, [this] { ++beeps_; });
        box_->resize(121, 22);
        box_->show();
        // Key and mouse events below assume a shown, exposed box; if exposure times out, the
        // QVERIFY fails init and so the test.
        QVERIFY(QTest::qWaitForWindowExposed(box_.get()));
        box_->setFocus();
    }
    void cleanup() { box_.reset(); }

    void valueIsReadFromTheTextEachTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // Any text ReadInteger refuses reads as 0, not as an error.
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
        // Fixed locales keep the decimal separator checks the same on every machine, whatever the
        // system locale.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("digits and signs") << false << english << ""
                                          << "+-09"
                                          << "+-09" << 0;
        QTest::newRow("letter refused") << false << english << "12"
                                        << "a"
                                        << "12" << 1;
        // A blank is refused when typed, though a text with a leading blank still reads as a
        // number.
        QTest::newRow("blank refused") << false << english << "12"
                                       << " "
                                       << "12" << 1;
        // Each key is judged on its own: the x is dropped with one beep, yet the 2 after it still
        // goes in.
        QTest::newRow("refused letter between digits") << false << english << ""
                                                       << "1x2"
                                                       << "12" << 1;
        QTest::newRow("English: decimal point") << false << english << "1"
                                                << ".5"
                                                << "1.5" << 0;
        // The refused comma beeps once and the 5 is still typed, giving "15".
        QTest::newRow("English: comma refused") << false << english << "1"
                                                << ",5"
                                                << "15" << 1;
        QTest::newRow("German: decimal comma") << false << german << "1"
                                               << ",5"
                                               << "1,5" << 0;
        QTest::newRow("German: point refused") << false << german << "1"
                                               << ".5"
                                               << "15" << 1;
        // The commit goes in at the cursor, which is after "1", and the sign is accepted there as
        // a typed one would be, giving "1-42".
        QTest::newRow("input method: digits committed") << true << english << "1"
                                                        << "-42"
                                                        << "1-42" << 0;
        QTest::newRow("input method: decimal point committed") << true << english << "1"
                                                               << ".5"
                                                               << "1.5" << 0;
        // Unlike typed keys, the good 3 is lost too: one refused character refuses the whole
        // commit with a single beep.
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
        // The locale is set first, so the filter judges the typed separator by it.
        box_->setLocale(locale);
        box_->setText(start);
        // end(false) moves the cursor past the start text without selecting it, so what follows is
        // added rather than replacing it.
        box_->end(false);
        if (inputMethod) {
            // An event holding only a commit string inserts all of it at once, as an input method
            // does when it finishes composing.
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
        // The spy starts after the setup text, so only the keys below can count.
        QSignalSpy changes(box_.get(), &TSpinEdit::OnChange);
        // Return and Enter are different keys; each is refused with its own beep and no change.
        QTest::keyClick(box_.get(), Qt::Key_Return);
        QTest::keyClick(box_.get(), Qt::Key_Enter);
        QCOMPARE(box_->text(), QStringLiteral("12"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(beeps_, 2);
        // Backspace edits without typing a character, so the filter lets it through and it raises
        // one change.
        QTest::keyClick(box_.get(), Qt::Key_Backspace);
        QCOMPARE(box_->text(), QStringLiteral("1"));
        QCOMPARE(changes.count(), 1);
    }

    void arrowKeysStepByOneWithoutClamping() {
        // "abc" reads as 0, so Up steps from 0 and rewrites the whole text as "1".
        box_->setText(QStringLiteral("abc"));
        QTest::keyClick(box_.get(), Qt::Key_Up);
        QCOMPARE(box_->text(), QStringLiteral("1"));
        QTest::keyClick(box_.get(), Qt::Key_Down);
        QTest::keyClick(box_.get(), Qt::Key_Down);
        // Down twice from 1 gives 0, then -1: nothing stops the value at 0.
        QCOMPARE(box_->text(), QStringLiteral("-1"));
        // The keyboard's own auto-repeat: each repeated key-down steps once.
        for (int i = 0; i < 2; ++i) {
            // The last argument marks the key as an auto-repeat; repeats are not ignored, so two
            // of them take -1 to 1.
            QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(box_.get(), &repeated);
        }
        QCOMPARE(box_->text(), QStringLiteral("1"));
    }

    void stepsNeverWrapAtTheRangeEdges() {
        // Up at INT32_MAX leaves the text alone instead of wrapping to the smallest value; Down at
        // the smallest does the same.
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
        // mouseClick presses and releases, so each click is one step: 7, then 6.
        QTest::mouseClick(box_->DownButton(), Qt::LeftButton);
        QTest::mouseClick(box_->DownButton(), Qt::LeftButton);
        QCOMPARE(box_->text(), QStringLiteral("6"));
        // Released away from the button: no step.
        QTest::mousePress(box_->UpButton(), Qt::LeftButton);
        // Released outside the button, the press makes no click, so the value stays 6.
        QTest::mouseRelease(box_->UpButton(), Qt::LeftButton, {}, QPoint(-20, -20));
        QCOMPARE(box_->text(), QStringLiteral("6"));
    }

    void heldButtonRepeatsAfterADelay() {
        box_->setText(QStringLiteral("0"));
        // The waits below are timed from these constants and must follow them if they change.
        QCOMPARE(TSpinButton::kFirstRepeatMs, 400);
        QCOMPARE(TSpinButton::kRepeatMs, 100);
        QElapsedTimer held;
        held.start();
        // Holding the button starts the repeat: the first step after kFirstRepeatMs, then one
        // every kRepeatMs.
        QTest::mousePress(box_->UpButton(), Qt::LeftButton);
        QTest::qWait(200);
        if (held.elapsed() < TSpinButton::kFirstRepeatMs - 50) { // unless the machine stalled
            QCOMPARE(box_->text(), QStringLiteral("0"));         // still inside the first delay
        }
        // 400 ms, then every 100 ms; the bound is for a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(box_->Value() >= 3, 30'000);
        // The check below uses >= because a repeat may still fire between this read and the
        // release.
        const int whileHeld = box_->Value();
        QTest::mouseRelease(box_->UpButton(), Qt::LeftButton);
        QVERIFY(box_->Value() >= whileHeld + 1); // the release steps too
    }

    void changeSignalOnlyOnActualChange() {
        box_->setText(QStringLiteral("5"));
        QSignalSpy changes(box_.get(), &TSpinEdit::OnChange);
        // Writing the same text or the value already shown raises nothing: the signal follows the
        // text, not each write.
        box_->setText(QStringLiteral("5"));
        box_->SetValue(5);
        QCOMPARE(changes.count(), 0);
        box_->SetValue(6);
        QCOMPARE(changes.count(), 1);
        // The signal's first argument is the box that changed.
        QCOMPARE(changes.first().first().value<QObject*>(), box_.get());
        box_->end(false);
        // Typing 1 after "6" gives "61", the second change.
        QTest::keyClicks(box_.get(), QStringLiteral("1"));
        QCOMPARE(changes.count(), 2);
        // An edit that puts back the text it replaces is no change, though
        // the line edit reports one.
        QSignalSpy lineEditChanges(box_.get(), &QLineEdit::textChanged);
        // Selects the 1 just typed, so typing 1 replaces it with itself: the line edit reports a
        // change, but the box must not.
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
        // Focus leaving for another window must not rewrite the text, even one that reads as 0.
        box_->clearFocus();
        QCOMPARE(box_->text(), QStringLiteral("x1"));
    }

    // The value assistive technologies read is the value every reader of
    // the box gets, over the whole 32-bit range, while the text stays as typed.
    void accessibleValueIsTheValueRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("whole number") << "90" << 90;
        QTest::newRow("leading blank") << " 90" << 90;
        QTest::newRow("decimal point reads as 0") << "1.5" << 0;
        QTest::newRow("letters read as 0") << "abc" << 0;
        QTest::newRow("empty reads as 0") << "" << 0;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // The 64-bit literal is narrowed because 2147483648 does not fit an int before it is
        // negated.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483648LL);
        QTest::newRow("one beyond the largest reads as 0") << "2147483648" << 0;
        QTest::newRow("hexadecimal") << "$FFFFFFFF" << -1;
    }
    void accessibleValueIsTheValueRead() {
        QFETCH(QString, text);
        box_->setText(text);
        // One interface carries the spin-box role, a value interface and text interfaces together.
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(box_.get());
        QVERIFY(box);
        QCOMPARE(box->role(), QAccessible::SpinBox);
        QAccessibleValueInterface* value = box->valueInterface();
        QVERIFY(value);
        QTEST(value->currentValue().toInt(), "value");
        // Bounds are read as 64-bit so the extremes survive whatever type the variant holds.
        QCOMPARE(value->minimumValue().toLongLong(), -2147483648LL);
        QCOMPARE(value->maximumValue().toLongLong(), 2147483647LL);
        QCOMPARE(value->minimumStepSize().toInt(), 1);
        QVERIFY(box->textInterface());
        // The text interface and the Value text give the text as typed, not the number, so " 90"
        // keeps its blank.
        QCOMPARE(box->textInterface()->text(0, box->textInterface()->characterCount()), text);
        QCOMPARE(box->text(QAccessible::Value), text);
        QVERIFY(box->state().editable);
    }

    // A value set over accessibility writes its decimal text, as SetValue
    // does, and raises the change signal only when the text differs. A
    // value that no 32-bit integer holds leaves the text.
    void valueSetOverAccessibility_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<double>("set");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("changes");
        QTest::newRow("whole number") << "90" << 74.0 << "74" << 1;
        QTest::newRow("over text that reads as 0") << "x1" << 5.0 << "5" << 1;
        QTest::newRow("negative") << "90" << -5.0 << "-5" << 1;
        // 74.6 rounds to the nearest integer, 75, rather than being cut to 74.
        QTest::newRow("fraction rounds to nearest") << "90" << 74.6 << "75" << 1;
        QTest::newRow("largest") << "0" << 2147483647.0 << "2147483647" << 1;
        QTest::newRow("smallest") << "0" << -2147483648.0 << "-2147483648" << 1;
        // 2147483648.0 is one past INT32_MAX, so nothing is written and no signal is raised.
        QTest::newRow("beyond the largest is refused") << "90" << 2147483648.0 << "90" << 0;
        QTest::newRow("below the smallest is refused") << "90" << -2147483649.0 << "90" << 0;
        QTest::newRow("not a number is refused") << "90" << std::nan("") << "90" << 0;
        QTest::newRow("the value shown changes nothing") << "90" << 90.0 << "90" << 0;
        // " 90" already reads as 90, yet it is rewritten to the decimal text "90", and that counts
        // as a change because the text differs.
        QTest::newRow("same value, other text: the decimal text") << " 90" << 90.0 << "90" << 1;
    }
    void valueSetOverAccessibility() {
        QFETCH(QString, start);
        QFETCH(double, set);
        box_->setText(start);
        QSignalSpy changes(box_.get(), &TSpinEdit::OnChange);
        // The value is set through the accessibility value interface, the way assistive technology
        // does, not through SetValue.
        QAccessible::queryAccessibleInterface(box_.get())->valueInterface()->setCurrentValue(set);
        QTEST(box_->text(), "text");
        QTEST(int(changes.count()), "changes");
    }

    // Edits over accessibility write the text as a paste does: unfiltered,
    // no beep, one change signal.
    void textEditedOverAccessibility() {
        box_->setText(QStringLiteral("90"));
        QSignalSpy changes(box_.get(), &TSpinEdit::OnChange);
        QAccessibleEditableTextInterface* edit =
            QAccessible::queryAccessibleInterface(box_.get())->editableTextInterface();
        QVERIFY(edit);
        // Inserting ".5" at position 1 of "90" gives "9.50".
        edit->insertText(1, QStringLiteral(".5"));
        QCOMPARE(box_->text(), QStringLiteral("9.50"));
        // The span 0 to 4 covers all of "9.50"; a typed x would be refused with a beep, but here
        // it goes in silently.
        edit->replaceText(0, 4, QStringLiteral("x"));
        QCOMPARE(box_->text(), QStringLiteral("x"));
        edit->deleteText(0, 1);
        QCOMPARE(box_->text(), QString());
        edit->deleteText(0, 5); // beyond the text: nothing
        // Three edits, three signals; the delete beyond the text raised none.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(beeps_, 0);
    }

private:
    // Owned here so cleanup can destroy the box before the next init builds another.
    std::unique_ptr<TSpinEdit> box_;
    // Raised only by the beep callback given to the box in init.
    int beeps_ = 0;
};

QTEST_MAIN(TSpinEditTest)
#include "spinedit_test.moc"
