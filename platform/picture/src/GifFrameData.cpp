/*
 * Decodes the LZW data of one GIF frame straight into a 32-bit image. GifLzwDecoder unpacks the
 * variable-width codes from the bytes it is fed, keeps each string as a prefix chain, and hands
 * every string's pixels to GifFramePixels. GifFramePixels places them at the frame's offset, maps
 * each decoded row to its image row (interlaced or not), and drops what lies outside the image. It
 * counts every pixel, so a frame whose data stops early can be told by the pixels left.
 */
#include "picture/GifFrameData.h"

#include <algorithm>

namespace picture {

// m_shownWidth is the frame's columns that lie inside the image. m_colors holds an entry for every
// possible index: indexes past the table are black, and the transparent index loses its alpha.
GifFramePixels::GifFramePixels(QImage& image, const GifHead& head)
    : m_bits(image.bits()), m_bytesPerLine(image.bytesPerLine()), m_left(head.Left), m_width(head.Width),
      m_height(head.Height), m_pixelsLeft(qint64(head.Width) * head.Height),
      m_shownWidth(std::clamp(image.width() - head.Left, 0, head.Width)), m_tableColors(int(head.Colors.size())) {
    for (int index = 0; index < kMaxIndexes; ++index) {
        const QRgb color = index < m_tableColors ? head.Colors[index] : qRgb(0, 0, 0);
        m_colors[index] = index == head.Transparent ? color & RGB_MASK : color;
    }
    m_rowY.reserve(size_t(m_height));
    // m_rowY maps the n-th row in data order to an image row, or to -1 below the image;
    // interlaced, a frame 10 rows high gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const auto rows = [&](int first, int step) {
        for (int row = first; row < m_height; row += step)
            m_rowY.push_back(head.Top + row < image.height() ? head.Top + row : -1);
    };
    if (head.Interlaced) {
        rows(0, 8);
        rows(4, 8);
        rows(2, 4);
        rows(1, 2);
    } else {
        rows(0, 1);
    }
    // m_nextShownRow[r] is the first row from r on that is on the image; the extra last entry lets
    // the lookup at m_row + 1 work on the frame's last row.
    m_nextShownRow.resize(size_t(m_height) + 1, m_height);  // m_height: none
    for (int row = m_height - 1; row >= 0; --row)
        m_nextShownRow[size_t(row)] = m_rowY[size_t(row)] >= 0 ? row : m_nextShownRow[size_t(row) + 1];
    m_line = Line();
}

// Pixels past this row start at column 0, so they show when a later row they reach is on the
// image; width 10, x 7, count 5 reaches row + 1.
bool GifFramePixels::Shown(qint64 count) const {
    if (m_shownWidth == 0) return false;
    if (m_line && m_x < m_shownWidth) return true;
    // The rows after this one that the pixels reach, each from its first column.
    const qint64 lastRow = m_row + (m_x + count - 1) / m_width;
    return lastRow > m_row && m_nextShownRow[size_t(m_row) + 1] <= lastRow;
}

// Moves the position without writing; m_row may pass the last row, where Line gives null.
void GifFramePixels::Skip(qint64 count) {
    m_pixelsLeft -= count;
    const qint64 x = m_x + count;
    m_row += int(x / m_width);
    m_x = int(x % m_width);
    m_line = Line();
}

// Only columns inside the image on rows on the image are written, and only those are checked
// against the table size.
void GifFramePixels::Put(const quint16* indexes, qint64 count) {
    m_pixelsLeft -= count;
    for (qint64 i = 0; i < count; ++i) {
        if (m_line && m_x < m_shownWidth) {
            const quint16 index = indexes[i];
            m_line[m_x] = m_colors[index];
            m_indexPastTable = m_indexPastTable || index >= m_tableColors;
        }
        if (++m_x == m_width) {
            m_x = 0;
            ++m_row;
            m_line = Line();
        }
    }
}

// The frame's first column in its image row; null past the frame's last row or on a row below the
// image.
QRgb* GifFramePixels::Line() const {
    if (m_row >= m_height || m_rowY[size_t(m_row)] < 0) return nullptr;
    return reinterpret_cast<QRgb*>(m_bits + qsizetype(m_rowY[size_t(m_row)]) * m_bytesPerLine) + m_left;
}

// Codes below the clear code stand each for one pixel; the clear and end codes come right after
// them.
GifLzwDecoder::GifLzwDecoder(int minCodeSize, GifFramePixels& out)
    : m_out(out), m_minCodeSize(minCodeSize), m_clear(1 << minCodeSize), m_end(m_clear + 1) {
    for (int code = 0; code < m_clear; ++code) {
        m_length[code] = 1;
        m_first[code] = m_last[code] = quint16(code);
    }
    Clear();
}

// Bits are taken least significant first. A code is read once enough bits are held.
void GifLzwDecoder::Feed(uchar byte) {
    m_accum |= quint32(byte) << m_bits;
    m_bits += 8;
    while (m_bits >= m_codeSize && !Over()) {
        const int code = int(m_accum & ((1u << m_codeSize) - 1));
        m_accum >>= m_codeSize;
        m_bits -= m_codeSize;
        Take(code);
    }
}

void GifLzwDecoder::Clear() {
    m_codeSize = m_minCodeSize + 1;
    m_next = m_clear + 2;
    m_sizeLimit = 2 * m_clear;
    m_previous = -1;
}

// A code equal to m_next is the string being made, the previous one plus its own first pixel. Take
// minCodeSize 2: clear is 4, end 5, first entry 6, and codes grow to 4 bits when entry 8 is
// reached. With the table full, no entries are added and the size stays.
void GifLzwDecoder::Take(int code) {
    if (code == m_clear) return Clear();
    if (code == m_end) {
        m_ended = true;
        return;
    }
    if (m_previous < 0) {
        m_broken = code >= m_clear;  // a string starts from a single pixel
        if (!m_broken) Emit(code);
        m_previous = code;
        return;
    }
    if (code > m_next) {
        m_broken = true;
        return;
    }
    if (m_next < kMaxCodes) {  // the previous string and the first pixel of this one
        m_prefix[m_next] = quint16(m_previous);
        m_last[m_next] = code < m_next ? m_first[code] : m_first[m_previous];
        m_first[m_next] = m_first[m_previous];
        m_length[m_next] = quint16(m_length[m_previous] + 1);
        if (++m_next >= m_sizeLimit && m_sizeLimit < kMaxCodes) {
            m_sizeLimit *= 2;
            ++m_codeSize;
        }
    }
    Emit(code);
    m_previous = code;
}

// The pixels of the code's string, as far as the frame goes; those off the
// image are only counted.
void GifLzwDecoder::Emit(int code) {
    // A string is cut at the frame's end. When no pixel of it shows, it is only counted; otherwise
    // it is spelled backwards along its prefixes.
    const qint64 count = std::min<qint64>(m_length[code], m_out.PixelsLeft());
    if (!m_out.Shown(count)) return m_out.Skip(count);
    for (int at = m_length[code] - 1; at >= 0; --at, code = m_prefix[code]) m_string[at] = m_last[code];
    m_out.Put(m_string.data(), count);
}

}  // namespace picture
