/*
 * Decodes the first icon of an ICO or CUR file, at the size the caller gives. The directory's
 * first entry gives where the icon starts. A PNG there goes to Qt's PNG reader, with the file's
 * palette indexes restored and indexes past the palette made black. Otherwise it is read as a
 * bitmap with a 40-byte header: 24- or 32-bit pixels without the mask, or 1-, 4- or 8-bit indexes,
 * a colour table and the mask that becomes alpha. Any short read gives no image.
 */
#include "picture/IconFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>

#include "picture/IndexedPixels.h"
#include "picture/PngPalette.h"

namespace picture {

namespace {

// The directory entry follows the file's 6-byte header.
constexpr qint64 kEntryAt = 6, kEntryBytes = 16, kInfoBytes = 40;

quint16 U16(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); }
quint32 U32(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.data() + at); }

// Rows of `bytes` each, stored bottom-up and padded to four bytes, given to `put` top row first.
template <typename Put>
bool ReadRows(QIODevice& file, int height, qsizetype bytes, Put put) {
    // The first row stored is the bottom one, so y counts down. A row the file does not fully hold
    // fails the whole read.
    QByteArray row(bytes, Qt::Uninitialized);
    for (int y = height - 1; y >= 0; --y) {
        if (file.read(row.data(), bytes) != bytes) return false;
        put(y, reinterpret_cast<const uchar*>(row.constData()));
    }
    return true;
}

// Bits rounded up to 32: width 5 at 4 bits takes 4 bytes, at 24 bits 16.
qsizetype RowBytes(int width, int bits) { return (qsizetype(width) * bits + 31) / 32 * 4; }

// The colour table after the info header, `colors` entries of blue, green, red, reserved.
bool ReadColorTable(QIODevice& file, int colors, QImage& image) {
    const QByteArray table = file.read(4 * colors);
    if (table.size() != 4 * colors) return false;
    image.setColorCount(colors);
    for (int i = 0; i < colors; ++i)
        image.setColor(i, qRgb(uchar(table[4 * i + 2]), uchar(table[4 * i + 1]), uchar(table[4 * i])));
    return true;
}

// A bitmap's pixels of 1, 4 or 8 bits as indexes.
bool ReadIndexedPixels(QIODevice& file, int bits, QImage& image) {
    // The leftmost pixel sits in the high bits: at 4 bits, x 0 is shifted by 4, x 1 by 0.
    const int width = image.width(), perByte = 8 / bits, mask = (1 << bits) - 1;
    return ReadRows(file, image.height(), RowBytes(width, bits), [&](int y, const uchar* row) {
        uchar* out = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = uchar(row[x / perByte] >> (8 - bits * (x % perByte + 1)) & mask);
    });
}

// A bitmap's pixels of 24 (blue, green, red) or 32 bits (and alpha).
bool ReadColorPixels(QIODevice& file, int bits, QImage& image) {
    // Each pixel takes 3 or 4 bytes.
    const int width = image.width(), step = bits / 8;
    return ReadRows(file, image.height(), RowBytes(width, bits), [&](int y, const uchar* row) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, row += step)
            out[x] = step == 4 ? qRgba(row[2], row[1], row[0], row[3]) : qRgb(row[2], row[1], row[0]);
    });
}

IconImage DecodePngIcon(QIODevice& file, qint64 at, quint32 bytes) {
    if (!file.seek(at)) return {};
    // The entry's byte count, cut at the file's end.
    QByteArray png = file.read(std::min<qint64>(bytes, file.size() - at));
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    IconImage icon;
    QImageReader(&buffer, "png").read(&icon.Image);
    // The buffer holds the same bytes Qt's reader decoded, so the indexes are read again from
    // them.
    RestorePngIndexesPastPalette(buffer, icon.Image);
    icon.IndexPastTable = BlackenIndexesPastColorTable(icon.Image);
    return icon;
}

}  // namespace

IconImage DecodeIcon(QIODevice& file, QSize size) {
    if (!file.seek(0)) return {};
    const QByteArray head = file.read(kEntryAt + kEntryBytes);
    if (head.size() != kEntryAt + kEntryBytes) return {};
    // Type 2 in the file header marks a cursor.
    const bool cursor = U16(head, 2) == 2;
    const quint32 bytes = U32(head, kEntryAt + 8), at = U32(head, kEntryAt + 12);
    if (!file.seek(at)) return {};
    const QByteArray info = file.read(kInfoBytes);
    if (info.startsWith("\x89PNG\r\n\x1a\n")) return DecodePngIcon(file, at, bytes);
    if (info.size() != kInfoBytes) return {};

    // An icon's entry gives the depth when its header does not; a cursor's
    // entry holds its hotspot there.
    const int bits = U16(info, 14) ? U16(info, 14) : cursor ? 0 : U16(head, kEntryAt + 6);
    // A cursor without a depth in its header gets 0 and is refused below.
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!indexed && bits != 24 && bits != 32) return {};
    IconImage icon;
    const QImage::Format format = indexed ? QImage::Format_Indexed8 : bits == 24 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    icon.Image = QImage(size, format);
    if (icon.Image.isNull()) return {};
    // A 24-bit icon is stored as opaque RGB32; a 32-bit one keeps its fourth byte as alpha before
    // the conversion to premultiplied.
    if (!indexed) {  // its own alpha, or none; the mask is not read
        if (!ReadColorPixels(file, bits, icon.Image)) return {};
        icon.Image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return icon;
    }
    // The header's colour count is used only when it is smaller than the table its depth allows:
    // at 4 bits, 0 or 20 gives 16, 5 gives 5.
    const quint32 headerColors = U32(info, 32), tableColors = 1u << bits;
    const int colors = int(headerColors && headerColors < tableColors ? headerColors : tableColors);
    // The colour table is read from right after the 40 header bytes, and the pixels follow it.
    if (!ReadColorTable(file, colors, icon.Image) || !ReadIndexedPixels(file, bits, icon.Image)) return {};
    icon.IndexPastTable = BlackenIndexesPastColorTable(icon.Image);
    // The mask: 1 leaves the pixel out.
    QImage mask(size, QImage::Format_Mono);
    // Mask bit 0 is white and bit 1 black, so as the alpha channel a 1 gives a fully transparent
    // pixel.
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const qsizetype maskBytes = RowBytes(size.width(), 1);
    // Mask rows are padded to four bytes and copied whole, which fits Format_Mono's scan lines of
    // the same width.
    if (!ReadRows(file, size.height(), maskBytes,
                  [&](int y, const uchar* row) { std::copy(row, row + maskBytes, mask.scanLine(y)); }))
        return {};
    icon.Image.setAlphaChannel(mask);
    return icon;
}

}  // namespace picture
