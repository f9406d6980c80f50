// Reading image files: one line per file kind, whole or cut short, with what
// the reader must answer; images above Qt's own allocation limit but below
// the ceiling; the ceiling itself and the messages naming a file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <functional>

#include "TestSupport.h"
#include "engine/image/ImageDecode.h"

using namespace VelmoraIMAGE;

namespace {

const QString kFixtures = QStringLiteral(MOBRIX_SOURCE_DIR "/tests/image/fixtures/");

QByteArray Encode(const QImage& image, const char* format) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return buffer.data();
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A 300 x 200 picture with something in every row.
QImage Picture() {
    QImage image(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    return image;
}

// The PNG with each chunk passed through `edit`, lengths and checksums made right again.
QByteArray EditPngChunks(const QByteArray& png, const std::function<QByteArray(const QByteArray&, QByteArray)>& edit) {
    QByteArray out = png.left(8);
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = quint32(uchar(png[at])) << 24 | quint32(uchar(png[at + 1])) << 16 |
                               quint32(uchar(png[at + 2])) << 8 | uchar(png[at + 3]);
        const QByteArray type = png.mid(at + 4, 4);
        out += testsupport::pngChunk(type, edit(type, png.mid(at + 8, length)));
        at += 12 + length;
    }
    return out;
}

QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = QString::fromStdString((testsupport::workDir() / "decode").string()) + u'/' + name;
    testsupport::writeFile(path.toStdString(), bytes.toStdString());
    return path;
}

}  // namespace

TEST(ImageDecode, WholeFilesReadAndFilesCutShortDoNot) {
    const QImage picture = Picture();
    const QByteArray bmp = Encode(picture, "bmp");  // 54 bytes of headers, rows of 900 bytes
    const QByteArray png = Encode(picture, "png");
    const QByteArray jpeg = Encode(picture, "jpeg");
    const QByteArray gif = FileBytes(kFixtures + "plasma-64x48.gif");
    const auto halfIdat = [](const QByteArray& type, QByteArray data) {
        return type == "IDAT" ? data.left(data.size() / 2) : data;
    };
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        ImageReadResult expected;
        QSize size;
    } cases[] = {
        {"BMP", "a.bmp", bmp, ImageReadResult::Ok, {300, 200}},
        {"BMP cut inside a row", "a.bmp", bmp.left(54 + 900 * 120 + 400), ImageReadResult::Unreadable, {300, 200}},
        {"BMP cut after a row", "a.bmp", bmp.left(54 + 900 * 120), ImageReadResult::Unreadable, {300, 200}},
        {"BMP of 4 rows out of 256 (palette)", "r.bmp", FileBytes(kFixtures + "image-truncated-pixel-data.bmp"),
         ImageReadResult::Unreadable, {64, 256}},
        {"PNG", "a.png", png, ImageReadResult::Ok, {300, 200}},
        {"PNG cut inside its data", "a.png", png.left(png.size() * 2 / 3), ImageReadResult::Unreadable, {300, 200}},
        {"PNG whose data chunk holds half the data", "a.png", EditPngChunks(png, halfIdat), ImageReadResult::Unreadable,
         {300, 200}},
        {"JPEG", "a.jpg", jpeg, ImageReadResult::Ok, {300, 200}},
        {"JPEG cut short", "a.jpg", jpeg.left(jpeg.size() * 2 / 3), ImageReadResult::Unreadable, {300, 200}},
        {"GIF", "a.gif", gif, ImageReadResult::Ok, {64, 48}},
        {"GIF cut short", "a.gif", gif.left(gif.size() * 2 / 3), ImageReadResult::Unreadable, {64, 48}},
        {"text named .png", "t.png", "not an image\n", ImageReadResult::NotAnImage, {}},
        {"empty file", "e.bmp", "", ImageReadResult::NotAnImage, {}},
        {"header of 20000 x 20000", "big.png", testsupport::pngOfSizeOnly(20000, 20000), ImageReadResult::TooLarge, {20000, 20000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageFileRead read = ReadImageFile(Write(QString::fromUtf8(c.file), c.bytes));
        EXPECT_EQ(int(read.Result), int(c.expected));
        EXPECT_EQ(read.Size, c.size);
        EXPECT_EQ(read.Image.isNull(), c.expected != ImageReadResult::Ok);
        if (c.expected == ImageReadResult::Ok) EXPECT_EQ(read.Image.size(), c.size);
    }
    // Every pixel of a whole file, none made up.
    EXPECT_EQ(ReadImageFile(Write("a.bmp", bmp)).Image.convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(int(ReadImageFile(QStringLiteral("/nonexistent/a.png")).Result), int(ImageReadResult::Unreadable));
}

// A full-page screenshot of 1920 x 18000 needs more than Qt's default limit
// of 128 MB at 32 bits a pixel: decoded in colour and in grey alike.
TEST(ImageDecode, ImagesAboveQtsDefaultLimitAreRead) {
    ASSERT_GT(ImagePixelCeiling(), 1920 * 18000);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        QImage tall(1920, 18000, format);
        tall.fill(Qt::white);
        tall.setPixelColor(1919, 17999, Qt::black);
        const ImageFileRead read = ReadImageFile(Write("tall.png", Encode(tall, "png")));
        ASSERT_EQ(int(read.Result), int(ImageReadResult::Ok)) << format;
        EXPECT_EQ(read.Image.size(), QSize(1920, 18000));
        EXPECT_EQ(read.Image.pixelColor(1919, 17999), QColor(Qt::black));
    }
}

TEST(ImageDecode, CeilingIsAFixedMaximumOrAnEighthOfTheMemoryAtFourBytesAPixel) {
    constexpr qint64 GiB = qint64(1) << 30;
    const struct {
        qint64 memory, pixels;
    } cases[] = {
        {0, 250'000'000},  // unknown memory: the fixed maximum
        {64 * GiB, 250'000'000},
        {8 * GiB, 250'000'000},
        {4 * GiB, 134'217'728},
        {1 * GiB, 33'554'432},
    };
    for (const auto& c : cases) EXPECT_EQ(ImagePixelCeiling(c.memory), c.pixels) << c.memory;
}

TEST(ImageDecode, MessagesNameTheFileAndForATooLargeImageItsSize) {
    ImageFileRead read;
    read.Result = ImageReadResult::Unreadable;
    EXPECT_EQ(ImageReadMessage(QStringLiteral("比較先画像"), QStringLiteral("/c/a.png"), read),
              QStringLiteral("比較先画像(/c/a.png)を読み込めません"));
    read.Result = ImageReadResult::TooLarge;
    read.Size = QSize(20000, 15000);
    EXPECT_EQ(ImageReadMessage(QStringLiteral("比較元画像"), QStringLiteral("/s/a.png"), read),
              QStringLiteral("比較元画像(/s/a.png)は大きすぎて読み込めません(20000×15000ピクセル、上限%1メガピクセル)")
                  .arg(ImagePixelCeiling() / 1'000'000));
}
