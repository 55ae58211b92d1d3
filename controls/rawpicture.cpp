#include "rawpicture.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'Q', 'R', 'P', '1'};
constexpr qsizetype kHeaderSize = 12;
constexpr qsizetype kPixelSize = 4;
// QImage refuses sides beyond this anyway; checking it here keeps the size
// arithmetic below far from overflow.
constexpr std::uint32_t kLargestSide = 32767;

void PutU32(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray EncodeRawPicture(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto width = static_cast<std::uint32_t>(pixels.width());
    const auto height = static_cast<std::uint32_t>(pixels.height());
    QByteArray out;
    out.reserve(kHeaderSize + static_cast<qsizetype>(width) * height * kPixelSize);
    out.append(kMagic, sizeof kMagic);
    PutU32(out, width);
    PutU32(out, height);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            PutU32(out, row[x]);
        }
    }
    return out;
}

QImage DecodeRawPicture(QByteArrayView data) {
    if (data.size() < kHeaderSize || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) {
        return {};
    }
    const auto width = qFromLittleEndian<std::uint32_t>(data.data() + 4);
    const auto height = qFromLittleEndian<std::uint32_t>(data.data() + 8);
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
        return {};
    }
    const qsizetype rowBytes = static_cast<qsizetype>(width) * kPixelSize;
    if (data.size() - kHeaderSize != rowBytes * static_cast<qsizetype>(height)) {
        return {};
    }
    // A copy, not a wrapper of `data`: resource data need not be aligned for
    // 32-bit reads, and the copy converts the byte order where it differs.
    QImage image(static_cast<int>(width), static_cast<int>(height),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    const char* rows = data.data() + kHeaderSize;
    for (int y = 0; y < image.height(); ++y) {
        qFromLittleEndian<quint32>(rows + y * rowBytes, width, image.scanLine(y));
    }
    return image;
}
