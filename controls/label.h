#pragma once

// TLabel: the plain label of a form, the label base with its caption
// published so a form description can set it. Like the base it sizes itself
// to its caption in the font in use and paints its background in the
// parent's face colour, unless the form turns AutoSize off or makes it
// Transparent.

#include "customlabel.h"

class TLabel : public TCustomLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TLabel(QWidget* parent = nullptr);
};
