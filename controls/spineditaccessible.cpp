#include "spineditaccessible.h"

#include "spinedit.h"

#include <QFontMetrics>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TSpinEdit") && object && object->isWidgetType()) {
        return new TSpinEditAccessible(static_cast<TSpinEdit*>(object)); // Qt's cache owns it
    }
    return nullptr;
}

} // namespace

TSpinEditAccessible::TSpinEditAccessible(TSpinEdit* box)
    : QAccessibleWidget(box, QAccessible::SpinBox) {}

TSpinEdit* TSpinEditAccessible::Box() const {
    return static_cast<TSpinEdit*>(widget());
}

void* TSpinEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    switch (type) {
    case QAccessible::ValueInterface:
        return static_cast<QAccessibleValueInterface*>(this);
    case QAccessible::TextInterface:
        return static_cast<QAccessibleTextInterface*>(this);
    case QAccessible::EditableTextInterface:
        return static_cast<QAccessibleEditableTextInterface*>(this);
    default:
        return QAccessibleWidget::interface_cast(type);
    }
}

QAccessible::State TSpinEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !Box()->isReadOnly();
    state.selectableText = true;
    return state;
}

QString TSpinEditAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        return Box()->text();
    }
    return QAccessibleWidget::text(kind);
}

QVariant TSpinEditAccessible::currentValue() const {
    return Box()->Value();
}

void TSpinEditAccessible::setCurrentValue(const QVariant& value) {
    bool isNumber = false;
    const double number = std::round(value.toDouble(&isNumber));
    if (!isNumber || !(number >= std::numeric_limits<std::int32_t>::min() &&
                       number <= std::numeric_limits<std::int32_t>::max())) {
        return; // also NaN
    }
    Box()->SetValue(static_cast<std::int32_t>(number));
}

QVariant TSpinEditAccessible::maximumValue() const {
    return std::numeric_limits<std::int32_t>::max();
}

QVariant TSpinEditAccessible::minimumValue() const {
    return std::numeric_limits<std::int32_t>::min();
}

QVariant TSpinEditAccessible::minimumStepSize() const {
    return 1;
}

void TSpinEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && Box()->hasSelectedText()) {
        *startOffset = Box()->selectionStart();
        *endOffset = *startOffset + Box()->selectionLength();
    }
}

int TSpinEditAccessible::selectionCount() const {
    return Box()->hasSelectedText() ? 1 : 0;
}

void TSpinEditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset); // a one-line box has one selection at most
}

void TSpinEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        Box()->deselect();
    }
}

void TSpinEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        Box()->setSelection(startOffset, endOffset - startOffset);
    }
}

int TSpinEditAccessible::cursorPosition() const {
    return Box()->cursorPosition();
}

void TSpinEditAccessible::setCursorPosition(int position) {
    Box()->setCursorPosition(position);
}

QString TSpinEditAccessible::text(int startOffset, int endOffset) const {
    if (startOffset < 0 || endOffset < startOffset) {
        return {};
    }
    return Box()->text().mid(startOffset, endOffset - startOffset);
}

int TSpinEditAccessible::characterCount() const {
    return static_cast<int>(Box()->text().size());
}

QRect TSpinEditAccessible::characterRect(int offset) const {
    const QString text = Box()->text();
    if (offset < 0 || offset >= text.size()) {
        return {};
    }
    // One line in one font: a character stands where the caret would, moved
    // by the advance of the text between the caret and it.
    const QRect caret = Box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetrics metrics = Box()->fontMetrics();
    const int caretX = metrics.horizontalAdvance(text.left(Box()->cursorPosition()));
    const int x = caret.x() + metrics.horizontalAdvance(text.left(offset)) - caretX;
    const QRect local(x, caret.y(), metrics.horizontalAdvance(text.at(offset)), caret.height());
    return QRect(Box()->mapToGlobal(local.topLeft()), local.size());
}

int TSpinEditAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Box()->mapFromGlobal(point);
    if (!Box()->rect().contains(local)) {
        return -1;
    }
    return Box()->cursorPositionAt(local);
}

void TSpinEditAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
    Box()->setCursorPosition(startIndex); // the box scrolls to its caret
}

QString TSpinEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font, one colour: no attribute sets a run apart.
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    return {};
}

void TSpinEditAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void TSpinEditAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void TSpinEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    const QString shown = Box()->text();
    if (startOffset < 0 || endOffset < startOffset || endOffset > shown.size()) {
        return;
    }
    Box()->setText(QString(shown).replace(startOffset, endOffset - startOffset, text));
}

void TSpinEditAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
