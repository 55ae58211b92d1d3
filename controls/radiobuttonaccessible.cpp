#include "radiobuttonaccessible.h"

#include "accessiblegroup.h"
#include "radiobutton.h"

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TRadioButton") && object && object->isWidgetType()) {
        return new TRadioButtonAccessible(static_cast<TRadioButton*>(object)); // Qt's cache owns it
    }
    return nullptr;
}

// The caption as read aloud: accelerator markers dropped, "&&" read as "&".
QString WithoutAccelMarkers(const QString& caption) {
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && ++i == caption.size()) {
            break;
        }
        result.append(caption[i]);
    }
    return result;
}

} // namespace

TRadioButtonAccessible::TRadioButtonAccessible(TRadioButton* button)
    : QAccessibleWidget(button, QAccessible::RadioButton) {}

QAccessible::State TRadioButtonAccessible::state() const {
    const auto* button = static_cast<const TRadioButton*>(widget());
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button->isChecked();
    state.pressed = button->isDown();
    return state;
}

QString TRadioButtonAccessible::text(QAccessible::Text kind) const {
    const auto* button = static_cast<const TRadioButton*>(widget());
    if (kind == QAccessible::Name && button->accessibleName().isEmpty()) {
        return WithoutAccelMarkers(button->text());
    }
    return QAccessibleWidget::text(kind);
}

QAccessibleInterface* TRadioButtonAccessible::parent() const {
    if (TAccessibleGroup* group = TAccessibleGroup::Of(widget())) {
        return QAccessible::queryAccessibleInterface(group);
    }
    return QAccessibleWidget::parent();
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
TRadioButtonAccessible::relations(QAccessible::Relation match) const {
    auto related = QAccessibleWidget::relations(match);
    const TAccessibleGroup* group = TAccessibleGroup::Of(widget());
    if ((match & QAccessible::Label) && group) {
        if (QAccessibleInterface* heading =
                QAccessible::queryAccessibleInterface(group->Heading())) {
            related.append({heading, QAccessible::Label});
        }
    }
    return related;
}

QStringList TRadioButtonAccessible::actionNames() const {
    QStringList names;
    if (widget()->isEnabled()) {
        names << toggleAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void TRadioButtonAccessible::doAction(const QString& actionName) {
    if (actionName == toggleAction() || actionName == pressAction()) {
        if (widget()->isEnabled()) {
            // As a click: the selected button stays selected and raises nothing.
            static_cast<TRadioButton*>(widget())->click();
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

void TRadioButtonAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
