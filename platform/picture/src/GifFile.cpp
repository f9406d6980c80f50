#include "picture/GifFile.h"

#include <QtEndian>
#include <algorithm>
#include <array>

namespace picture {

namespace {

constexpr int kMaxCodes = 4096;  // LZW codes have at most 12 bits

quint16 U16(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); }

// Counts the pixels LZW-compressed data decodes to, code by code, without
// decoding them: each code stands for a string of pixels whose length, first
// and highest index are kept. The table grows and is cleared as Qt's decoder
// does it; an index is a byte there.
class LzwPixelCount {
public:
    explicit LzwPixelCount(int minCodeSize)
        : m_minCodeSize(minCodeSize), m_clear(1 << minCodeSize), m_end(m_clear + 1) {
        m_length.fill(1);
        m_first.fill(0);
        for (int code = 0; code < m_clear; ++code) m_first[code] = uchar(code);
        m_highest = m_first;
        Clear();
    }

    void Feed(uchar byte) {
        if (m_ended) return;  // what follows the end code is not looked at
        m_accum |= quint32(byte) << m_bits;
        m_bits += 8;
        while (m_bits >= m_codeSize && !m_ended) {
            const int code = int(m_accum & ((1u << m_codeSize) - 1));
            m_accum >>= m_codeSize;
            m_bits -= m_codeSize;
            Take(code);
        }
    }
    qint64 Pixels() const { return m_pixels; }
    int HighestIndex() const { return m_highestIndex; }  // -1 before the first pixel
    bool Ended() const { return m_ended; }

private:
    void Clear() {
        m_codeSize = m_minCodeSize + 1;
        m_next = m_clear + 2;
        m_sizeLimit = 2 * m_clear;
        m_previous = -1;
    }
    void Take(int code) {
        if (code == m_clear) return Clear();
        if (code == m_end) {
            m_ended = true;
            return;
        }
        if (m_previous < 0) {  // the first code after a clear is one pixel
            ++m_pixels;
            m_firstPixel = uchar(code);
            m_highestIndex = std::max<int>(m_highestIndex, m_firstPixel);
            m_previous = code;
            return;
        }
        // A code not yet in the table is the previous string and its first pixel.
        const bool known = code < m_next;
        const quint32 length = known ? m_length[code] : m_length[m_previous] + 1;
        const uchar first = known ? m_first[code] : m_firstPixel;
        const uchar highest = known ? m_highest[code] : std::max(m_highest[m_previous], m_firstPixel);
        if (m_next < kMaxCodes) {
            m_length[m_next] = m_length[m_previous] + 1;
            m_first[m_next] = m_firstPixel;
            m_highest[m_next] = std::max(m_highest[m_previous], first);
            ++m_next;
            if (m_next >= m_sizeLimit && m_sizeLimit < kMaxCodes) {
                m_sizeLimit *= 2;
                ++m_codeSize;
            }
        }
        m_pixels += length;
        m_highestIndex = std::max<int>(m_highestIndex, highest);
        m_firstPixel = first;
        m_previous = code;
    }

    const int m_minCodeSize, m_clear, m_end;
    int m_codeSize = 0, m_next = 0, m_sizeLimit = 0, m_previous = -1;
    quint32 m_accum = 0;
    int m_bits = 0;
    qint64 m_pixels = 0;
    uchar m_firstPixel = 0;  // of the string the previous code stood for
    int m_highestIndex = -1;
    bool m_ended = false;
    std::array<quint32, kMaxCodes> m_length;
    std::array<uchar, kMaxCodes> m_first, m_highest;
};

// The number of colours in a table the flags byte announces; 0 when there is none.
int ColorTableColors(uchar flags) { return flags & 0x80 ? 2 << (flags & 7) : 0; }

// The size of a colour table the flags byte announces, in bytes.
qsizetype ColorTableBytes(uchar flags) { return 3 * qsizetype(ColorTableColors(flags)); }

// Skips `bytes` bytes of the file (a seek past its end leaves nothing to read).
void Skip(QIODevice& file, qint64 bytes) { file.seek(file.pos() + bytes); }

// Skips sub-blocks up to and with the empty one that ends them.
void SkipSubBlocks(QIODevice& file) {
    char size = 0;
    while (file.getChar(&size) && size != 0) Skip(file, uchar(size));
}

// Whether an image descriptor follows, after any extensions.
bool ImageFollows(QIODevice& file) {
    char byte = 0;
    while (file.getChar(&byte) && byte == '!') {
        file.getChar(&byte);
        SkipSubBlocks(file);
    }
    return byte == ',';
}

// The side of Qt's image: the screen's, or when that is 0, the frame's far edge.
int DecodedSide(int screen, int frameStart, int frameSide) { return screen == 0 ? frameStart + frameSide : screen; }

}  // namespace

