#include "transparentpicture.h"

#include "rawpicture.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QResource>

QPixmap LoadTransparentPicture(const QString& base, qreal devicePixelRatio) {
    if (devicePixelRatio > 1.0) {
        QString chosen;
        int chosenScale = 0;
        for (const int scale : {2, 3}) {
            const QString render = base + QStringLiteral("@%1x.argb").arg(scale);
            if (QFile::exists(render)) {
                chosen = render;
                chosenScale = scale;
                if (scale >= devicePixelRatio) {
                    break;
                }
            }
        }
        if (chosenScale > 0) {
            QPixmap picture = LoadBuiltInPicture(chosen);
            picture.setDevicePixelRatio(chosenScale);
            return WithBottomLeftTransparency(picture);
        }
    }
    return WithBottomLeftTransparency(LoadBuiltInPicture(base + QStringLiteral(".argb")));
}

QPixmap LoadBuiltInPicture(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid()) {
        return {};
    }
    // Stored uncompressed, so this is the resource's own bytes, not a copy.
    const QByteArray data = resource.uncompressedData();
    return QPixmap::fromImage(DecodeRawPicture(data));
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
