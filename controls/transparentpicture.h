#pragma once

// Pictures drawn transparently the classic way: the colour of the bitmap's
// bottom-left pixel becomes see-through.

#include <QPixmap>
#include <QString>

// Loads `<base>.bmp`, or `<base>@2x.png` on screens of device pixel ratio
// above 1 where it exists, and masks out the bottom-left pixel's colour.
[[nodiscard]] QPixmap LoadTransparentPicture(const QString& base, qreal devicePixelRatio);

// A picture in a format Qt reads itself (PNG, BMP), read without probing the
// image format plugins: that probe loads every plugin and costs start-up time.
[[nodiscard]] QPixmap LoadBuiltInPicture(const QString& path, const char* format);

// The mask step alone.
[[nodiscard]] QPixmap WithBottomLeftTransparency(QPixmap picture);
