#include "urllabelaccessible.h"

#include "URLLabel.h"

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TURLLabel") && object && object->isWidgetType()) {
        return new TURLLabelAccessible(static_cast<TURLLabel*>(object)); // Qt's cache owns it
    }
    return nullptr;
}

} // namespace

TURLLabelAccessible::TURLLabelAccessible(TURLLabel* label)
    : QAccessibleWidget(label, QAccessible::Link) {}

QAccessible::Role TURLLabelAccessible::role() const {
    return static_cast<const TURLLabel*>(widget())->LabelType() == TURLLabel::Passive
               ? QAccessible::StaticText
               : QAccessible::Link;
}

QString TURLLabelAccessible::text(QAccessible::Text kind) const {
    const auto* label = static_cast<const TURLLabel*>(widget());
    if (kind == QAccessible::Name || kind == QAccessible::Value) {
        return label->URL();
    }
    return QAccessibleWidget::text(kind);
}

QStringList TURLLabelAccessible::actionNames() const {
    return {pressAction()};
}

void TURLLabelAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        static_cast<TURLLabel*>(widget())->Click();
    }
}

void TURLLabelAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
