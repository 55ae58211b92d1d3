// Build tool: rawpicturepack IN OUT turns a picture Qt reads (PNG, BMP) into
// the program's raw form (rawpicture.h).

#include "rawpicture.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rawpicturepack IN OUT\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "rawpicturepack: %s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    const QByteArray raw = EncodeRawPicture(image);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(raw) != raw.size()) {
        std::fprintf(stderr, "rawpicturepack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
