/*
 * Builds PNG files either from a QImage or straight from the pixel rows of an uncompressed 24-bit
 * BMP file. Both paths hand encodeRows a callback that yields one row of RGB or RGBA bytes at a
 * time. encodeRows Sub-filters every row into one buffer, compresses that buffer with a single
 * libdeflate call at level 1, and wraps the result in IHDR, IDAT and IEND chunks. For the BMP
 * path, bmp24Rows first checks the headers and the file size, and encodePng(file, rows) then reads
 * rows in place, reordering bottom-up rows and BGR bytes. Any failure gives an empty QByteArray or
 * nullopt rather than throwing.
 */
#include "core/PngEncoder.h"

#include <libdeflate.h>

#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace excel {

namespace {

// PNG stores chunk lengths, CRCs and header fields most significant byte first.
void putBigEndian(QByteArray& out, std::uint32_t v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

// A chunk: length, type, data, CRC-32 of type and data.
void appendChunk(QByteArray& out, const char type[4], const unsigned char* data, std::size_t size) {
    putBigEndian(out, std::uint32_t(size));
    // The CRC covers the type and the data but not the length, so `at` marks where the type starts
    // and the CRC runs over size + 4 bytes from there.
    const qsizetype at = out.size();
    out.append(type, 4);
    out.append(reinterpret_cast<const char*>(data), qsizetype(size));
    putBigEndian(out, std::uint32_t(libdeflate_crc32(0, out.constData() + at, size + 4)));
}

// Lets the compressor be freed on every early return below.
struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

namespace {

// The PNG of width x height pixels whose row y fillRow writes as RGB (RGBA with alpha) bytes.
template <class FillRow>
QByteArray encodeRows(std::size_t width, std::size_t height, bool alpha, FillRow fillRow) {
    // stride is the unfiltered row in bytes; e.g. width 100 without alpha gives 300, and each
    // filtered row then takes 301.
    const std::size_t bpp = alpha ? 4 : 3, stride = width * bpp;
    // Filtered rows: a filter-type byte (1, Sub) and each byte less the byte of the pixel before.
    const std::size_t rowsSize = height * (stride + 1);
    // nothrow: a failed allocation ends in an empty result, not an exception.
    std::unique_ptr<unsigned char[]> rows(new (std::nothrow) unsigned char[rowsSize]);
    std::unique_ptr<unsigned char[]> line(new (std::nothrow) unsigned char[stride]);
    if (!rows || !line) return {};
    for (std::size_t y = 0; y < height; ++y) {
        // fillRow may fill `line` or return a pointer of its own, such as an image scanline; the
        // pointer is only read before the next call.
        const unsigned char* in = fillRow(y, line.get());
        unsigned char* out = &rows[y * (stride + 1)];
        *out++ = 1;
        // The first pixel has no left neighbour, so it is copied as it is; min keeps width 0
        // (stride 0) from copying anything.
        std::memcpy(out, in, std::min(bpp, stride));
        // The subtraction wraps modulo 256; e.g. red 200 then red 10 stores 66.
        for (std::size_t x = bpp; x < stride; ++x) out[x] = static_cast<unsigned char>(in[x] - in[x - bpp]);
    }
    // Frees the row buffer before compressing, to lower the peak memory.
    line.reset();

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return {};
    // The worst-case output size, so one compression call always has room.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rowsSize);
    std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[bound]);
    if (!packed) return {};
    const std::size_t packedSize = libdeflate_zlib_compress(compressor.get(), rows.get(), rowsSize, packed.get(), bound);
    rows.reset();
    // 0 means the output did not fit.
    if (packedSize == 0) return {};

    unsigned char header[13];
    const std::uint32_t dims[2] = {std::uint32_t(width), std::uint32_t(height)};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) header[i * 4 + b] = static_cast<unsigned char>(dims[i] >> (24 - 8 * b));
    header[8] = 8;                 // bits per channel
    header[9] = alpha ? 6 : 2;     // RGBA or RGB
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace

    QByteArray png;
    // 64 covers the 8-byte signature and the 12 bytes of framing of each of the three chunks plus
    // the 13-byte header (57 bytes).
    png.reserve(qsizetype(packedSize + 64));
    png.append("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header, sizeof header);
    appendChunk(png, "IDAT", packed.get(), packedSize);
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

// BMP header fields are little-endian; callers only read inside the kBmpHeadBytes they have
// checked for.
std::uint32_t le32(QByteArrayView b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(QByteArrayView b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint16_t(p[0] | p[1] << 8);
}

}  // namespace

QByteArray encodePng(QImage image) {
    const bool alpha = image.hasAlphaChannel();
    // 32-bit pixels are read as they are; other formats are converted first.
    const bool direct = image.format() == (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!direct) image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // Conversion yields a null image when it fails.
    if (image.isNull()) return {};
    const std::size_t width = std::size_t(image.width());
    QByteArray png = encodeRows(width, std::size_t(image.height()), alpha, [&](std::size_t y, unsigned char* line) -> const unsigned char* {
        const unsigned char* in = image.constScanLine(int(y));
        // Converted scanlines may be padded at the end, but encodeRows only reads stride bytes of
        // them.
        if (!direct) return in;
        const auto* px = reinterpret_cast<const QRgb*>(in);  // 0xAARRGGBB words
        for (std::size_t x = 0; x < width; ++x, line += alpha ? 4 : 3) {
            line[0] = static_cast<unsigned char>(qRed(px[x]));
            line[1] = static_cast<unsigned char>(qGreen(px[x]));
            line[2] = static_cast<unsigned char>(qBlue(px[x]));
            if (alpha) line[3] = static_cast<unsigned char>(qAlpha(px[x]));
        }
        // `line` was advanced once per pixel; this rewinds it to the row's start.
        return line - width * (alpha ? 4 : 3);
    });
    return png;
}

// BMP rows are padded to a multiple of 4 bytes; e.g. width 5 gives 15 bytes, stored as 16.
qint64 Bmp24Rows::end() const { return offset + ((qint64(width) * 3 + 3) & ~qint64(3)) * height; }

std::optional<Bmp24Rows> bmp24Rows(QByteArrayView head, qint64 fileSize) {
    // File header, then at least BITMAPINFOHEADER.
    if (head.size() < kBmpHeadBytes || !head.startsWith("BM")) return std::nullopt;
    // BMP fields: pixel-data offset at 10 and info-header size at 14; width at 18 and signed
    // height at 22, where a negative height means top-down rows.
    const std::uint32_t offset = le32(head, 10), infoSize = le32(head, 14);
    const auto width = std::int32_t(le32(head, 18)), height = std::int32_t(le32(head, 22));
    // One plane, 24 bits per pixel and compression 0 (uncompressed) are the only case accepted.
    if (infoSize < 40 || le16(head, 26) != 1 || le16(head, 28) != 24 || le32(head, 30) != 0) return std::nullopt;
    // INT32_MIN is rejected because std::abs of it overflows.
    if (width <= 0 || height == 0 || height == INT32_MIN || width > 65535 || std::abs(height) > 65535)
        return std::nullopt;
    // Within the allocation limit the general decoder keeps to (32-bit pixels), as it would.
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    // allocationLimit is in megabytes, hence the shift to bytes; a limit of 0 applies no check.
    if (limit > 0 && qint64(width) * std::abs(height) * 4 > limit) return std::nullopt;
    const Bmp24Rows rows{qsizetype(offset), width, std::abs(height), height < 0};
    // The pixel data must start after the headers and end within the file; end() uses 64-bit
    // arithmetic, so 65535 × 65535 pixels cannot overflow.
    if (offset < 14 + infoSize || rows.end() > fileSize) return std::nullopt;
    return rows;
}

QByteArray encodePng(const QByteArray& file, const Bmp24Rows& bmp) {
    // The same padded stride that end() uses.
    const qsizetype stride = (qsizetype(bmp.width) * 3 + 3) & ~qsizetype(3);
    const std::size_t width = std::size_t(bmp.width);
    return encodeRows(width, std::size_t(bmp.height), false, [&](std::size_t y, unsigned char* line) -> const unsigned char* {
        // Bottom-up files store the image's last row first.
        const qsizetype row = bmp.topDown ? qsizetype(y) : bmp.height - 1 - qsizetype(y);
        const auto* in = reinterpret_cast<const unsigned char*>(file.constData() + bmp.offset + row * stride);
        for (std::size_t x = 0; x < width; ++x) {  // blue, green, red
            line[3 * x] = in[3 * x + 2];
            line[3 * x + 1] = in[3 * x + 1];
            line[3 * x + 2] = in[3 * x];
        }
        return line;
    });
}

}  // namespace excel
