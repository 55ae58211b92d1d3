#pragma once

// Pictures drawn transparently the classic way: the colour of the bitmap's
// bottom-left pixel becomes see-through.

#include <QPixmap>
#include <QString>

// Loads the render that suits the device pixel ratio, and masks out the
// bottom-left pixel's colour: `<base>.bmp` at ratio 1 or below, otherwise the
// smallest of `<base>@2x.png` and `<base>@3x.png` that is at least as fine as
// the screen (the finest where none is), so a picture is only ever scaled
// down on screen. A missing render is passed over.
[[nodiscard]] QPixmap LoadTransparentPicture(const QString& base, qreal devicePixelRatio);

// A picture in a format Qt reads itself (PNG, BMP), read without probing the
// image format plugins: that probe loads every plugin and costs start-up time.
[[nodiscard]] QPixmap LoadBuiltInPicture(const QString& path, const char* format);

// The mask step alone.
[[nodiscard]] QPixmap WithBottomLeftTransparency(QPixmap picture);
