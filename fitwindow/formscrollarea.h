#pragma once

// The scroll area the Fit window's form sits in. Screen readers see it as a
// plain pane of its children: Qt's own accessible for scroll areas indexes
// its list of children without a bounds check, and its scroll bars come and
// go as the form grows, so a reader asking for a child it counted a moment
// before could crash the program.

#include <QScrollArea>

namespace quillmere::fitwindow {

class FormScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit FormScrollArea(QWidget* parent = nullptr);
};

} // namespace quillmere::fitwindow
