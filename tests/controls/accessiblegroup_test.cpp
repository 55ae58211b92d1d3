// Radio buttons under a heading as assistive technologies see them: one
// grouping named by the heading, holding the shown buttons only, each of them
// labelled by the heading, with the group as its parent and no claim to
// control what receives its signals.

#include "accessiblegroup.h"
#include "label.h"
#include "radiobutton.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

namespace {

// A form with a heading and four radio buttons, the last one hidden, plus
// a button outside the group; every button's toggle reaches the form.
struct Form {
    QWidget window;
    TLabel* heading = new TLabel(&window);
    TRadioButton* first = new TRadioButton(&window);
    TRadioButton* second = new TRadioButton(&window);
    TRadioButton* third = new TRadioButton(&window);
    TRadioButton* hidden = new TRadioButton(&window);
    TRadioButton* outside = new TRadioButton(&window);
    TAccessibleGroup* group;
    int toggles = 0;

    Form() {
        heading->SetCaption(QStringLiteral("&Video"));
        first->setText(QStringLiteral("One"));
        second->setText(QStringLiteral("T&wo && more"));
        third->setText(QStringLiteral("Three"));
        hidden->setText(QStringLiteral("Hidden"));
        hidden->hide();
        outside->setAutoExclusive(false);
        first->setChecked(true);
        group = new TAccessibleGroup(heading, {first, second, third, hidden});
        for (TRadioButton* button : {first, second, third, hidden, outside}) {
            QObject::connect(button, &QAbstractButton::toggled, &window, [this] { ++toggles; });
        }
    }
};

QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class TAccessibleGroupTest : public QObject {
    Q_OBJECT

private slots:
    void groupHoldsTheShownButtons() {
        Form form;
        QAccessibleInterface* group = Of(form.group);
        QVERIFY(group);
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Video"));
        QCOMPARE(group->parent(), Of(&form.window));
        QCOMPARE(group->childCount(), 3);
        const QList<QObject*> members{form.first, form.second, form.third};
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* button = group->child(i);
            QCOMPARE(button->object(), members[i]);
            QCOMPARE(button->parent(), group);
            QCOMPARE(group->indexOfChild(button), i);
        }
        QCOMPARE(group->indexOfChild(Of(form.hidden)), -1);
        QCOMPARE(group->child(3), nullptr);
        const auto labels = group->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), form.heading);
    }

    // The parent lists the group where its first shown member stands, and
    // leaves out the members, the hidden button and what it is told to.
    void parentListsTheGroupInItsMembersPlace() {
        Form form;
        const QList<QObject*> children = TAccessibleGroup::AccessibleChildrenOf(
            &form.window, [&form](const QWidget* child) { return child == form.heading; });
        QCOMPARE(children, (QList<QObject*>{form.group, form.outside}));
        QCOMPARE(TAccessibleGroup::Of(form.hidden), form.group);
        QCOMPARE(TAccessibleGroup::Of(form.outside), nullptr);
    }

    void buttonsReadAsRadioButtons() {
        Form form;
        QAccessibleInterface* second = Of(form.second);
        QCOMPARE(second->role(), QAccessible::RadioButton);
        QCOMPARE(second->text(QAccessible::Name), QStringLiteral("Two & more"));
        QVERIFY(second->state().checkable);
        QVERIFY(!second->state().checked);
        QVERIFY(Of(form.first)->state().checked);
        // Outside a group a button is its parent's child, as any widget.
        QCOMPARE(Of(form.outside)->parent(), Of(&form.window));
        QVERIFY(Of(form.outside)->relations(QAccessible::Label).isEmpty());
    }

    // Labelled by the heading; controlling nothing, though every button's
    // toggle reaches the form.
    void buttonsAreLabelledByTheHeadingAndControlNothing() {
        Form form;
        for (TRadioButton* button : {form.first, form.second, form.third, form.hidden}) {
            const auto related = Of(button)->relations(QAccessible::AllRelations);
            QCOMPARE(related.size(), 1);
            QCOMPARE(related.first().second, QAccessible::Label);
            QCOMPARE(related.first().first->object(), form.heading);
        }
    }

    // The toggle action selects the button as a click does; on the selected
    // button it raises nothing.
    void toggleActionSelects() {
        Form form;
        QAccessibleInterface* second = Of(form.second);
        QVERIFY(second->actionInterface());
        QVERIFY(second->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        second->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(form.second->isChecked());
        QVERIFY(!form.first->isChecked());
        QCOMPARE(form.toggles, 2); // one off, one on
        second->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(form.second->isChecked());
        QCOMPARE(form.toggles, 2);
    }
};

QTEST_MAIN(TAccessibleGroupTest)
#include "accessiblegroup_test.moc"
