// The calculator window with real widgets on the offscreen platform: the
// chains from user input to the result, the first result, the format group,
// keyboard order, what assistive technologies read and hear, and the layout.

#include "accessiblegroup.h"
#include "announcer.h"
#include "applicationsetup.h"
#include "mainunit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using Action = std::function<void(TForm1&)>;
// Registering the function type lets a data column hold an action for each row, so
// QTest::addColumn<Action> and QFETCH(Action, ...) can carry a lambda that acts on the form.
Q_DECLARE_METATYPE(Action)

namespace {

// Replaces the whole text the way a user would: select all, then type.
void TypeInto(TSpinEdit* box, const QString& text) {
    // Focus comes first so the key events reach this box. Select-all then makes the first typed
    // character replace the whole text instead of adding to it; for example, "90" becomes "74" and
    // not "9074".
    box->setFocus();
    box->selectAll();
    // keyClicks with an empty string sends no key at all, so an empty text is made by deleting the
    // selection with Backspace.
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
    } else {
        // One key event goes out per character, so every prefix is a value of its own on the way.
        // For example, "1500" passes through 1, 15 and 150, and each one can recalculate;
        // resultIsSpoken depends on this.
        QTest::keyClicks(box, text);
    }
}

// Moves the list one arrow step at a time, so each step arrives as user input with the list's
// change signals. The index must lie within the list, since the loops only end once currentIndex
// equals it.
void SelectWithKeyboard(QComboBox* list, int index) {
    list->setFocus();
    while (list->currentIndex() < index) {
        // Stepping down runs only while the list is above the wanted index, and stepping up only
        // while it is below, so at most one of the two loops does anything.
        QTest::keyClick(list, Qt::Key_Down);
    }
    while (list->currentIndex() > index) {
        QTest::keyClick(list, Qt::Key_Up);
    }
}

// With no position given, QTest clicks at the centre of the widget.
void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Lets the announcer's delay run out, so what follows is a burst of its own.
void Pause() {
    // Waiting twice the announcer's delay makes sure its timer has fired before the next step.
    // Changes on either side of a Pause are therefore heard as separate bursts, and each burst is
    // spoken on its own.
    QTest::qWait(2 * TAnnouncer::kDelayMs);
}

// Short form for Qt's accessibility lookup. It can return null when no interface exists for the
// object.
QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

