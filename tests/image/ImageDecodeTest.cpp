// Reading image files: one line per file kind, whole or cut short, with what
// the reader must answer; images above Qt's own allocation limit but below
// the ceiling; the ceiling itself and the messages naming a file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QtEndian>
#include <functional>
#include <vector>

#include "HeapFill.h"
#include "TestSupport.h"
#include "picture/ImageDecode.h"
#include "picture/JpegFile.h"

using namespace picture;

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

// A BMP of width x height (a negative height: stored top-down) whose pixels are
// the run-length data `rle`: BI_RLE8 for 8 bits a pixel, BI_RLE4 for 4; colours kPalette.
const QRgb kPalette[] = {qRgb(10, 20, 30), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
QByteArray RunLengthBmp(int width, int height, int bits, const QByteArray& rle) {
    QByteArray bmp;
    QDataStream out(&bmp, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 offset = 14 + 40 + 4 * 4;
    out.writeRawData("BM", 2);
    out << quint32(offset + rle.size()) << quint32(0) << offset;
    out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(bits) << quint32(bits == 8 ? 1 : 2)
        << quint32(rle.size()) << qint32(2835) << qint32(2835) << quint32(4) << quint32(0);
    for (const QRgb color : kPalette) out << quint8(qBlue(color)) << quint8(qGreen(color)) << quint8(qRed(color)) << quint8(0);
    out.writeRawData(rle.constData(), int(rle.size()));
    return bmp;
}

// The image whose rows (top first) are palette indexes given as digits.
QImage PaletteImage(const QStringList& rows) {
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, kPalette[rows[y][x].digitValue()]);
    return image;
}

// The BMP stored top-down: its rows in the other order, its height negative.
QByteArray TopDown(const QByteArray& bmp) {
    const qsizetype offset = qFromLittleEndian<quint32>(bmp.constData() + 10);
    const qint32 height = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const qsizetype rowBytes = (bmp.size() - offset) / height;
    QByteArray out = bmp.left(offset);
    for (qint32 row = height - 1; row >= 0; --row) out += bmp.mid(offset + row * rowBytes, rowBytes);
    qToLittleEndian<qint32>(-height, out.data() + 22);
    return out;
}

// An icon file of one entry whose directory gives width x height (below 256)
// and whose image is `image` (a PNG or a bitmap).
QByteArray Icon(int width, int height, const QByteArray& image) {
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(1);
    out << quint8(width) << quint8(height) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
        << quint32(image.size()) << quint32(6 + 16);
    out.writeRawData(image.constData(), int(image.size()));
    return ico;
}

// The rows of `image` as a bitmap of `bits` a pixel stores them: bottom-up,
// each padded to four bytes; indexes for up to 8 bits, else blue, green, red
// (and alpha).
QByteArray BitmapRows(const QImage& image, int bits) {
    QByteArray rows;
    const qsizetype rowBytes = (qsizetype(image.width()) * bits + 31) / 32 * 4;
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < image.width(); ++x) {
            if (bits <= 8) {
                const int shift = 8 - bits * (x % (8 / bits) + 1);
                row[x * bits / 8] = char(uchar(row[x * bits / 8]) | image.pixelIndex(x, y) << shift);
                continue;
            }
            const QRgb rgb = image.pixel(x, y);
            const char bgra[] = {char(qBlue(rgb)), char(qGreen(rgb)), char(qRed(rgb)), char(qAlpha(rgb))};
            row.replace(x * bits / 8, bits / 8, bgra, bits / 8);
        }
        rows += row;
    }
    return rows;
}

