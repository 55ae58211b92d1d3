#include "spinbuttonaccessible.h"

#include "spinbutton.h"

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TSpinButton") && object && object->isWidgetType()) {
        return new TSpinButtonAccessible(static_cast<TSpinButton*>(object)); // Qt's cache owns it
    }
    return nullptr;
}

} // namespace

TSpinButtonAccessible::TSpinButtonAccessible(TSpinButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

QString TSpinButtonAccessible::text(QAccessible::Text kind) const {
    if (kind != QAccessible::Name) {
        return QAccessibleWidget::text(kind);
    }
    const auto* button = static_cast<const TSpinButton*>(widget());
    QString name =
        button->Arrow() == Qt::UpArrow ? QStringLiteral("Increase") : QStringLiteral("Decrease");
    if (QWidget* box = button->parentWidget()) {
        if (QAccessibleInterface* boxInterface = QAccessible::queryAccessibleInterface(box)) {
            const QString boxName = boxInterface->text(QAccessible::Name);
            if (!boxName.isEmpty()) {
                name += QLatin1Char(' ') + boxName;
            }
        }
    }
    return name;
}

QStringList TSpinButtonAccessible::actionNames() const {
    return {pressAction()};
}

void TSpinButtonAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        static_cast<TSpinButton*>(widget())->click();
    }
}

void TSpinButtonAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