// Qt calls each private slot as a test function, with each *_data slot supplying rows to the
// function of the same name. The form in form_ is rebuilt for every function and every row, so no
// row sees another's edits.
class TForm1Test : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test function, and so before any form is built.
    void initTestCase() { SetUpApplication(); }

    // Each row starts from a shown, active form. The first result arrives only with the first
    // activation, so waiting here means every row begins from 1007 kbps with length 90, count 1
    // and size 710.
    void init() {
        form_ = std::make_unique<TForm1>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    // Destroying the form after each row keeps its state out of the next one.
    void cleanup() { form_.reset(); }

    // A second form, not yet shown, shows what exists before activation: a "0 kbps" text, audio
    // values of zero and the DivX 4 factor. Only the first activation brings 1007 kbps and an
    // audio rate of 96.
    void firstResultComesWithTheFirstActivationOnly() {
        TForm1 fresh;
        QCOMPARE(fresh.VideoBitrate->text(), QStringLiteral("0 kbps"));
        QCOMPARE(fresh.warning->text(), QString());
        QCOMPARE(fresh.AudioRate, 0);
        QCOMPARE(fresh.AudioCorrection, 0);
        QCOMPARE(fresh.RateFactor, quillmere::kDivX4RateFactor);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowActive(&fresh));
        QCOMPARE(fresh.VideoBitrate->text(), QStringLiteral("1007 kbps"));
        QCOMPARE(fresh.AudioRate, 96);

        // Leaving for another window and coming back runs nothing again.
        fresh.VideoBitrate->setText(QStringLiteral("sentinel"));
        // form_ is already shown, so activating it takes activation away from fresh. Activating
        // fresh again then counts as a second activation, and it must leave the sentinel text in
        // place.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        fresh.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fresh));
        QCOMPARE(fresh.VideoBitrate->text(), QStringLiteral("sentinel"));
    }

    // Each row names an action to run on a fresh form, then the expected size text, result and
    // note; the note is empty unless given. Worked numbers from the default 1007 kbps with 96 kbps
    // audio: 710 MB alone gives 1103. Doubling the size gives 2×1103−96 = 2110, and −710 MB gives
    // −1103−96 = −1199.
    void chains_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("warning");
        auto row = [](const char* name, Action action, const char* size, const char* result,
                      const char* warning = "") {
            QTest::newRow(name) << std::move(action) << QString::fromLatin1(size)
                                << QString::fromLatin1(result) << QString::fromLatin1(warning);
        };

        // Count 2 at preset index 2 gives 1490 MB, which is 2×745.
        row(
            "two CDs of 745 MB",
            [](TForm1& f) {
                TypeInto(f.CDCount, QStringLiteral("2"));
                SelectWithKeyboard(f.ComboBox1, 2);
            },
            "1490", "2219 kbps");
        row(
            "count typed: count x preset",
            [](TForm1& f) { TypeInto(f.CDCount, QStringLiteral("2")); }, "1420", "2110 kbps");
        row(
            "count stepped with the up button", [](TForm1& f) { Click(f.CDCount->UpButton()); },
            "1420", "2110 kbps");
        // A negative count is not clamped: 1 × −710 gives −710 MB and, with it, a negative rate.
        row(
            "negative count passes through",
            [](TForm1& f) { TypeInto(f.CDCount, QStringLiteral("-1")); }, "-710", "-1199 kbps");
        row(
            "count 0 gives size 0", [](TForm1& f) { TypeInto(f.CDCount, QStringLiteral("0")); },
            "0", "not possible");
        // 3024625 × 710 = 2147483750, which is past the 32-bit maximum of 2147483647. The box
        // shows the exact product, but the calculation reads it as 0.
        row(
            "product beyond 32 bits shown exactly, read as 0",
            [](TForm1& f) { TypeInto(f.CDCount, QStringLiteral("3024625")); }, "2147483750",
            "not possible");
        row(
            "empty count leaves the size", [](TForm1& f) { TypeInto(f.CDCount, QString()); }, "710",
            "1007 kbps");
        // Pasting with Ctrl+V puts in text that typing through TypeInto would not, in this case
        // the letter "a".
        row(
            "pasted letter in the count reads as 0",
            [](TForm1& f) {
                QApplication::clipboard()->setText(QStringLiteral("a"));
                f.CDCount->setFocus();
                f.CDCount->selectAll();
                QTest::keyClick(f.CDCount, Qt::Key_V, Qt::ControlModifier);
            },
            "0", "not possible");
        row(
            "length changed", [](TForm1& f) { TypeInto(f.TimeEdit, QStringLiteral("74")); }, "710",
            "1245 kbps");
        row(
            "empty length keeps the result", [](TForm1& f) { TypeInto(f.TimeEdit, QString()); },
            "710", "1007 kbps");
        // A lone minus is no number, and it ends in the same "not possible" as length 0.
        row(
            "lone minus as length", [](TForm1& f) { TypeInto(f.TimeEdit, QStringLiteral("-")); },
            "710", "not possible");
        row(
            "length 0", [](TForm1& f) { TypeInto(f.TimeEdit, QStringLiteral("0")); }, "710",
            "not possible");
        // With the default length of 90, one Down step gives 89. 1103×90/89 is about 1115, and
        // 1115−96 = 1019.
        row(
            "length stepped down with the arrow key",
            [](TForm1& f) {
                f.TimeEdit->setFocus();
                QTest::keyClick(f.TimeEdit, Qt::Key_Down);
            },
            "710", "1019 kbps");
        row(
            "size typed", [](TForm1& f) { TypeInto(f.FileSizeMb, QStringLiteral("1420")); }, "1420",
            "2110 kbps");
        // An empty size box keeps its empty text, but the last result stays.
        row(
            "empty size keeps the result", [](TForm1& f) { TypeInto(f.FileSizeMb, QString()); }, "",
            "1007 kbps");
        row(
            "VideoCD shows its note", [](TForm1& f) { Click(f.vcd); }, "710", "975 kbps",
            "(Fixed at 1150 Kbps!)");
        row(
            "Super VideoCD after VideoCD",
            [](TForm1& f) {
                Click(f.vcd);
                Click(f.svcd);
            },
            "710", "960 kbps", "(Cannot exceed 2600 Kbps!)");
        row(
            "DivX 3 empties the note",
            [](TForm1& f) {
                Click(f.svcd);
                Click(f.divx3);
            },
            "710", "983 kbps");
        // The format buttons run divx3, divx4, vcd, svcd, with a hidden xvcd after them. Down from
        // DivX 4 therefore lands on VideoCD.
        row(
            "format chosen with arrow keys",
            [](TForm1& f) {
                f.divx4->setFocus();
                QTest::keyClick(f.divx4, Qt::Key_Down);
            },
            "710", "975 kbps", "(Fixed at 1150 Kbps!)");
        row(
            "Right from DivX 3 reaches DivX 4, next in the list",
            [](TForm1& f) {
                Click(f.divx3);
                QTest::keyClick(f.divx3, Qt::Key_Right);
            },
            "710", "1007 kbps");
        row(
            "Up from DivX 3 wraps round to Super VideoCD",
            [](TForm1& f) {
                Click(f.divx3);
                QTest::keyClick(f.divx3, Qt::Key_Up);
            },
            "710", "960 kbps", "(Cannot exceed 2600 Kbps!)");
        row(
            "Down from Super VideoCD wraps past the hidden XVCD to DivX 3",
            [](TForm1& f) {
                Click(f.svcd);
                QTest::keyClick(f.svcd, Qt::Key_Down);
            },
            "710", "983 kbps");
        // The click lands two pixels from the right edge, past the text, so the whole width of the
        // button must respond and not only the indicator and caption.
        row(
            "click in the empty part of a format button's box",
            [](TForm1& f) {
                QTest::mouseClick(f.vcd, Qt::LeftButton, {},
                                  QPoint(f.vcd->width() - 2, f.vcd->height() / 2));
            },
            "710", "975 kbps", "(Fixed at 1150 Kbps!)");
        row(
            "click in the empty part of the audio box",
            [](TForm1& f) {
                QTest::mouseClick(f.audio, Qt::LeftButton, {},
                                  QPoint(f.audio->width() - 2, f.audio->height() / 2));
            },
            "710", "1103 kbps");
        // Length 1 with a size of −15359999 MB under SVCD gives a very large negative rate. The
        // expected text keeps its minus sign.
        row(
            "widest result keeps its sign",
            [](TForm1& f) {
                Click(f.svcd);
                TypeInto(f.TimeEdit, QStringLiteral("1"));
                TypeInto(f.FileSizeMb, QStringLiteral("-15359999"));
            },
            "-15359999", "-2081791461 kbps", "(Cannot exceed 2600 Kbps!)");
        // Index 9 lowers the result from 1103 to 783, so 320 is taken off in place of the default
        // 96.
        row(
            "audio bitrate from the list", [](TForm1& f) { SelectWithKeyboard(f.audiobitrate, 9); },
            "710", "783 kbps");
        row(
            "unticking audio recalculates at once", [](TForm1& f) { Click(f.audio); }, "710",
            "1103 kbps");
        // With audio off, SVCD still gives 1054, which differs from the 1103 of plain DivX 4.
        row(
            "audio off with SVCD keeps the offset",
            [](TForm1& f) {
                Click(f.audio);
                Click(f.svcd);
            },
            "710", "1054 kbps", "(Cannot exceed 2600 Kbps!)");
    }

    // All three texts are compared on every row, so a row also checks what its action must leave
    // unchanged.
    void chains() {
        QFETCH(Action, action);
        action(*form_);
        QTEST(form_->FileSizeMb->text(), "size");
        QTEST(form_->VideoBitrate->text(), "result");
        QTEST(form_->warning->text(), "warning");
    }

    // The size is set to 745 first. A preset of 745 at count 1 then yields text equal to what is
    // shown, so the box must emit no OnChange and the sentinel must survive.
    void presetEqualToTheSizeRunsNoRecalculation() {
        TypeInto(form_->FileSizeMb, QStringLiteral("745"));
        form_->VideoBitrate->setText(QStringLiteral("sentinel"));
        QSignalSpy sizeChanges(form_->FileSizeMb, &TSpinEdit::OnChange);
        SelectWithKeyboard(form_->ComboBox1, 2); // 745 x 1: the text already shown
        QCOMPARE(sizeChanges.count(), 0);
        QCOMPARE(form_->VideoBitrate->text(), QStringLiteral("sentinel"));
    }

    // RateFactor is set to 0 as a marker. Clicking a format that is already checked must neither
    // recalculate nor reset the factor, so the zero, and both sentinels, must remain afterwards.
    void clickingTheSelectedFormatRunsNothing() {
        Click(form_->vcd);
        form_->VideoBitrate->setText(QStringLiteral("sentinel"));
        form_->warning->setText(QStringLiteral("sentinel"));
        const double factor = form_->RateFactor;
        form_->RateFactor = 0;
        Click(form_->vcd);
        QCOMPARE(form_->VideoBitrate->text(), QStringLiteral("sentinel"));
        QCOMPARE(form_->warning->text(), QStringLiteral("sentinel"));
        QCOMPARE(form_->RateFactor, 0.0);
        form_->RateFactor = factor;
    }

    // The note label is sized to exactly the advance of its text in its own font.
    void warningWidthFollowsItsText() {
        Click(form_->svcd);
        QCOMPARE(form_->warning->width(),
                 form_->warning->fontMetrics().horizontalAdvance(form_->warning->text()));
    }

    // Focus starts on the preset list. Eight Tabs go round the whole chain and back to CDCount,
    // which shows the chain wraps. Only the checked format button is a stop in it.
    void tabOrderReachesTheSelectedFormatOnly() {
        QCOMPARE(QApplication::focusWidget(), form_->ComboBox1);
        auto chain = [this] {
            QStringList names;
            for (int i = 0; i < 8; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                names << QApplication::focusWidget()->objectName();
            }
            return names;
        };
        const QStringList expected{"CDCount",  "audiobitrate", "audio",     "divx4",
                                   "TimeEdit", "FileSizeMb",   "ComboBox1", "CDCount"};
        QCOMPARE(chain(), expected);
        // After SVCD is chosen, it takes DivX 4's place in the chain, and the chain is walked
        // again from the same start.
        Click(form_->svcd);
        form_->ComboBox1->setFocus();
        QStringList afterChoice = expected;
        afterChoice[3] = "svcd";
        QCOMPARE(chain(), afterChoice);
        QVERIFY(form_->xvcd->isHidden());
    }

    // The first control's focus is given at start-up, not by keyboard. Its picture must still be
    // the same as after Tab and Backtab, and it must differ from the unfocused picture, so a focus
    // mark is really drawn.
    void firstControlShowsItsFocusAsAfterTab() {
        QCOMPARE(QApplication::focusWidget(), form_->ComboBox1);
        const QImage atStart = form_->ComboBox1->grab().toImage();
        QTest::keyClick(form_->ComboBox1, Qt::Key_Tab);
        const QImage unfocused = form_->ComboBox1->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), form_->ComboBox1);
        QVERIFY(atStart != unfocused); // a focus mark is drawn at all
        QCOMPARE(atStart, form_->ComboBox1->grab().toImage());
    }

    // Assistive technologies find each input under the label beside it: as
    // its name, or (for drop-down lists, whose name is their current entry on
    // this platform) through the "labelled by" relation.
    void inputsAreNamedByTheirLabels_data() {
        // byRelation marks the controls whose label is found through the Label relation and not as
        // their own name. These are the two drop-down lists and the result, whose own name is its
        // text "1007 kbps".
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("byRelation");
        QTest::newRow("length") << "TimeEdit"
                                << "Video length" << false;
        QTest::newRow("preset") << "ComboBox1"
                                << "Standard CD Size:" << true;
        QTest::newRow("count") << "CDCount"
                               << "CD count" << false;
        QTest::newRow("size") << "FileSizeMb"
                              << "Desired movie size" << false;
        QTest::newRow("audio bitrate") << "audiobitrate"
                                       << "Audio bitrate" << true;
        QTest::newRow("audio") << "audio"
                               << "Use audio" << false;
        QTest::newRow("format") << "divx4"
                                << "DivX v4+ (divx.com)" << false;
        QTest::newRow("result") << "VideoBitrate"
                                << "1007 kbps" << false;
        QTest::newRow("result caption") << "VideoBitrate"
                                        << "Average Video bitrate" << true;
    }

    // Controls are found by object name. A relation row needs exactly one label, whose name must
    // match.
    void inputsAreNamedByTheirLabels() {
        QFETCH(QString, control);
        QFETCH(bool, byRelation);
        auto* widget = form_->findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        if (!byRelation) {
            QTEST(accessible->text(QAccessible::Name), "name");
            return;
        }
        // Each relation entry pairs the related interface with the relation kind, so .first is the
        // label's interface.
        const auto labels = accessible->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QTEST(labels.first().first->text(QAccessible::Name), "name");
    }

    // Names are "Increase" or "Decrease" followed by the box's name. A press steps by one from the
    // defaults: 90 to 91 or 89, 1 to 2 or 0, and 710 to 711 or 709.
    void stepButtonsAreNamedForTheirBox_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("afterPress");
        QTest::newRow("length up") << "TimeEdit" << true << "Increase Video length"
                                   << "91";
        QTest::newRow("length down") << "TimeEdit" << false << "Decrease Video length"
                                     << "89";
        QTest::newRow("count up") << "CDCount" << true << "Increase CD count"
                                  << "2";
        QTest::newRow("count down") << "CDCount" << false << "Decrease CD count"
                                    << "0";
        QTest::newRow("size up") << "FileSizeMb" << true << "Increase Desired movie size"
                                 << "711";
        QTest::newRow("size down") << "FileSizeMb" << false << "Decrease Desired movie size"
                                   << "709";
    }

    // The step button's accessible press must change the box's text just as a click does.
    void stepButtonsAreNamedForTheirBox() {
        QFETCH(QString, box);
        QFETCH(bool, up);
        auto* spin = form_->findChild<TSpinEdit*>(box);
        QVERIFY(spin);
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(up ? spin->UpButton() : spin->DownButton());
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QTEST(button->text(QAccessible::Name), "name");
        QVERIFY(button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTEST(spin->text(), "afterPress");
    }

    // The window is a frame named by its caption, also while minimised,
    // when Qt on its own would read the icon text.
    void windowIsAFrameNamedByItsCaption() {
        // The icon text is set to something other than the title before minimising. A name read
        // from the icon text would then fail the last comparison.
        QAccessibleInterface* window = Accessible(form_.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), form_->windowTitle());
        form_->setWindowIconText(QStringLiteral("icon text"));
        form_->showMinimized();
        QVERIFY(form_->isMinimized());
        QCOMPARE(window->text(QAccessible::Name), form_->windowTitle());
    }

    // Frame lines, pictures and the hidden XVCD button are left out; the
    // four shown format buttons stand in one grouping named "Video"; the
    // announcer comes last. Every child knows its place.
    void treeHoldsWhatAUserWorksWith() {
        // Every child must report the window as its parent and must sit at the index the window
        // gives for it. No child may be a picture, and only one Grouping may appear; the check
        // before the assignment fails on a second one.
        QAccessibleInterface* window = Accessible(form_.get());
        QStringList names;
        QAccessibleInterface* formats = nullptr;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            QVERIFY(child);
            QCOMPARE(child->parent(), window);
            QCOMPARE(window->indexOfChild(child), i);
            QVERIFY(child->role() != QAccessible::Graphic);
            if (child->role() == QAccessible::Grouping) {
                QVERIFY(!formats);
                formats = child;
            }
            names << child->object()->objectName();
        }
        // divx3 does not appear among the window's direct children because it lives inside the
        // grouping, like the other shown format buttons.
        for (const char* leftOut : {"Bevel1", "Bevel2", "Bevel3", "Bevel4", "Bevel5", "Image1",
                                    "Image2", "Image3", "xvcd", "divx3"}) {
            QVERIFY2(!names.contains(QLatin1String(leftOut)), leftOut);
        }
        QCOMPARE(window->child(window->childCount() - 1)->object(), form_->Announcer());

        // The grouping lists exactly the four shown buttons, in the order that arrow keys move
        // through them. The hidden xvcd still reports the grouping as its parent without being
        // listed among its children.
        QVERIFY(formats);
        QCOMPARE(formats->text(QAccessible::Name), QStringLiteral("Video"));
        QList<QObject*> members;
        for (int i = 0; i < formats->childCount(); ++i) {
            members << formats->child(i)->object();
            QCOMPARE(formats->child(i)->parent(), formats);
            QCOMPARE(formats->child(i)->role(), QAccessible::RadioButton);
        }
        QCOMPARE(members, (QList<QObject*>{form_->divx3, form_->divx4, form_->vcd, form_->svcd}));
        QCOMPARE(Accessible(form_->xvcd)->parent(), formats);
    }

    // The heading names the format choice for every button in it.
    void formatButtonsAreLabelledByTheVideoHeading() {
        // Each shown format button has exactly one label, which is a static text named "Video".
        for (QRadioButton* button : {form_->divx3, form_->divx4, form_->vcd, form_->svcd}) {
            const auto labels = Accessible(button)->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Video"));
            QCOMPARE(labels.first().first->role(), QAccessible::StaticText);
        }
    }

    // The window receives the buttons' and the check box's signals; that
    // makes it no control of theirs.
    void noControlClaimsToControlAnything() {
        // This covers every child widget, hidden ones included. Each must have an interface, and
        // none may report a Controlled or Controller relation.
        for (QWidget* control : form_->findChildren<QWidget*>()) {
            QAccessibleInterface* accessible = Accessible(control);
            QVERIFY(accessible);
            QVERIFY2(
                accessible->relations(QAccessible::Controlled | QAccessible::Controller).isEmpty(),
                qPrintable(control->objectName()));
        }
    }

    // The number boxes are spin buttons; a box's unit label describes it.
    void numberBoxesAreSpinButtonsWithTheirUnit_data() {
        // The description comes from the unit label beside each box, and the count has none. The
        // values are the form's defaults.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("value");
        QTest::newRow("length in minutes") << "TimeEdit"
                                           << "Minutes" << 90;
        QTest::newRow("size in Mb") << "FileSizeMb"
                                    << "Mb" << 710;
        QTest::newRow("CD count: no unit") << "CDCount"
                                           << "" << 1;
    }
    void numberBoxesAreSpinButtonsWithTheirUnit() {
        QFETCH(QString, box);
        QAccessibleInterface* accessible = Accessible(form_->findChild<TSpinEdit*>(box));
        QCOMPARE(accessible->role(), QAccessible::SpinBox);
        QTEST(accessible->text(QAccessible::Description), "description");
        QTEST(accessible->valueInterface()->currentValue().toInt(), "value");
    }

    // What assistive technologies set in a box reaches the result as typing
    // does, and the value they read is the one the result was made from.
    void boxesSetOverAccessibilityRecalculate_data() {
        // Numeric rows go through the value interface, and string rows through the editable text.
        // Text such as "1.5" shows as typed but counts as length 0, so it gives "not possible". A
        // count of 2 carries the size to 1420 MB and the result to 2110.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("length set as a value") << "TimeEdit" << QVariant(74.0) << "74"
                                               << "1245 kbps";
        QTest::newRow("CD count set as a value: size follows") << "CDCount" << QVariant(2.0) << "2"
                                                               << "2110 kbps";
        QTest::newRow("length text that is no whole number reads as 0")
            << "TimeEdit" << QVariant("1.5") << "1.5"
            << "not possible";
    }
    void boxesSetOverAccessibilityRecalculate() {
        QFETCH(QString, box);
        QFETCH(QVariant, value);
        QAccessibleInterface* accessible = Accessible(form_->findChild<TSpinEdit*>(box));
        // The QVariant's type chooses the route: a string replaces the whole text from character 0
        // to its current count.
        if (value.typeId() == QMetaType::QString) {
            const int length = accessible->textInterface()->characterCount();
            accessible->editableTextInterface()->replaceText(0, length, value.toString());
        } else {
            accessible->valueInterface()->setCurrentValue(value);
        }
        QTEST(form_->findChild<TSpinEdit*>(box)->text(), "text");
        QTEST(form_->VideoBitrate->text(), "result");
        // Only text rows check that the value read back is 0, which is the value the result was
        // built from.
        if (value.typeId() == QMetaType::QString) {
            QCOMPARE(accessible->valueInterface()->currentValue().toInt(), 0);
        }
    }

    // After a change, the result is spoken as the window shows it, with the
    // note when one shows, once the burst of changes is over; the focus
    // stays where the user is.
    void resultIsSpoken_data() {
        // Each row lists every text the announcer speaks, in order. Typing "1500" changes the
        // result four times in one burst, but only the last is spoken: 710 MB over 1500 minutes
        // gives about 66, and 66−96 = −30.
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("spoken");
        auto row = [](const char* name, Action action, QStringList spoken) {
            QTest::newRow(name) << std::move(action) << std::move(spoken);
        };
        row("length typed quickly: the last result once",
            [](TForm1& f) { TypeInto(f.TimeEdit, QStringLiteral("1500")); }, {"-30 kbps"});
        row("count stepped up", [](TForm1& f) { Click(f.CDCount->UpButton()); }, {"2110 kbps"});
        row("a note shows with its result", [](TForm1& f) { Click(f.vcd); },
            {"975 kbps (Fixed at 1150 Kbps!)"});
        row("a note goes: the result alone",
            [](TForm1& f) {
                Click(f.vcd);
                Pause();
                Click(f.divx3);
            },
            {"975 kbps (Fixed at 1150 Kbps!)", "983 kbps"});
        // The result stays "not possible" throughout, yet it is spoken three times, because adding
        // or dropping the note changes the spoken text.
        row("a note goes while the result stays",
            [](TForm1& f) {
                TypeInto(f.TimeEdit, QStringLiteral("0"));
                Pause();
                Click(f.svcd);
                Pause();
                Click(f.divx4);
            },
            {"not possible", "not possible (Cannot exceed 2600 Kbps!)", "not possible"});
        row("one note for another in one burst",
            [](TForm1& f) {
                Click(f.vcd);
                Click(f.svcd);
            },
            {"960 kbps (Cannot exceed 2600 Kbps!)"});
        // Typing "90" passes through "9", which changes the result for a moment. The burst still
        // ends on the text already spoken, so nothing is said.
        row("typing the shown length again says nothing",
            [](TForm1& f) { TypeInto(f.TimeEdit, QStringLiteral("90")); }, {});
        row("an empty length keeps the result and says nothing",
            [](TForm1& f) { TypeInto(f.TimeEdit, QString()); }, {});
    }
    // The spy is attached before the action so that every OnSpoken is caught. Focus is recorded
    // straight after the action, then checked once more after the pause, so speaking must not move
    // it.
    void resultIsSpoken() {
        QFETCH(Action, action);
        QSignalSpy spoken(form_->Announcer(), &TAnnouncer::OnSpoken);
        action(*form_);
        QWidget* focused = QApplication::focusWidget();
        Pause();
        QVERIFY(!form_->Announcer()->IsWaiting());
        QStringList texts;
        for (const QList<QVariant>& arguments : spoken) {
            texts << arguments.first().toString();
        }
        QTEST(texts, "spoken");
        QCOMPARE(QApplication::focusWidget(), focused);
        // The announcer's accessible name must match the form's spoken text after each row.
        QCOMPARE(Accessible(form_->Announcer())->text(QAccessible::Name), form_->SpokenResult());
    }

    // The result the window opens with is read with the window, not spoken
    // on its own.
    void firstResultIsNotAnnounced() {
        // The spy is attached before the first show. The activation's result must still go
        // unspoken, even though Spoken() already holds "1007 kbps".
        TForm1 fresh;
        QSignalSpy spoken(fresh.Announcer(), &TAnnouncer::OnSpoken);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowActive(&fresh));
        Pause();
        QCOMPARE(spoken.count(), 0);
        QCOMPARE(fresh.Announcer()->Spoken(), QStringLiteral("1007 kbps"));
    }

    // The form loader never auto-sizes a label while the form is read, though
    // AutoSize is still on when the texts arrive: both labels keep their boxes.
    void versionLineReadsTheProgramsOwnRecord() {
        // The caption must be the string taken from the version record. AutoSize is off and the
        // designed 217×13 box is kept, and the link label keeps its box of the same size.
        TVersionLabel* version = form_->VersionLabel1;
        QCOMPARE(version->Caption(), QStringLiteral("File build:  0.9.7.24"));
        QCOMPARE(version->InfoString(), version->Caption());
        QCOMPARE(version->LangCharset(), QStringLiteral("041304E4"));
        QCOMPARE(version->geometry(), QRect(360, 200, 217, 13));
        QCOMPARE(version->Alignment(), TCustomLabel::taCenter);
        QVERIFY(!version->AutoSize());
        QCOMPARE(form_->URLLabel1->geometry(), QRect(360, 220, 217, 13));
        QCOMPARE(form_->URLLabel1->Caption(), QStringLiteral("www.quillmere.example"));
        QCOMPARE(form_->URLLabel1->LabelType(), TURLLabel::Link);
    }

    // Equal minimum and maximum sizes make the window fixed. Only a minimise button is offered,
    // and the window stays at its designed position.
    void windowIsFixedWithoutMaximise() {
        QCOMPARE(form_->size(), QSize(593, 250));
        QCOMPARE(form_->pos(), QPoint(216, 226)); // the designed place, not centred
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form_->windowTitle().startsWith(QStringLiteral("Quillmere v1.0 - ")));
    }

    // A button's text needs 13 pixels for the indicator plus a 4-pixel gap. For example, a caption
    // 100 pixels wide needs a button at least 117 wide.
    void layoutTextsFitTheirBoxes() {
        const int indicator = 13 + 4; // the style's indicator and gap
        // Labels that show a picture, or no text, are left out of the fit check.
        for (auto* label : form_->findChildren<QLabel*>()) {
            if (label->pixmap().isNull() && !label->text().isEmpty()) {
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                         qPrintable(label->objectName()));
                QVERIFY2(label->fontMetrics().height() <= label->height(),
                         qPrintable(label->objectName()));
            }
            // Plain labels paint the window's face; the result is transparent.
            if (qobject_cast<TLabel*>(label)) {
                QVERIFY2(label->autoFillBackground() &&
                             label->palette().color(QPalette::Window) ==
                                 form_->palette().color(QPalette::Window),
                         qPrintable(label->objectName()));
            }
        }
        QVERIFY(!form_->VideoBitrate->autoFillBackground());
        for (auto* button : form_->findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty()) {
                QVERIFY2(indicator + button->fontMetrics().horizontalAdvance(button->text()) <=
                             button->width(),
                         qPrintable(button->objectName()));
            }
        }
        // The result uses a 27-pixel bold font in red, and it paints no background of its own.
        QCOMPARE(QFontInfo(form_->VideoBitrate->font()).pixelSize(), 27);
        QVERIFY(QFontInfo(form_->VideoBitrate->font()).bold());
        QCOMPARE(form_->VideoBitrate->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    // Each picture label must take the size of its image.
    void picturesTakeTheirSizeAndHideTheirBackground_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QSize>("size");
        QTest::newRow("camera") << "Image2" << QSize(62, 51);
        QTest::newRow("disc") << "Image1" << QSize(65, 58);
        QTest::newRow("clapperboard") << "Image3" << QSize(58, 80);
    }

    // The mask's bottom-left pixel must be see-through. More than a quarter of the pixels must
    // show; for the 62×51 camera that means more than 3162/4 = 790.
    void picturesTakeTheirSizeAndHideTheirBackground() {
        QFETCH(QString, control);
        auto* image = form_->findChild<QLabel*>(control);
        QVERIFY(image);
        QTEST(image->size(), "size");
        const QImage mask = image->pixmap().mask().toImage();
        QVERIFY(!mask.isNull());
        QCOMPARE(mask.pixelIndex(0, mask.height() - 1), 0); // bottom-left: see-through
        int shown = 0;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                shown += mask.pixelIndex(x, y);
            }
        }
        QVERIFY(shown > mask.width() * mask.height() / 4); // the object itself shows
    }

private:
    // Owned by the test. init rebuilds it and cleanup destroys it for each row.
    std::unique_ptr<TForm1> form_;
};

// QTEST_MAIN creates the QApplication and runs every test slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TForm1Test)
#include "mainunit_test.moc"
