#pragma once

// Pictures drawn transparently the classic way: the colour of the bitmap's
// bottom-left pixel becomes see-through.

#include <QPixmap>
#include <QString>

// Loads the render that suits the device pixel ratio, and masks out the
// bottom-left pixel's colour: `<base>.argb` at ratio 1 or below, otherwise the
// smallest of `<base>@2x.argb` and `<base>@3x.argb` that is at least as fine
// as the screen (the finest where none is), so a picture is only ever scaled
// down on screen. A missing render is passed over. Renders are built-in
// pictures in the raw form (rawpicture.h).
[[nodiscard]] QPixmap LoadTransparentPicture(const QString& base, qreal devicePixelRatio);

// A built-in picture (a Qt resource) in the raw form; null when the resource
// is missing or not a well-formed raw picture. No image reader runs, so no
// image format plugin is loaded.
[[nodiscard]] QPixmap LoadBuiltInPicture(const QString& path);

// The mask step alone.
[[nodiscard]] QPixmap WithBottomLeftTransparency(QPixmap picture);