std::optional<GifFirstFrame> ReadGifFirstFrame(QIODevice& file) {
    constexpr qint64 kScreenAt = 6, kBlocksAt = 13, kDescriptorBytes = 9;
    const QByteArray head = file.read(kBlocksAt);
    if (head.size() < kBlocksAt || !head.startsWith("GIF8")) return std::nullopt;
    Skip(file, ColorTableBytes(uchar(head[10])));
    if (!ImageFollows(file)) return std::nullopt;
    const qint64 descriptorAt = file.pos();
    const QByteArray descriptor = file.read(kDescriptorBytes);
    if (descriptor.size() < kDescriptorBytes) return std::nullopt;
    const int left = U16(descriptor, 0), top = U16(descriptor, 2);
    const int width = U16(descriptor, 4), height = U16(descriptor, 6);
    GifFirstFrame frame;
    frame.DecodedSize = QSize(DecodedSide(U16(head, kScreenAt), left, width),
                              DecodedSide(U16(head, kScreenAt + 2), top, height));
    frame.LocalFlagsAt = descriptorAt + 8;
    const int localColors = ColorTableColors(uchar(descriptor[8]));
    frame.Colors = localColors ? localColors : ColorTableColors(uchar(head[10]));
    Skip(file, ColorTableBytes(uchar(descriptor[8])));
    char byte = 0;
    if (!file.getChar(&byte)) return frame;
    const int minCodeSize = uchar(byte);
    if (minCodeSize >= 12) return frame;  // codes would not fit in 12 bits
    LzwPixelCount count(minCodeSize);
    // The data sub-blocks, as far as the file holds them.
    while (!count.Ended() && file.getChar(&byte) && byte != 0) {
        const QByteArray block = file.read(uchar(byte));
        for (const char b : block) count.Feed(uchar(b));
    }
    frame.Whole = count.Pixels() >= qint64(width) * height;
    frame.HighestIndex = count.HighestIndex();
    if (byte != 0) SkipSubBlocks(file);  // what follows the end code in the frame's data
    frame.End = file.pos();
    frame.MoreFrames = ImageFollows(file);
    return frame;
}

QByteArray GifWithFullColorTables(QIODevice& file, const GifFirstFrame& frame) {
    constexpr qint64 kGlobalFlagsAt = 10;
    constexpr int kFullColors = 256;
    if (!file.seek(0)) return QByteArray();
    const QByteArray head = file.read(frame.End);
    if (head.size() < frame.End || frame.LocalFlagsAt >= frame.End) return QByteArray();
    QByteArray out;
    qint64 at = 0;
    // Copies up to a table's flags byte, announces 256 colours and fills the
    // table up with black.
    const auto fillUp = [&](qint64 flagsAt, qint64 tableAt) {
        const uchar flags = uchar(head[flagsAt]);
        out += head.sliced(at, flagsAt - at);
        out += char(flags | 7);
        out += head.sliced(flagsAt + 1, tableAt - flagsAt - 1);
        out += head.sliced(tableAt, ColorTableBytes(flags));
        out += QByteArray(3 * (kFullColors - ColorTableColors(flags)), '\0');
        at = tableAt + ColorTableBytes(flags);
    };
    if (uchar(head[kGlobalFlagsAt]) & 0x80) fillUp(kGlobalFlagsAt, 13);
    if (uchar(head[frame.LocalFlagsAt]) & 0x80) fillUp(frame.LocalFlagsAt, frame.LocalFlagsAt + 1);
    out += head.sliced(at);
    out += ';';
    return out;
}

}  // namespace picture
