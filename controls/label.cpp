#include "label.h"

TLabel::TLabel(QWidget* parent) : TCustomLabel(parent) {}
