#include "image.h"

#include "transparentpicture.h"

#include <QPixmap>

TImage::TImage(QWidget* parent) : QLabel(parent) {
    resize(105, 105); // an empty picture box, until a picture gives it its size
}

void TImage::SetPicture(const QString& picture) {
    picture_ = picture;
    const QPixmap pixmap = picture.isEmpty() ? QPixmap()
                                             : LoadTransparentPicture(picture, devicePixelRatioF());
    setPixmap(pixmap);
    if (!pixmap.isNull()) {
        resize(pixmap.deviceIndependentSize().toSize()); // sized to the picture
    }
}
