#pragma once

// The program's own form for its built-in pictures: decoded at build time, so
// that start-up wraps pixels instead of running an image reader (which probes
// every image format plugin, even when told the format).
//
// Layout, all numbers little-endian 32-bit:
//   "QRP1"  width  height  then height rows of width premultiplied ARGB32
//   pixels (0xAARRGGBB), no padding.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// The picture as premultiplied ARGB32 in the layout above; empty for a null
// image.
[[nodiscard]] QByteArray EncodeRawPicture(const QImage& image);

// The picture held by `data`, or a null image when the header is not ours or
// its size does not match the pixels that follow exactly.
[[nodiscard]] QImage DecodeRawPicture(QByteArrayView data);
