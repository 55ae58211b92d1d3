#pragma once

// Pictures drawn transparently the classic way: the colour of the bitmap's
// bottom-left pixel becomes see-through.

#include <QPixmap>
#include <QString>

// Loads `<base>.bmp`, or `<base>@2x.png` on screens of device pixel ratio
// above 1 where it exists, and masks out the bottom-left pixel's colour.
[[nodiscard]] QPixmap LoadTransparentPicture(const QString& base, qreal devicePixelRatio);

// The mask step alone.
[[nodiscard]] QPixmap WithBottomLeftTransparency(QPixmap picture);
