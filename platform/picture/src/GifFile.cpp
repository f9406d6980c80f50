#include "picture/GifFile.h"

#include <QtEndian>
#include <algorithm>
#include <array>

namespace picture {

namespace {

constexpr int kMaxCodes = 4096;  // LZW codes have at most 12 bits

quint16 U16(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); }

// Counts the pixels LZW-compressed data decodes to, code by code, without
// decoding them: each code stands for a string of pixels whose length is
// kept. The table grows and is cleared as Qt's decoder does it.
class LzwPixelCount {
public:
    explicit LzwPixelCount(int minCodeSize)
        : m_minCodeSize(minCodeSize), m_clear(1 << minCodeSize), m_end(m_clear + 1) {
        m_length.fill(1);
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
            m_previous = code;
            return;
        }
        // A code not yet in the table is the previous string and its first pixel.
        const quint32 length = code < m_next ? m_length[code] : m_length[m_previous] + 1;
        if (m_next < kMaxCodes) {
            m_length[m_next++] = m_length[m_previous] + 1;
            if (m_next >= m_sizeLimit && m_sizeLimit < kMaxCodes) {
                m_sizeLimit *= 2;
                ++m_codeSize;
            }
        }
        m_pixels += length;
        m_previous = code;
    }

    const int m_minCodeSize, m_clear, m_end;
    int m_codeSize = 0, m_next = 0, m_sizeLimit = 0, m_previous = -1;
    quint32 m_accum = 0;
    int m_bits = 0;
    qint64 m_pixels = 0;
    bool m_ended = false;
    std::array<quint32, kMaxCodes> m_length;
};

// The size of a colour table the flags byte announces, in bytes.
qsizetype ColorTableBytes(uchar flags) { return flags & 0x80 ? 3 * (2 << (flags & 7)) : 0; }

// The side of Qt's image: the screen's, or when that is 0, the frame's far edge.
int DecodedSide(int screen, int frameStart, int frameSide) { return screen == 0 ? frameStart + frameSide : screen; }

}  // namespace

std::optional<GifFirstFrame> ReadGifFirstFrame(QByteArrayView file) {
    constexpr qsizetype kScreenAt = 6, kBlocksAt = 13;
    if (file.size() < kBlocksAt || !file.startsWith("GIF8")) return std::nullopt;
    qsizetype at = kBlocksAt + ColorTableBytes(uchar(file[10]));
    // Extensions are skipped: an introducer, a label, then sub-blocks up to an empty one.
    while (at < file.size() && file[at] == '!') {
        at += 2;
        while (at < file.size() && file[at] != 0) at += 1 + uchar(file[at]);
        ++at;
    }
    constexpr qsizetype kDescriptorBytes = 10;
    if (at + kDescriptorBytes > file.size() || file[at] != ',') return std::nullopt;
    const int left = U16(file, at + 1), top = U16(file, at + 3);
    const int width = U16(file, at + 5), height = U16(file, at + 7);
    GifFirstFrame frame;
    frame.DecodedSize = QSize(DecodedSide(U16(file, kScreenAt), left, width),
                              DecodedSide(U16(file, kScreenAt + 2), top, height));
    at += kDescriptorBytes + ColorTableBytes(uchar(file[at + 9]));
    if (at >= file.size()) return frame;
    const int minCodeSize = uchar(file[at++]);
    if (minCodeSize >= 12) return frame;  // codes would not fit in 12 bits
    LzwPixelCount count(minCodeSize);
    // The data sub-blocks, as far as the file holds them.
    while (at < file.size() && file[at] != 0 && !count.Ended()) {
        const qsizetype end = std::min(file.size(), at + 1 + uchar(file[at]));
        for (++at; at < end; ++at) count.Feed(uchar(file[at]));
    }
    frame.Whole = count.Pixels() >= qint64(width) * height;
    return frame;
}

}  // namespace picture
