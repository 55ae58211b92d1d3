#include "transparentpicture.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QImageReader>

QPixmap LoadTransparentPicture(const QString& base, qreal devicePixelRatio) {
    if (devicePixelRatio > 1.0) {
        QString chosen;
        int chosenScale = 0;
        for (const int scale : {2, 3}) {
            const QString render = base + QStringLiteral("@%1x.png").arg(scale);
            if (QFile::exists(render)) {
                chosen = render;
                chosenScale = scale;
                if (scale >= devicePixelRatio) {
                    break;
                }
            }
        }
        if (chosenScale > 0) {
            QPixmap picture = LoadBuiltInPicture(chosen, "png");
            picture.setDevicePixelRatio(chosenScale);
            return WithBottomLeftTransparency(picture);
        }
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
