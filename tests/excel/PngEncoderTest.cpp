// Bitmaps embedded as PNG are encoded by the server itself: what a PNG reader reads back
// is the very image, whatever its format and size.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <cstring>

#include "core/PngEncoder.h"

namespace {

QImage decoded(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// Pixels that differ from their neighbours in every channel, so that a wrong filter shows.
QImage pattern(int w, int h, QImage::Format format) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 37 + y * 11) & 0xFF, (x * x + 3 * y) & 0xFF, (255 - x * 5 + y * y) & 0xFF,
                                       format == QImage::Format_ARGB32 ? (x * 13 + y) & 0xFF : 255));
    return image.convertToFormat(format);
}

}  // namespace

TEST(ExcelPngEncoder, APngReaderReadsBackTheSameImage) {
    const struct {
        int w, h;
        QImage::Format format;
    } cases[] = {
        {1, 1, QImage::Format_RGB32},      {3, 2, QImage::Format_RGB888},   {257, 31, QImage::Format_RGB32},
        {64, 48, QImage::Format_ARGB32},   {17, 9, QImage::Format_RGB16},   {33, 5, QImage::Format_Grayscale8},
        {40, 40, QImage::Format_Indexed8}, {1920, 4, QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << int(c.format));
        const QImage image = pattern(c.w, c.h, c.format);
        const QByteArray png = excel::encodePng(image);
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage back = decoded(png);
        ASSERT_EQ(back.size(), image.size());
        EXPECT_EQ(back.hasAlphaChannel(), image.hasAlphaChannel());
        const QImage::Format common = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        const QImage want = image.convertToFormat(common), got = back.convertToFormat(common);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_EQ(got.pixel(x, y), want.pixel(x, y)) << x << "," << y;
    }
}

namespace {

QByteArray bmpFile(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return buffer.data();
}

// The same file with its rows stored top row first (a negative height).
QByteArray topDown(const QByteArray& bottomUp, int width, int height) {
    QByteArray out = bottomUp;
    const qsizetype offset = 54, stride = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + offset + y * stride, bottomUp.constData() + offset + (height - 1 - y) * stride,
                    std::size_t(stride));
    const qint32 negative = -height;
    std::memcpy(out.data() + 22, &negative, 4);
    return out;
}

}  // namespace

// A 24-bit BMP is made PNG straight from its rows: the same PNG as of the image Qt decodes
// from it, its rows found from its headers. Any other file is left to the general decoder.
TEST(ExcelPngEncoder, A24BitBmpGivesThePngOfTheImageItDecodesTo) {
    for (const QSize size : {QSize(1, 1), QSize(3, 2), QSize(5, 7), QSize(130, 17)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QByteArray bottomUp = bmpFile(pattern(size.width(), size.height(), QImage::Format_RGB32));
        for (const QByteArray& file : {bottomUp, topDown(bottomUp, size.width(), size.height())}) {
            // Found from the headers alone, in a file followed by more than its rows.
            const auto rows = excel::bmp24Rows(file.first(excel::kBmpHeadBytes), file.size() + 1000);
            ASSERT_TRUE(rows.has_value());
            EXPECT_EQ(rows->end(), file.size());
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(file, "BMP"));
            EXPECT_EQ(excel::encodePng(file, *rows), excel::encodePng(decoded));
        }
        EXPECT_FALSE(excel::bmp24Rows(bottomUp, bottomUp.size() - 1));  // a row cut short
    }
    const QByteArray file = bmpFile(pattern(4, 4, QImage::Format_RGB32));
    QByteArray rle = file;
    rle[30] = 1;  // a compressed BMP
    EXPECT_FALSE(excel::bmp24Rows(rle, rle.size()));
    QByteArray deeper = file;
    deeper[28] = 32;  // 32 bits a pixel
    EXPECT_FALSE(excel::bmp24Rows(deeper, deeper.size()));
    const QByteArray indexed = bmpFile(pattern(4, 4, QImage::Format_Indexed8));
    EXPECT_FALSE(excel::bmp24Rows(indexed, indexed.size()));
    EXPECT_FALSE(excel::bmp24Rows("BM not a bitmap at all, but long enough to hold the headers.....", 64));
}
