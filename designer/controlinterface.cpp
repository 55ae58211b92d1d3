#include "controlinterface.h"

#include "classicmetricsstyle.h"
#include "designtime.h"
#include "fontsubstitutes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QRadioButton>

#include <mutex>
#include <utility>

TControlInterface::TControlInterface(TControlDescription description, QObject* parent)
    : QObject(parent), description_(std::move(description)) {}

QString TControlInterface::group() const {
    return QStringLiteral("Quillmere");
}

QIcon TControlInterface::icon() const {
    return QIcon(description_.iconFile);
}

void TControlInterface::initialize(QDesignerFormEditorInterface* /*core*/) {
    // Designer initialises each control's interface before it opens a form.
    // The program's font stand-ins, registered once for the whole process,
    // let the form ask for "MS Sans Serif" and "Arial" and get what the
    // program gets, so its captions fit their stored boxes as they do there.
    static std::once_flag fonts;
    std::call_once(fonts, [] { InstallFontSubstitutes(); });
    initialized_ = true;
}

QWidget* TControlInterface::createWidget(QWidget* parent) {
    if (!initialized_) {
        return description_.create(parent); // a form loaded to run
    }
    const TDesignTime designing;
    QWidget* control = description_.create(parent);
    // The program draws check boxes and radio buttons with the classic
    // indicator metrics, which the stored boxes were measured for; Designer's
    // own style would push the end of their captions out of the box.
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        control->setStyle(FormStyle());
    }
    return control;
}

QStyle* TControlInterface::FormStyle() {
    // One for all controls, living as long as the application; a widget
    // does not own the style it is given.
    static QPointer<QStyle> style;
    if (!style) {
        style = new TClassicMetricsStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
