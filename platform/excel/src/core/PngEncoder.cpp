#include "core/PngEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace excel {

namespace {

void putBigEndian(QByteArray& out, std::uint32_t v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

// A chunk: length, type, data, CRC-32 of type and data.
void appendChunk(QByteArray& out, const char type[4], const unsigned char* data, std::size_t size) {
    putBigEndian(out, std::uint32_t(size));
    const qsizetype at = out.size();
    out.append(type, 4);
    out.append(reinterpret_cast<const char*>(data), qsizetype(size));
    putBigEndian(out, std::uint32_t(libdeflate_crc32(0, out.constData() + at, size + 4)));
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

QByteArray encodePng(QImage image) {
    const bool alpha = image.hasAlphaChannel();
    const std::size_t bpp = alpha ? 4 : 3;
    // 32-bit pixels are read as they are; other formats are converted first.
    const bool direct = image.format() == (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!direct) image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull()) return {};
    const std::size_t width = std::size_t(image.width()), height = std::size_t(image.height());
    const std::size_t stride = width * bpp;

    // Filtered rows: a filter-type byte (1, Sub) and each byte less the byte of the pixel before.
    const std::size_t rowsSize = height * (stride + 1);
    std::unique_ptr<unsigned char[]> rows(new (std::nothrow) unsigned char[rowsSize]);
    std::unique_ptr<unsigned char[]> line(new (std::nothrow) unsigned char[stride]);
    if (!rows || !line) return {};
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* in = image.constScanLine(int(y));
        if (direct) {  // 0xAARRGGBB words
            const auto* px = reinterpret_cast<const QRgb*>(in);
            unsigned char* o = line.get();
            for (std::size_t x = 0; x < width; ++x, o += bpp) {
                o[0] = static_cast<unsigned char>(qRed(px[x]));
                o[1] = static_cast<unsigned char>(qGreen(px[x]));
                o[2] = static_cast<unsigned char>(qBlue(px[x]));
                if (alpha) o[3] = static_cast<unsigned char>(qAlpha(px[x]));
            }
            in = line.get();
        }
        unsigned char* out = &rows[y * (stride + 1)];
        *out++ = 1;
        std::memcpy(out, in, std::min(bpp, stride));
        for (std::size_t x = bpp; x < stride; ++x) out[x] = static_cast<unsigned char>(in[x] - in[x - bpp]);
    }
    image = QImage();
    line.reset();

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return {};
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rowsSize);
    std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[bound]);
    if (!packed) return {};
    const std::size_t packedSize = libdeflate_zlib_compress(compressor.get(), rows.get(), rowsSize, packed.get(), bound);
    rows.reset();
    if (packedSize == 0) return {};

    unsigned char header[13];
    const std::uint32_t dims[2] = {std::uint32_t(width), std::uint32_t(height)};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) header[i * 4 + b] = static_cast<unsigned char>(dims[i] >> (24 - 8 * b));
    header[8] = 8;                 // bits per channel
    header[9] = alpha ? 6 : 2;     // RGBA or RGB
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace

    QByteArray png;
    png.reserve(qsizetype(packedSize + 64));
    png.append("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header, sizeof header);
    appendChunk(png, "IDAT", packed.get(), packedSize);
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace excel
