// The raw picture form: what the build writes is what start-up reads, and a
// blob that is not exactly one well-formed picture reads as none.

#include "rawpicture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds the 12-byte header: the four magic bytes, then width and height each as four bytes,
// lowest first, so a width of 2 becomes 02 00 00 00.
QByteArray Header(std::uint32_t width, std::uint32_t height) {
    QByteArray header("QRP1");
    for (const std::uint32_t value : {width, height}) {
        for (int shift = 0; shift < 32; shift += 8) {
            header.append(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    return header;
}

TEST(RawPicture, KeepsEveryPixelWithItsAlpha) {
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(Qt::white);
    source.setPixelColor(0, 0, QColor(200, 100, 50, 128)); // half transparent
    source.setPixelColor(2, 1, QColor(0, 0, 255));
    source.setPixelColor(1, 1, QColor(0, 0, 0, 0));

    // Decoding gives premultiplied pixels, so the expected image is the source converted to that
    // same format rather than the source itself.
    const QImage decoded = DecodeRawPicture(EncodeRawPicture(source));
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(decoded, source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(RawPicture, StoresLittleEndianPremultipliedWordsAfterTheHeader) {
    QImage source(1, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(0x10, 0x20, 0x30, 0x80));
    const QByteArray raw = EncodeRawPicture(source);
    // 12 header bytes plus one 4-byte pixel word.
    ASSERT_EQ(raw.size(), 16);
    EXPECT_EQ(raw.left(12), Header(1, 1));
    // The stored word is the pixel premultiplied by its alpha, written lowest byte first: byte i
    // is compared with bits 8*i to 8*i+7 of that word.
    const quint32 premultiplied = qPremultiply(qRgba(0x10, 0x20, 0x30, 0x80));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(raw[12 + i]), (premultiplied >> (8 * i)) & 0xFF)
            << "byte " << i;
    }
}

TEST(RawPicture, NullImageEncodesAsNothing) {
    EXPECT_TRUE(EncodeRawPicture(QImage()).isEmpty());
}

struct Malformed {
    std::string name;
    QByteArray data;
};

class RawPictureRefuses : public testing::TestWithParam<Malformed> {};

TEST_P(RawPictureRefuses, AsNoPicture) {
    EXPECT_TRUE(DecodeRawPicture(GetParam().data).isNull());
}

std::vector<Malformed> MalformedCases() {
    // A well-formed 2x2 picture, 12 + 2*2*4 = 28 bytes; the short and padded cases are cut from
    // it, so only their length differs.
    const QByteArray twoByTwo = Header(2, 2) + QByteArray(16, '\x7f');
    QByteArray otherMagic = twoByTwo;
    // Changes only the last magic byte.
    otherMagic[3] = '2';
    // SideBeyondQImage carries exactly 32768 * 1 * 4 pixel bytes, so its length fits and only the
    // side itself can make it refused.
    return {
        {"Empty", QByteArray()},
        {"HeaderCutShort", Header(2, 2).left(11)},
        {"OtherMagic", otherMagic},
        {"PngSignature", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(16, '\0')},
        {"NoPixels", Header(2, 2)},
        {"OneByteShort", twoByTwo.left(twoByTwo.size() - 1)},
        {"OneByteTooMany", twoByTwo + '\0'},
        {"ZeroWidth", Header(0, 2)},
        {"ZeroHeight", Header(2, 0)},
        // 0x40000000 * 4 wraps to 0 in 32 bits: the size must not be worked
        // out in the header's own width.
        {"SizeThatWrapsIn32Bits", Header(0x40000000, 1)},
        {"LargestSides", Header(0xFFFFFFFF, 0xFFFFFFFF) + QByteArray(4, '\0')},
        {"SideBeyondQImage", Header(32768, 1) + QByteArray(32768 * 4, '\0')},
    };
}

// The empty first argument leaves the generated names without a prefix; the lambda names each case
// after its row.
INSTANTIATE_TEST_SUITE_P(, RawPictureRefuses, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<Malformed>& row) {
                             return row.param.name;
                         });

} // namespace
