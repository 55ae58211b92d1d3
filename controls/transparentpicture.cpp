#include "transparentpicture.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QImageReader>

QPixmap LoadTransparentPicture(const QString& base, qreal devicePixelRatio) {
    const QString doubleSize = base + QStringLiteral("@2x.png");
    if (devicePixelRatio > 1.0 && QFile::exists(doubleSize)) {
        QPixmap picture = LoadBuiltInPicture(doubleSize, "png");
        picture.setDevicePixelRatio(2.0);
        return WithBottomLeftTransparency(picture);
    }
    return WithBottomLeftTransparency(LoadBuiltInPicture(base + QStringLiteral(".bmp"), "bmp"));
}

QPixmap LoadBuiltInPicture(const QString& path, const char* format) {
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QPixmap WithBottomLeftTransparency(QPixmap picture) {
    if (picture.isNull()) {
        return picture;
    }
    const QImage image = picture.toImage();
    const QColor key = image.pixelColor(0, image.height() - 1);
    picture.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
    return picture;
}
