// Bitmaps embedded as PNG are encoded by the server itself: what a PNG reader reads back
// is the very image, whatever its format and size.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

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
