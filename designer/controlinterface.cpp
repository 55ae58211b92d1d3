#include "controlinterface.h"

#include "designtime.h"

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
    initialized_ = true;
}

QWidget* TControlInterface::createWidget(QWidget* parent) {
    if (!initialized_) {
        return description_.create(parent); // a form loaded to run
    }
    const TDesignTime designing;
    return description_.create(parent);
}