// An icon of `image` as a bitmap of `bits` a pixel whose header gives
// `colors` colours, its colour table the image's; the mask leaves out `maskedOut`.
QByteArray BitmapIcon(const QImage& image, int bits, quint32 colors, QPoint maskedOut = {-1, -1}) {
    QByteArray bitmap;
    QDataStream out(&bitmap, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(image.width()) << qint32(2 * image.height()) << quint16(1) << quint16(bits)
        << quint32(0) << quint32(0) << qint32(0) << qint32(0) << colors << quint32(0);
    for (const QRgb color : image.colorTable()) out << quint8(qBlue(color)) << quint8(qGreen(color)) << quint8(qRed(color)) << quint8(0);
    QImage mask(image.size(), QImage::Format_Mono);
    mask.setColorTable({0, 1});
    mask.fill(0);
    if (mask.valid(maskedOut)) mask.setPixel(maskedOut, 1);
    const QByteArray rows = BitmapRows(image, bits) + BitmapRows(mask, 1);
    out.writeRawData(rows.constData(), int(rows.size()));
    return Icon(image.width(), image.height(), bitmap);
}

// The image of one row whose pixels index `colors` colours of kPalette.
QImage IndexedRow(const QByteArray& indexes, int colors) {
    QImage image(int(indexes.size()), 1, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(kPalette, kPalette + colors));
    for (int x = 0; x < image.width(); ++x) image.scanLine(0)[x] = uchar(indexes[x]);  // past the table too
    return image;
}

const QList<quint32> kPaletteRgb = {0x0a141e, 0xff0000, 0x00ff00, 0x0000ff};

// The GIF with its logical screen set to width x height.
QByteArray GifScreen(QByteArray gif, quint16 width, quint16 height) {
    qToLittleEndian(width, gif.data() + 6);
    qToLittleEndian(height, gif.data() + 8);
    return gif;
}

// The GIF (of one frame, no local colour table) with the first frame's data
// stopping after half its sub-blocks, the frame and the file ended properly.
QByteArray GifFrameDataHalved(const QByteArray& gif) {
    qsizetype at = 13 + (uchar(gif[10]) & 0x80 ? 3 * (2 << (uchar(gif[10]) & 7)) : 0);
    while (gif[at] == '!') {  // extensions: introducer, label, sub-blocks
        for (at += 2; gif[at] != 0; at += 1 + uchar(gif[at])) {}
        ++at;
    }
    at += 10 + 1;  // the image descriptor, the code size
    std::vector<qsizetype> blocks;
    for (qsizetype block = at; gif[block] != 0; block += 1 + uchar(gif[block])) blocks.push_back(block);
    return gif.left(blocks[blocks.size() / 2]) + QByteArray("\x00;", 2);
}

// The picture a GIF's first frame makes on its screen of `size`: the global
// table's background colour (black without one, or past it) where the frame
// does not reach, the frame's pixels as far as the screen goes (black past
// their table); the transparent index, and then the background, with alpha 0.
QImage GifPicture(const testsupport::GifShape& shape, const QByteArray& indexes, QSize size) {
    const auto color = [](const QList<quint32>& table, int index) { return qRgb(0, 0, 0) | (index < table.size() ? table[index] : 0); };
    const QList<quint32>& table = shape.local.isEmpty() ? shape.global : shape.local;
    const bool transparency = shape.transparent >= 0;
    QImage picture(size, transparency ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    picture.fill(transparency ? color(shape.global, shape.background) & RGB_MASK : color(shape.global, shape.background));
    for (int y = 0; y < shape.height && shape.top + y < size.height(); ++y)
        for (int x = 0; x < shape.width && shape.left + x < size.width(); ++x) {
            const int index = uchar(indexes[y * shape.width + x]);
            const QRgb rgb = color(table, index);
            picture.setPixel(shape.left + x, shape.top + y, index == shape.transparent ? rgb & RGB_MASK : rgb);
        }
    return picture;
}

// Indexes 0 to 3 of a frame of width x height, each in several places.
QByteArray FrameIndexes(int width, int height) {
    QByteArray indexes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) indexes += char((x + 2 * y + x * y) % 4);
    return indexes;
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
    const QImage small = picture.copy(0, 0, 30, 20);
    const QByteArray xbm = Encode(picture.convertToFormat(QImage::Format_Mono), "xbm");
    const QByteArray ppm = Encode(picture, "ppm");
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
        {"GIF whose frame data stops early, frame and file ended", "a.gif", GifFrameDataHalved(gif),
         ImageReadResult::Unreadable, {64, 48}},
        {"JPEG whose scan stops early, end marker kept", "a.jpg", jpeg.left(jpeg.size() / 2) + "\xff\xd9",
         ImageReadResult::Unreadable, {300, 200}},
        {"JPEG whose scan ends before its data does (bytes left before the end marker)", "a.jpg",
         jpeg.chopped(2) + QByteArray(64, '\x55') + "\xff\xd9", ImageReadResult::Unreadable, {300, 200}},
        {"JPEG 640 x 480 whose scan stops after a third, end marker kept", "c.jpg",
         FileBytes(kFixtures + "image-jpeg-cut-end-marker-kept.jpg"), ImageReadResult::Unreadable, {640, 480}},
        {"XBM", "a.xbm", xbm, ImageReadResult::Ok, {300, 200}},
        {"XBM without a final line break", "a.xbm", xbm.trimmed(), ImageReadResult::Ok, {300, 200}},
        {"XBM cut short, closed again", "a.xbm", xbm.left(xbm.size() / 2) + " };\n", ImageReadResult::Unreadable, {300, 200}},
        {"XBM cut short (23 x 17)", "c.xbm", FileBytes(kFixtures + "image-xbm-cut.xbm"), ImageReadResult::Unreadable,
         {23, 17}},
        {"XBM cut inside its last value", "v.xbm", FileBytes(kFixtures + "image-xbm-cut-in-last-value.xbm"),
         ImageReadResult::Unreadable, {8, 2}},
        {"XBM without its closing brace", "a.xbm", xbm.left(xbm.lastIndexOf('}')), ImageReadResult::Unreadable,
         {300, 200}},
        {"PPM", "a.ppm", ppm, ImageReadResult::Ok, {300, 200}},
        {"PPM cut short", "a.ppm", ppm.left(ppm.size() - 1), ImageReadResult::Unreadable, {300, 200}},
        {"PGM", "a.pgm", Encode(picture, "pgm"), ImageReadResult::Ok, {300, 200}},
        {"PBM", "a.pbm", Encode(picture, "pbm"), ImageReadResult::Ok, {300, 200}},
        {"plain PBM", "p.pbm", "P1\n3 2\n0 1 0\n1 0 1\n", ImageReadResult::Ok, {3, 2}},
        {"plain PBM cut short", "p.pbm", "P1\n3 2\n0 1 0\n1 0\n", ImageReadResult::Unreadable, {3, 2}},
        {"plain PGM", "p.pgm", "P2\n# comment\n3 2\n255\n1 2 3\n4 5 6", ImageReadResult::Ok, {3, 2}},
        {"plain PGM cut short", "p.pgm", "P2\n3 2\n255\n1 2 3\n4 5\n", ImageReadResult::Unreadable, {3, 2}},
        {"plain PPM", "p.ppm", "P3\n2 1\n255\n1 2 3 4 5 6\n", ImageReadResult::Ok, {2, 1}},
        {"plain PPM cut short", "p.ppm", "P3\n2 1\n255\n1 2 3 4 5\n", ImageReadResult::Unreadable, {2, 1}},
        {"XPM", "a.xpm", Encode(small, "xpm"), ImageReadResult::Ok, {30, 20}},
        {"ICO", "a.ico", Encode(small, "ico"), ImageReadResult::Ok, {30, 20}},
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

// Run-length encoded BMPs (4 x 3; rows listed top first, the data starts at
// the bottom row): every pixel the data does not set is the background,
// index 0, as Windows draws them; data that stops before "end of bitmap"
// and before the last row is unreadable.
TEST(ImageDecode, RunLengthBmpsSetEveryPixelOrAreUnreadable) {
    const struct {
        const char* name;
        int bits, height;
        QByteArray rle;
        QStringList rows;  // none: unreadable
    } cases[] = {
        {"runs and ends of line", 8, 3, QByteArray::fromHex("04010000 0202020300 00 0400 0001"), {"0000", "2233", "1111"}},
        {"end of bitmap at once", 8, 3, QByteArray::fromHex("0001"), {"0000", "0000", "0000"}},
        {"a delta skips pixels", 8, 3, QByteArray::fromHex("0101 00020201 0103 0001"), {"0000", "0003", "1000"}},
        {"rows ended early", 8, 3, QByteArray::fromHex("0102 0000 0103 0001"), {"0000", "3000", "2000"}},
        {"odd absolute run, padded", 8, 3, QByteArray::fromHex("0003 01020300 0101 0001"), {"0000", "0000", "1231"}},
        {"RLE4 runs and absolute run", 4, 3, QByteArray::fromHex("0412 0000 0003 3120 0130 0000 0001"),
         {"0000", "3123", "1212"}},
        {"a run past its row stops at the row's end", 8, 3, QByteArray::fromHex("0601 0001"), {"0000", "0000", "1111"}},
        {"a delta past the last row", 8, 3, QByteArray::fromHex("01020002 0009 0103 0001"), {"0000", "0000", "2000"}},
        {"no end of bitmap after the last row", 8, 3, QByteArray::fromHex("0401 0000 0402 0000 0403"),
         {"3333", "2222", "1111"}},
        {"data stops before the last row", 8, 3, QByteArray::fromHex("0401 0000 0202"), {}},
        {"data stops inside an absolute run", 8, 3, QByteArray::fromHex("0004 0102"), {}},
        {"stored top-down", 8, -3, QByteArray::fromHex("0001"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageFileRead read = ReadImageFile(Write("rle.bmp", RunLengthBmp(4, c.height, c.bits, c.rle)));
        if (c.rows.isEmpty()) {
            EXPECT_EQ(int(read.Result), int(ImageReadResult::Unreadable));
            continue;
        }
        ASSERT_EQ(int(read.Result), int(ImageReadResult::Ok));
        EXPECT_EQ(read.Image.convertToFormat(QImage::Format_RGB32), PaletteImage(c.rows));
    }
    // Where the data sets every pixel, Qt's own reader agrees.
    const QByteArray whole = RunLengthBmp(4, 3, 8, QByteArray::fromHex("04010000 0202020300 00 0400 0001"));
    EXPECT_EQ(ReadImageFile(Write("rle.bmp", whole)).Image.convertToFormat(QImage::Format_RGB32),
              QImage::fromData(whole).convertToFormat(QImage::Format_RGB32));
}

// A 64 x 64 RLE8 BMP whose data is "end of bitmap" at once, read after other
// pictures have used and freed memory: the background everywhere, the same
// image every time.
TEST(ImageDecode, IdenticalRunLengthFilesReadTheSame) {
    const QString path = Write("eob.bmp", FileBytes(kFixtures + "image-rle8-end-of-bitmap-at-once.bmp"));
    (void)ReadImageFile(Write("a.png", Encode(Picture(), "png")));
    const ImageFileRead first = ReadImageFile(path);
    (void)ReadImageFile(Write("a.bmp", Encode(Picture().convertToFormat(QImage::Format_Indexed8), "bmp")));
    const ImageFileRead second = ReadImageFile(path);
    ASSERT_EQ(int(first.Result), int(ImageReadResult::Ok));
    ASSERT_EQ(int(second.Result), int(ImageReadResult::Ok));
    EXPECT_EQ(first.Image, second.Image);
    QImage background(64, 64, QImage::Format_RGB32);
    background.fill(first.Image.color(0));
    EXPECT_EQ(first.Image.convertToFormat(QImage::Format_RGB32), background);
}

// Pixels whose index is past the file's colour table are black, every time
// the file is read (Qt would take their colour from the memory after the table).
// One rule for every indexed format: a pixel whose index is past the file's
// colour table is black, on every read, and the file is not shown as decoded
// (a viewer drawing it would pick another colour).
TEST(ImageDecode, IndexesPastTheColourTableAreBlackInEveryFormat) {
    QImage indexed = Picture().convertToFormat(QImage::Format_Indexed8);
    QByteArray twoColours = Encode(indexed, "bmp");
    qToLittleEndian<quint32>(2, twoColours.data() + 46);  // the colour table's first 2 entries only
    const QByteArray row("\x01\xc8\x02\x03", 4);  // index 200 of 4 colours
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        QImage indexes;  // the pixels as the file gives them, its colour table the table the file holds
    } cases[] = {
        {"BMP of 8 bits a pixel, 2 colours", "a.bmp", twoColours, [&] {
             QImage image = indexed;
             image.setColorCount(2);
             return image;
         }()},
        {"run-length encoded BMP, 4 colours", "r.bmp", RunLengthBmp(4, 1, 8, QByteArray::fromHex("01020109 0001")),
         IndexedRow(QByteArray("\x02\x09\x00\x00", 4), 4)},
        {"PNG, 4 colours", "p.png", testsupport::palettePng(row, kPaletteRgb), IndexedRow(row, 4)},
        {"GIF, 4 colours", "g.gif", testsupport::paletteGif(row, kPaletteRgb), IndexedRow(row, 4)},
        {"icon of 4 bits a pixel, 3 colours", "i.ico", BitmapIcon(IndexedRow("\x01\x09\x02\x00", 3), 4, 3),
         IndexedRow("\x01\x09\x02\x00", 3)},
        {"PNG icon, 4 colours", "p.ico", Icon(4, 1, testsupport::palettePng(row, kPaletteRgb)), IndexedRow(row, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QString::fromUtf8(c.file), c.bytes);
        const ImageFileRead first = ReadImageFile(path);
        (void)ReadImageFile(Write("a.png", Encode(Picture(), "png")));
        const ImageFileRead second = ReadImageFile(path);
        ASSERT_EQ(int(first.Result), int(ImageReadResult::Ok));
        EXPECT_FALSE(first.ShownAsDecoded);
        EXPECT_EQ(first.Image, second.Image);
        const QImage colours = first.Image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < colours.height(); ++y)
            for (int x = 0; x < colours.width(); ++x) {
                const int index = c.indexes.pixelIndex(x, y);
                ASSERT_EQ(colours.pixel(x, y), index < c.indexes.colorCount() ? c.indexes.color(index) : qRgb(0, 0, 0))
                    << x << ',' << y;
            }
    }
}

// A file is shown as decoded unless its pixels index past its colour table
// or it holds more frames than the one decoded.
TEST(ImageDecode, FilesOfIndexesWithinTheirTableAndOfOneFrameAreShownAsDecoded) {
    const QByteArray row("\x01\x00\x02\x03", 4);
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        bool shown;
    } cases[] = {
        {"PNG", "a.png", Encode(Picture(), "png"), true},
        {"palette PNG", "p.png", testsupport::palettePng(row, kPaletteRgb), true},
        {"GIF", "g.gif", testsupport::paletteGif(row, kPaletteRgb), true},
        {"GIF of two frames", "g.gif", testsupport::paletteGif(row, kPaletteRgb, 2), false},
        {"BMP", "a.bmp", Encode(Picture().convertToFormat(QImage::Format_Indexed8), "bmp"), true},
        {"icon", "i.ico", BitmapIcon(IndexedRow(row, 4), 4, 4), true},
        {"JPEG", "a.jpg", Encode(Picture(), "jpeg"), true},
        {"grey JPEG", "a.jpg", Encode(Picture().convertToFormat(QImage::Format_Grayscale8), "jpeg"), true},
        {"grey PNG", "a.png", Encode(Picture().convertToFormat(QImage::Format_Grayscale8), "png"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageFileRead read = ReadImageFile(Write(QString::fromUtf8(c.file), c.bytes));
        ASSERT_EQ(int(read.Result), int(ImageReadResult::Ok));
        EXPECT_EQ(read.ShownAsDecoded, c.shown);
    }
}

// A GIF whose frame is its screen is decoded as Qt's reader decodes it, in the
// same format: 32-bit RGB, ARGB with a transparent index.
TEST(ImageDecode, GifsWhoseFrameIsTheScreenAreDecodedAsQtDecodesThem) {
    const QList<quint32> local = {0x112233, 0x445566, 0x778899, 0xaabbcc};
    QList<quint32> colours256;
    for (quint32 i = 0; i < 256; ++i) colours256 += 0x030201 * i;
    using Shape = testsupport::GifShape;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"compressed, 64 x 48", FileBytes(kFixtures + "plasma-64x48.gif")},
        {"global table", testsupport::shapedGif(Shape{.screenWidth = 9, .screenHeight = 11, .width = 9, .height = 11,
                                                      .global = kPaletteRgb},
                                                FrameIndexes(9, 11))},
        {"its own table only", testsupport::shapedGif(Shape{.screenWidth = 9, .screenHeight = 11, .width = 9, .height = 11,
                                                            .local = local},
                                                      FrameIndexes(9, 11))},
        {"both tables, 256 colours", testsupport::shapedGif(Shape{.screenWidth = 9, .screenHeight = 11, .width = 9,
                                                                  .height = 11, .global = kPaletteRgb, .local = colours256},
                                                            FrameIndexes(9, 11))},
        {"transparent index", testsupport::shapedGif(Shape{.screenWidth = 9, .screenHeight = 11, .width = 9, .height = 11,
                                                           .global = kPaletteRgb, .transparent = 2},
                                                     FrameIndexes(9, 11))},
        {"interlaced, 11 rows", testsupport::shapedGif(Shape{.screenWidth = 9, .screenHeight = 11, .width = 9,
                                                             .height = 11, .global = kPaletteRgb, .interlaced = true},
                                                       FrameIndexes(9, 11))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write("g.gif", c.bytes);
        const ImageFileRead read = ReadImageFile(path);
        ASSERT_EQ(int(read.Result), int(ImageReadResult::Ok));
        EXPECT_TRUE(read.ShownAsDecoded);
        const QImage qt(path);
        EXPECT_EQ(read.Image.format(), qt.format());
        EXPECT_EQ(read.Image, qt);
    }
}

// A GIF's first frame is placed on its logical screen, the same picture on
// every read whatever memory held before (new heap blocks filled with other
// bytes each time): what the frame does not cover is the global table's
// background colour (Qt took a colour from the frame's own table before it
// was read); a frame reaching past the screen is cut to it; an interlaced
// frame's rows are where the format puts them (Qt misplaces some of a frame
// of 3 rows). The file is shown as decoded only when its frame is the screen.
TEST(ImageDecode, GifFramesArePlacedOnTheirScreenAlikeOnEveryRead) {
    const QList<quint32> local = {0x112233, 0x445566, 0x778899, 0xaabbcc};
    using Shape = testsupport::GifShape;
    const struct {
        const char* name;
        Shape shape;
        QSize size;
        bool shown;
    } cases[] = {
        {"the screen", {.screenWidth = 8, .screenHeight = 6, .width = 8, .height = 6, .global = kPaletteRgb}, {8, 6}, true},
        {"smaller than the screen", {.screenWidth = 12, .screenHeight = 10, .width = 8, .height = 6, .global = kPaletteRgb,
         .background = 2}, {12, 10}, false},
        {"at an offset, its own colour table", {.screenWidth = 100, .screenHeight = 100, .left = 10, .top = 10,
         .width = 50, .height = 50, .global = kPaletteRgb, .local = local, .background = 1}, {100, 100}, false},
        {"at an offset, a transparent index", {.screenWidth = 12, .screenHeight = 10, .left = 3, .top = 2, .width = 8,
         .height = 6, .global = kPaletteRgb, .local = local, .background = 1, .transparent = 3}, {12, 10}, false},
        {"the screen, a transparent index", {.screenWidth = 8, .screenHeight = 6, .width = 8, .height = 6,
         .global = kPaletteRgb, .transparent = 1}, {8, 6}, true},
        {"larger than the screen", {.screenWidth = 6, .screenHeight = 4, .width = 8, .height = 6, .global = kPaletteRgb},
         {6, 4}, false},
        {"interlaced, past the screen's right and bottom edges", {.screenWidth = 12, .screenHeight = 10, .left = 7,
         .top = 5, .width = 8, .height = 9, .global = kPaletteRgb, .interlaced = true}, {12, 10}, false},
        {"interlaced, the screen", {.screenWidth = 8, .screenHeight = 9, .width = 8, .height = 9, .global = kPaletteRgb,
         .interlaced = true}, {8, 9}, true},
        {"interlaced, 3 rows", {.screenWidth = 8, .screenHeight = 3, .width = 8, .height = 3, .global = kPaletteRgb,
         .interlaced = true}, {8, 3}, true},
        {"empty", {.screenWidth = 12, .screenHeight = 10, .left = 3, .top = 2, .width = 0, .height = 6,
         .global = kPaletteRgb, .background = 3}, {12, 10}, false},
        {"beside the screen", {.screenWidth = 12, .screenHeight = 10, .left = 40, .top = 2, .width = 8, .height = 6,
         .global = kPaletteRgb, .background = 3}, {12, 10}, false},
        {"no colour table (black)", {.screenWidth = 8, .screenHeight = 6, .width = 8, .height = 6}, {8, 6}, false},
        {"its own colour table only", {.screenWidth = 12, .screenHeight = 10, .left = 3, .top = 2, .width = 8,
         .height = 6, .local = local, .background = 1}, {12, 10}, false},
        {"background index past the global table", {.screenWidth = 12, .screenHeight = 10, .left = 3, .top = 2,
         .width = 8, .height = 6, .global = kPaletteRgb, .background = 9}, {12, 10}, false},
        {"screen of 0 x 0: the frame's far edge", {.left = 3, .top = 2, .width = 8, .height = 6, .global = kPaletteRgb,
         .background = 2}, {11, 8}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray indexes = FrameIndexes(c.shape.width, c.shape.height);
        const QString path = Write("g.gif", testsupport::shapedGif(c.shape, indexes));
        EXPECT_EQ(ReadImageSize(path), c.size);
        const QImage picture = GifPicture(c.shape, indexes, c.size);
        for (const uchar fill : {0x5a, 0xa5}) {
            fuzz::FillNewHeapBlocks(fill);
            const ImageFileRead read = ReadImageFile(path);
            fuzz::FillNewHeapBlocks(0);
            ASSERT_EQ(int(read.Result), int(ImageReadResult::Ok));
            EXPECT_EQ(read.Size, c.size);
            EXPECT_EQ(read.ShownAsDecoded, c.shown);
            EXPECT_EQ(read.Image.format(), picture.format());
            EXPECT_EQ(read.Image, picture);
        }
    }
}

// The fuzzer's GIF of a 15000 x 14 screen and one frame of 0 x 1 pixels (with
// a colour table of its own), followed by zeros: the background everywhere,
// the same image on every read, whatever memory held before.
TEST(ImageDecode, AGifWhoseFrameCoversNothingIsItsBackground) {
    const QString path = Write("w.png", FileBytes(kFixtures + "image-gif-screen-wider-than-frame.gif"));
    QImage background(15000, 14, QImage::Format_RGB32);
    background.fill(qRgb(0, 0, 5));  // the global table's colour 0
    for (const uchar fill : {0x5a, 0xa5, 0x00}) {
        fuzz::FillNewHeapBlocks(fill);
        (void)ReadImageFile(Write("a.png", Encode(Picture(), "png")));
        const ImageFileRead read = ReadImageFile(path);
        fuzz::FillNewHeapBlocks(0);
        ASSERT_EQ(int(read.Result), int(ImageReadResult::Ok));
        EXPECT_FALSE(read.ShownAsDecoded);
        EXPECT_FALSE(read.ReadToEnd);
        EXPECT_EQ(read.Image, background);
    }
}

// Icons are decoded as Qt's reader decodes sound ones, mask and all, and
// alike on every read: a 4-bit icon whose header gives 0xFFFFFFFF colours
// (Qt made a 32-bit image of it, most of it memory nobody wrote) has the 16
// colours of its depth; a cursor whose header gives no depth is not read
// (its directory holds the hotspot where an icon's holds a depth).
TEST(ImageDecode, IconsAreDecodedAlikeOnEveryRead) {
    QImage picture = Picture().copy(0, 0, 37, 23);
    const QList<QRgb> sixteen = QList<QRgb>(kPalette, kPalette + 4) + QList<QRgb>(12, qRgb(9, 9, 9));
    const QImage colours16 = picture.convertToFormat(QImage::Format_Indexed8, sixteen);
    const QImage colours256 = picture.convertToFormat(QImage::Format_Indexed8);
    const QImage colours2 = picture.convertToFormat(QImage::Format_Indexed8, {qRgb(0, 0, 0), qRgb(200, 100, 50)});
    const struct {
        const char* name;
        QByteArray bytes;
    } sound[] = {
        {"1 bit", BitmapIcon(colours2, 1, 2, {3, 4})},
        {"4 bits", BitmapIcon(colours16, 4, 0, {3, 4})},
        {"8 bits", BitmapIcon(colours256, 8, quint32(colours256.colorCount()), {0, 0})},
        {"24 bits", BitmapIcon(picture, 24, 0, {36, 22})},
        {"32 bits", Encode(picture, "ico")},
    };
    for (const auto& c : sound) {
        SCOPED_TRACE(c.name);
        const QString path = Write("s.ico", c.bytes);
        const ImageFileRead read = ReadImageFile(path);
        ASSERT_EQ(int(read.Result), int(ImageReadResult::Ok));
        EXPECT_EQ(read.Image.convertToFormat(QImage::Format_ARGB32), QImage(path).convertToFormat(QImage::Format_ARGB32));
    }

    QByteArray cursor = FileBytes(kFixtures + "image-ico-4bit-colour-count-past-range.ico");
    qToLittleEndian<quint16>(2, cursor.data() + 2);        // a cursor
    qToLittleEndian<quint16>(4, cursor.data() + 6 + 6);    // hotspot y
    qToLittleEndian<quint16>(0, cursor.data() + 22 + 14);  // no depth in the header
    const QByteArray icon = FileBytes(kFixtures + "image-ico-4bit-colour-count-past-range.ico");
    const struct {
        const char* name;
        QByteArray bytes;
        ImageReadResult expected;
    } cases[] = {
        {"4 bits, 0xFFFFFFFF colours", icon, ImageReadResult::Ok},
        {"cursor without a depth, hotspot y 4", cursor, ImageReadResult::Unreadable},
        {"4 bits", BitmapIcon(colours16, 4, 0), ImageReadResult::Ok},
        {"cut inside its mask", BitmapIcon(colours16, 4, 0).chopped(2), ImageReadResult::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write("i.ico", c.bytes);
        const ImageFileRead first = ReadImageFile(path);
        (void)ReadImageFile(Write("a.png", Encode(Picture(), "png")));
        (void)ReadImageFile(Write("b.ico", Encode(picture, "ico")));
        const ImageFileRead second = ReadImageFile(path);
        EXPECT_EQ(int(first.Result), int(c.expected));
        EXPECT_EQ(int(second.Result), int(c.expected));
        EXPECT_EQ(first.Image, second.Image);
        EXPECT_EQ(first.Size, first.Image.isNull() ? first.Size : first.Image.size());
    }
}

// BMPs stored top-down (a negative height), as many screen-capture tools write them.
TEST(ImageDecode, TopDownBmpsAreRead) {
    const QImage picture = Picture();
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Indexed8}) {
        const QImage stored = picture.convertToFormat(format);
        const ImageFileRead read = ReadImageFile(Write("top.bmp", TopDown(Encode(stored, "bmp"))));
        ASSERT_EQ(int(read.Result), int(ImageReadResult::Ok)) << format;
        EXPECT_EQ(read.Image.convertToFormat(QImage::Format_RGB32), stored.convertToFormat(QImage::Format_RGB32));
    }
    const QString path = Write("top.bmp", FileBytes(kFixtures + "image-top-down.bmp"));
    EXPECT_EQ(int(ReadImageFile(path).Result), int(ImageReadResult::Ok));
    EXPECT_EQ(ReadImageSize(path), QSize(23, 17));
}

// The size checked against the ceiling, named in the message and given to
// the run's memory budget is the size the image decodes at: for a GIF its
// logical screen, for an icon its embedded PNG, for a BMP beyond Qt's own
// limit still its header's.
TEST(ImageDecode, TheSizeCheckedIsTheSizeDecoded) {
    const QByteArray gif = FileBytes(kFixtures + "image-gif-frame-1x1-screen-15000.gif");  // frame 1 x 1 at 0, 0
    const QByteArray smallPng = Encode(Picture().copy(0, 0, 30, 20), "png");
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        ImageReadResult expected;
        QSize size;
    } cases[] = {
        {"BMP header of 17000 x 17000", "b.bmp", FileBytes(kFixtures + "image-bmp-header-17000x17000.bmp"),
         ImageReadResult::TooLarge, {17000, 17000}},
        {"GIF frame 1 x 1, screen 20000 x 20000", "g.gif", GifScreen(gif, 20000, 20000), ImageReadResult::TooLarge,
         {20000, 20000}},
        {"GIF frame 1 x 1, screen 40 x 30", "g.gif", GifScreen(gif, 40, 30), ImageReadResult::Ok, {40, 30}},
        {"GIF frame 1 x 1, screen 0 x 0", "g.gif", GifScreen(gif, 0, 0), ImageReadResult::Ok, {1, 1}},
        {"GIF whose frame data goes on after its end code", "g.gif",
         GifScreen(gif, 40, 30).replace(QByteArray::fromHex("024c0100"), QByteArray::fromHex("084c01ffffffffffff00")),
         ImageReadResult::Ok, {40, 30}},
        {"icon entry 1 x 1 holding a PNG of 20000 x 20000", "i.ico", Icon(1, 1, testsupport::pngOfSizeOnly(20000, 20000)),
         ImageReadResult::TooLarge, {20000, 20000}},
        {"icon entry 1 x 1 holding a PNG of 30 x 20", "i.ico", Icon(1, 1, smallPng), ImageReadResult::Ok, {30, 20}},
        {"icon entry 0 x 0 (the bitmap's size)", "i.ico", Icon(0, 0, Encode(Picture().copy(0, 0, 30, 20), "ico").mid(22)),
         ImageReadResult::Ok, {30, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QString::fromUtf8(c.file), c.bytes);
        EXPECT_EQ(ReadImageSize(path), c.size);
        const ImageFileRead read = ReadImageFile(path);
        EXPECT_EQ(int(read.Result), int(c.expected));
        EXPECT_EQ(read.Size, c.size);
        if (c.expected == ImageReadResult::Ok) EXPECT_EQ(read.Image.size(), c.size);
        if (c.expected == ImageReadResult::TooLarge)
            EXPECT_TRUE(ImageReadMessage(QStringLiteral("画像"), path, read)
                            .contains(QStringLiteral("(%1×%2ピクセル、").arg(c.size.width()).arg(c.size.height())));
    }
    // Within the ceiling, not decoded here (876 MB): the sizes the run's budget sees.
    EXPECT_EQ(ReadImageSize(Write("g.gif", gif)), QSize(15000, 15000));
    EXPECT_EQ(ReadImageSize(Write("i.ico", Icon(1, 1, testsupport::pngOfSizeOnly(15000, 15000)))), QSize(15000, 15000));
}

// A full-page screenshot of 1920 x 18000 needs more than Qt's default limit
// of 128 MB at 32 bits a pixel: decoded in colour and in grey alike.
// JPEG data loss is found whatever the logging settings: with every warning
// switched off, a scan cut short is still unreadable and a whole file still
// reads as Qt's reader reads it.
TEST(ImageDecode, JpegDataLossIsFoundWithWarningsSwitchedOff) {
    const QByteArray jpeg = Encode(Picture(), "jpeg");
    const QString whole = Write("w.jpg", jpeg);
    const QString cut = Write("c.jpg", FileBytes(kFixtures + "image-jpeg-cut-end-marker-kept.jpg"));
    const QString halved = Write("h.jpg", jpeg.left(jpeg.size() / 2) + "\xff\xd9");
    const QString grey = Write("g.jpg", Encode(Picture().convertToFormat(QImage::Format_Grayscale8), "jpeg"));
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));  // the rules are read once, at start
    EXPECT_EQ(int(ReadImageFile(cut).Result), int(ImageReadResult::Unreadable));
    EXPECT_EQ(int(ReadImageFile(halved).Result), int(ImageReadResult::Unreadable));
    for (const QString& path : {whole, grey}) {
        SCOPED_TRACE(path.toStdString());
        const ImageFileRead read = ReadImageFile(path);
        ASSERT_EQ(int(read.Result), int(ImageReadResult::Ok));
        EXPECT_TRUE(read.ReadToEnd);
        EXPECT_EQ(read.Image.convertToFormat(QImage::Format_RGB32), QImage(path).convertToFormat(QImage::Format_RGB32));
    }
    qunsetenv("QT_LOGGING_RULES");
    QLoggingCategory::setFilterRules(QString());
}

// libjpeg's working memory beside the image is bounded: a progressive file
// keeps the coefficients of the whole picture (here 4:2:0, 38 x 26 blocks of
// luma and twice 19 x 13 of chroma, 128 bytes each), a baseline one a few
// rows. A file needing more than allowed is not decoded, and says how much
// it needs; allowed that much, it is decoded as Qt decodes it.
TEST(ImageDecode, JpegWorkingMemoryIsBoundedAndNamed) {
    constexpr qint64 kCoefficients = (38 * 26 + 2 * 19 * 13) * 128;
    const struct {
        const char* name;
        bool progressive;
        qint64 maxWorkBytes, needed;
    } cases[] = {
        {"progressive, allowed a byte less than its coefficients", true, kCoefficients - 1, kCoefficients},
        {"progressive, allowed its coefficients", true, kCoefficients, 0},
        {"baseline, allowed nothing", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(c.progressive);
        ASSERT_TRUE(writer.write(Picture()));
        buffer.seek(0);
        const JpegDecode decoded = DecodeJpeg(buffer, c.maxWorkBytes);
        EXPECT_EQ(decoded.MemoryNeeded, c.needed);
        if (c.needed > 0) {
            EXPECT_TRUE(decoded.Image.isNull());
            continue;
        }
        EXPECT_EQ(decoded.Image.convertToFormat(QImage::Format_RGB32),
                  QImage::fromData(buffer.data()).convertToFormat(QImage::Format_RGB32));
    }
}

// The bytes this process has read from files and pipes so far.
qint64 BytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    EXPECT_TRUE(io.open(QIODevice::ReadOnly));
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A picture's size and pixels are read from its headers and data only: a file
// far larger than its picture needs (a GiB of zeros after it, sparse) is read
// no further than its picture.
TEST(ImageDecode, FilesAreReadNoFurtherThanTheirPictures) {
    const QByteArray smallPng = Encode(Picture().copy(0, 0, 30, 20), "png");
    const struct {
        const char* file;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"a.gif", FileBytes(kFixtures + "plasma-64x48.gif"), {64, 48}},
        {"g.gif", GifScreen(FileBytes(kFixtures + "image-gif-frame-1x1-screen-15000.gif"), 37, 23), {37, 23}},
        {"i.ico", Icon(1, 1, smallPng), {30, 20}},
        {"b.ico", Encode(Picture().copy(0, 0, 30, 20), "ico"), {30, 20}},
        {"r.bmp", RunLengthBmp(4, 1, 8, QByteArray::fromHex("01020109 0001")), {4, 1}},
        {"f.bmp", RunLengthBmp(4, 2, 8, QByteArray::fromHex("0402 0000 0403")), {4, 2}},  // no "end of bitmap"
    };
    constexpr qint64 kPadding = qint64(1) << 30;
    constexpr qint64 kMostRead = qint64(4) << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Write(QString::fromUtf8(c.file), c.bytes);
        ASSERT_EQ(int(ReadImageFile(path).Result), int(ImageReadResult::Ok));  // plug-ins loaded
        ASSERT_TRUE(QFile::resize(path, c.bytes.size() + kPadding));
        const qint64 before = BytesRead();
        EXPECT_EQ(ReadImageSize(path), c.size);
        const ImageFileRead read = ReadImageFile(path);
        EXPECT_LT(BytesRead() - before, kMostRead);
        EXPECT_EQ(int(read.Result), int(ImageReadResult::Ok));
        EXPECT_EQ(read.Image.size(), c.size);
        EXPECT_FALSE(read.ReadToEnd);
        QFile::remove(path);
    }
}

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
    // Within the pixel ceiling, over the working memory allowed: that is what it names (and
    // a path's own "%4" stays as it is).
    read.Size = QSize(12000, 12000);
    read.MemoryNeeded = 1'296'000'001;
    EXPECT_EQ(ImageReadMessage(QStringLiteral("画像"), QStringLiteral("/s/%4.jpg"), read),
              QStringLiteral("画像(/s/%4.jpg)は大きすぎて読み込めません(12000×12000ピクセル、展開に必要な作業メモリ1297メガバイト、"
                             "上限") +
                  QString::number(ImagePixelCeiling() * 4 / 1'000'000) + QStringLiteral("メガバイト)"));
}
