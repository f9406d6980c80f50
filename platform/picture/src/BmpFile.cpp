#include "picture/BmpFile.h"

#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace picture {

namespace {

constexpr quint32 kRle8 = 1;
constexpr quint32 kRle4 = 2;
constexpr qsizetype kFileHeaderBytes = 14;

quint16 U16(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); }
quint32 U32(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.data() + at); }

// Writes the pixels of one image into rows counted from the bottom, ignoring
// those outside it: a run may go past the end of its row, a delta past the
// last row.
class RowWriter {
public:
    explicit RowWriter(QImage& image) : m_image(image), m_bits(image.bits()) {}

    void Put(uchar index) {
        if (m_x < m_image.width() && m_y < m_image.height())
            m_bits[(m_image.height() - 1 - m_y) * m_image.bytesPerLine() + m_x] = index;
        ++m_x;
    }
    void EndLine() {
        m_x = 0;
        ++m_y;
    }
    void Move(int dx, int dy) {
        m_x += dx;
        m_y += dy;
    }
    // Every row reached: past the last one, or at the end of the last one.
    bool Filled() const {
        return m_y >= m_image.height() || (m_y == m_image.height() - 1 && m_x >= m_image.width());
    }

private:
    QImage& m_image;
    uchar* m_bits;
    qint64 m_x = 0, m_y = 0;  // 64 bits: runs and deltas of a large file must not wrap around
};

// The bytes of a file from where it stands, read a chunk at a time.
class ByteStream {
public:
    explicit ByteStream(QIODevice& file) : m_file(file) {}

    // The next `count` bytes (count small against a chunk); null when the file ends first.
    const uchar* Next(qsizetype count) {
        if (m_at + count > m_chunk.size()) {
            m_chunk = m_chunk.sliced(m_at) + m_file.read(kChunkBytes);
            m_at = 0;
            if (count > m_chunk.size()) return nullptr;
        }
        const auto* bytes = reinterpret_cast<const uchar*>(m_chunk.constData()) + m_at;
        m_at += count;
        return bytes;
    }

private:
    static constexpr qint64 kChunkBytes = 64 * 1024;
    QIODevice& m_file;
    QByteArray m_chunk;
    qsizetype m_at = 0;
};

// The colour table after the info header: `count` entries of blue, green, red, reserved.
bool ReadColorTable(QIODevice& file, const BmpHeader& header, int count, QImage& image) {
    if (!file.seek(kFileHeaderBytes + header.InfoSize)) return false;
    const QByteArray table = file.read(4 * qint64(count));
    if (table.size() < 4 * qsizetype(count)) return false;
    QList<QRgb> colors;
    for (int i = 0; i < count; ++i) {
        const char* entry = table.data() + 4 * i;
        colors.append(qRgb(uchar(entry[2]), uchar(entry[1]), uchar(entry[0])));
    }
    image.setColorTable(colors);
    return true;
}

}  // namespace

bool BmpHeader::IsRunLengthEncoded() const {
    return (Compression == kRle8 && BitCount == 8) || (Compression == kRle4 && BitCount == 4);
}

std::optional<BmpHeader> ReadBmpHeader(QByteArrayView head) {
    if (head.size() < kFileHeaderBytes + 4 || !head.startsWith("BM")) return std::nullopt;
    BmpHeader header;
    header.DataOffset = U32(head, 10);
    header.InfoSize = U32(head, 14);
    qint64 width = 0, height = 0;
    const bool full = header.InfoSize == 40 || header.InfoSize == 64 || header.InfoSize == 108 || header.InfoSize == 124;
    if (full) {  // as Qt's reader: other info header sizes are read as the old one
        if (head.size() < kFileHeaderBytes + 40) return std::nullopt;
        width = qint32(U32(head, 18));
        height = qint32(U32(head, 22));
        header.BitCount = U16(head, 28);
        header.Compression = U32(head, 30);
        header.ColorsUsed = U32(head, 46);
    } else {
        if (head.size() < kFileHeaderBytes + 12) return std::nullopt;
        width = qint16(U16(head, 18));
        height = qint16(U16(head, 20));
        header.BitCount = U16(head, 24);
    }
    header.TopDown = height < 0;
    height = std::abs(height);
    if (width <= 0 || height == 0 || height > INT_MAX) return std::nullopt;
    header.Size = QSize(int(width), int(height));
    return header;
}

QImage DecodeBmpRunLengths(QIODevice& file, const BmpHeader& header) {
    if (!header.IsRunLengthEncoded() || header.TopDown) return QImage();
    if (header.ColorsUsed > 256) return QImage();
    const int colorCount = header.ColorsUsed ? int(header.ColorsUsed) : 1 << header.BitCount;
    QImage image(header.Size, QImage::Format_Indexed8);
    if (image.isNull()) return QImage();
    image.fill(0);
    if (!ReadColorTable(file, header, colorCount, image)) return QImage();

    // As Qt's reader: the data starts at the file header's offset unless that
    // points into the headers.
    const qint64 tableEnd = kFileHeaderBytes + header.InfoSize + 4 * qint64(colorCount);
    if (!file.seek(std::max<qint64>(tableEnd, header.DataOffset))) return QImage();
    ByteStream data(file);
    const bool rle4 = header.Compression == kRle4;
    const auto pixel = [rle4](uchar byte, int i) -> uchar {
        return rle4 ? (i % 2 ? byte & 0x0f : byte >> 4) : byte;
    };
    RowWriter rows(image);
    // Each step takes two bytes: a run (count, index), or an escape (0, code).
    // Once every row is reached nothing more can be set: what follows is not read.
    while (!rows.Filled()) {
        const uchar* step = data.Next(2);
        if (!step) break;
        const uchar count = step[0], value = step[1];
        if (count > 0) {
            for (int i = 0; i < count; ++i) rows.Put(pixel(value, i));
        } else if (value == 0) {
            rows.EndLine();
        } else if (value == 1) {
            return image;  // end of bitmap: the pixels not set stay the background
        } else if (value == 2) {
            const uchar* delta = data.Next(2);
            if (!delta) break;
            rows.Move(delta[0], delta[1]);
        } else {  // `value` pixels given one by one, padded to an even number of bytes
            qsizetype bytes = rle4 ? (value + 1) / 2 : value;
            bytes += bytes % 2;
            const uchar* given = data.Next(bytes);
            if (!given) break;
            for (int i = 0; i < value; ++i) rows.Put(pixel(given[rle4 ? i / 2 : i], i));
        }
    }
    // The data ended without "end of bitmap": whole when every row was reached.
    return rows.Filled() ? image : QImage();
}

}  // namespace picture
