#include "picture/GifFile.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <vector>

#include "picture/ImageMemory.h"

namespace picture {

namespace {

constexpr int kMaxCodes = 4096;             // LZW codes have at most 12 bits
constexpr int kMaxIndexes = kMaxCodes / 2;  // a code size below 12 leaves indexes of at most 11 bits
constexpr QRgb kBlack = 0xff000000u;
constexpr QRgb kColorOnly = 0x00ffffffu;  // a transparent pixel keeps its colour

quint16 U16(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); }

// The number of colours in a table the flags byte announces; 0 when there is none.
int ColorTableColors(uchar flags) { return flags & 0x80 ? 2 << (flags & 7) : 0; }

// The colour table the flags byte announces, read from the file; none when
// the file ends inside it.
std::optional<QList<QRgb>> ReadColorTable(QIODevice& file, uchar flags) {
    const int colors = ColorTableColors(flags);
    const QByteArray bytes = file.read(3 * colors);
    if (bytes.size() < 3 * colors) return std::nullopt;
    QList<QRgb> table(colors);
    for (int i = 0; i < colors; ++i) table[i] = qRgb(uchar(bytes[3 * i]), uchar(bytes[3 * i + 1]), uchar(bytes[3 * i + 2]));
    return table;
}

// Skips `bytes` bytes of the file (a seek past its end leaves nothing to read).
void Skip(QIODevice& file, qint64 bytes) { file.seek(file.pos() + bytes); }

// Skips sub-blocks up to and with the empty one that ends them.
void SkipSubBlocks(QIODevice& file) {
    char size = 0;
    while (file.getChar(&size) && size != 0) Skip(file, uchar(size));
}

// Reads the extensions up to the next block and answers whether it is a
// frame. A graphic control among them sets `transparent`: its index when its
// flags say so, else -1.
bool FrameFollows(QIODevice& file, int& transparent) {
    constexpr uchar kGraphicControl = 0xf9;
    constexpr qsizetype kControlBytes = 4;  // flags, delay, transparent index
    char byte = 0;
    while (file.getChar(&byte) && byte == '!') {
        char label = 0, size = 0;
        if (!file.getChar(&label)) return false;
        if (uchar(label) == kGraphicControl) {
            if (!file.getChar(&size)) return false;
            const QByteArray control = file.read(uchar(size));
            transparent = control.size() >= kControlBytes && control[0] & 1 ? uchar(control[3]) : -1;
            if (size == 0) continue;  // that was the end of its sub-blocks
        }
        SkipSubBlocks(file);
    }
    return byte == ',';
}

// The side of the decoded image: the screen's, or when that is 0, the frame's far edge.
int DecodedSide(int screen, int frameStart, int frameSide) { return screen == 0 ? frameStart + frameSide : screen; }

// Where a frame's pixels go, in the order its data gives them: row after row
// (in four passes for an interlaced frame), cut to the image. Each pixel's
// index has its colour: the table's, black past it, transparent for the
// transparent index.
class FramePixels {
public:
    FramePixels(QImage& image, const GifHead& head)
        : m_bits(image.bits()), m_bytesPerLine(image.bytesPerLine()), m_left(head.Left), m_width(head.Width),
          m_height(head.Height), m_pixelsLeft(qint64(head.Width) * head.Height),
          m_shownWidth(std::clamp(image.width() - head.Left, 0, head.Width)), m_tableColors(int(head.Colors.size())) {
        for (int index = 0; index < kMaxIndexes; ++index) {
            const QRgb color = index < m_tableColors ? head.Colors[index] : kBlack;
            m_colors[index] = index == head.Transparent ? color & kColorOnly : color;
        }
        // The image row of each row of data (-1: below the image), and the
        // first row from each on that is on the image.
        m_rowY.reserve(size_t(m_height));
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
        m_nextShownRow.resize(size_t(m_height) + 1, m_height);
        for (int row = m_height - 1; row >= 0; --row)
            m_nextShownRow[size_t(row)] = m_rowY[size_t(row)] >= 0 ? row : m_nextShownRow[size_t(row) + 1];
        m_line = Line();
    }

    qint64 PixelsLeft() const { return m_pixelsLeft; }
    bool IndexPastTable() const { return m_indexPastTable; }

    // Whether any of the next `count` pixels is on the image.
    bool Shown(qint64 count) const {
        if (m_shownWidth == 0) return false;
        if (m_line && m_x < m_shownWidth) return true;
        const qint64 lastRow = m_row + (m_x + count - 1) / m_width;
        return lastRow > m_row && m_nextShownRow[size_t(m_row) + 1] <= lastRow;
    }

    void Skip(qint64 count) {
        m_pixelsLeft -= count;
        const qint64 x = m_x + count;
        m_row += int(x / m_width);
        m_x = int(x % m_width);
        m_line = Line();
    }

    void Put(const quint16* indexes, qint64 count) {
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

private:
    QRgb* Line() const {
        if (m_row >= m_height || m_rowY[size_t(m_row)] < 0) return nullptr;
        return reinterpret_cast<QRgb*>(m_bits + qsizetype(m_rowY[size_t(m_row)]) * m_bytesPerLine) + m_left;
    }

    uchar* const m_bits;
    const qsizetype m_bytesPerLine;
    const int m_left, m_width, m_height;
    qint64 m_pixelsLeft;
    const int m_shownWidth;  // the frame's columns on the image
    const int m_tableColors;
    std::array<QRgb, kMaxIndexes> m_colors;
    std::vector<int> m_rowY, m_nextShownRow;
    int m_row = 0, m_x = 0;
    QRgb* m_line = nullptr;  // of the current row; none when it is not on the image
    bool m_indexPastTable = false;
};

// LZW-compressed pixel data, decoded code by code. The table grows and is
// cleared as Qt's decoder does it. A code past the next one the table would
// get, or a first code after a clear that is no single pixel, cannot be
// decoded: the data is broken there. Decoding stops at the end code or once
// every pixel of the frame is given.
class LzwDecoder {
public:
    LzwDecoder(int minCodeSize, FramePixels& out)
        : m_out(out), m_minCodeSize(minCodeSize), m_clear(1 << minCodeSize), m_end(m_clear + 1) {
        for (int code = 0; code < m_clear; ++code) {
            m_length[code] = 1;
            m_first[code] = m_last[code] = quint16(code);
        }
        Clear();
    }

    void Feed(uchar byte) {
        m_accum |= quint32(byte) << m_bits;
        m_bits += 8;
        while (m_bits >= m_codeSize && !Over()) {
            const int code = int(m_accum & ((1u << m_codeSize) - 1));
            m_accum >>= m_codeSize;
            m_bits -= m_codeSize;
            Take(code);
        }
    }
    bool Over() const { return m_ended || m_broken || m_out.PixelsLeft() == 0; }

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
    // The pixels of the code's string, as far as the frame goes; those off
    // the image are only counted.
    void Emit(int code) {
        const qint64 count = std::min<qint64>(m_length[code], m_out.PixelsLeft());
        if (!m_out.Shown(count)) return m_out.Skip(count);
        for (int at = m_length[code] - 1; at >= 0; --at, code = m_prefix[code]) m_string[at] = m_last[code];
        m_out.Put(m_string.data(), count);
    }

    FramePixels& m_out;
    const int m_minCodeSize, m_clear, m_end;
    int m_codeSize = 0, m_next = 0, m_sizeLimit = 0, m_previous = -1;
    quint32 m_accum = 0;
    int m_bits = 0;
    bool m_ended = false, m_broken = false;
    std::array<quint16, kMaxCodes> m_prefix{}, m_first{}, m_last{}, m_length{}, m_string{};
};

}  // namespace

std::optional<GifHead> ReadGifHead(QIODevice& file) {
    constexpr qint64 kScreenAt = 6, kFlagsAt = 10, kBackgroundAt = 11, kBlocksAt = 13, kDescriptorBytes = 9;
    const QByteArray head = file.read(kBlocksAt);
    if (head.size() < kBlocksAt || !head.startsWith("GIF8")) return std::nullopt;
    const std::optional<QList<QRgb>> global = ReadColorTable(file, uchar(head[kFlagsAt]));
    if (!global) return std::nullopt;
    GifHead gif;
    if (!FrameFollows(file, gif.Transparent)) return std::nullopt;
    const QByteArray descriptor = file.read(kDescriptorBytes);
    if (descriptor.size() < kDescriptorBytes) return std::nullopt;
    const std::optional<QList<QRgb>> local = ReadColorTable(file, uchar(descriptor[8]));
    if (!local) return std::nullopt;
    gif.Left = U16(descriptor, 0);
    gif.Top = U16(descriptor, 2);
    gif.Width = U16(descriptor, 4);
    gif.Height = U16(descriptor, 6);
    const int screenWidth = U16(head, kScreenAt), screenHeight = U16(head, kScreenAt + 2);
    gif.DecodedSize = QSize(DecodedSide(screenWidth, gif.Left, gif.Width), DecodedSide(screenHeight, gif.Top, gif.Height));
    gif.FrameIsScreen = screenWidth > 0 && screenHeight > 0 && gif.Left == 0 && gif.Top == 0 &&
                        gif.Width == screenWidth && gif.Height == screenHeight;
    gif.Colors = local->isEmpty() ? *global : *local;
    const int background = uchar(head[kBackgroundAt]);
    gif.Background = background < global->size() ? global->at(background) : kBlack;
    if (gif.Transparent >= 0) gif.Background &= kColorOnly;
    gif.Interlaced = uchar(descriptor[8]) & 0x40;
    return gif;
}

GifFrame DecodeGifFrame(QIODevice& file, const GifHead& head) {
    char byte = 0;
    if (!file.getChar(&byte) || uchar(byte) >= 12) return {};  // codes would not fit in 12 bits
    const int minCodeSize = uchar(byte);
    const QSize size = head.DecodedSize;
    GifFrame frame;
    frame.Image = AllocateImage(size.width(), size.height(),
                                head.Transparent >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (frame.Image.isNull()) return {};
    const bool covers = head.Left == 0 && head.Top == 0 && head.Width >= size.width() && head.Height >= size.height();
    if (!covers) frame.Image.fill(head.Background);
    FramePixels pixels(frame.Image, head);
    LzwDecoder decoder(minCodeSize, pixels);
    // The data sub-blocks, as far as the file holds them or the decoder takes them.
    char block[255];
    bool ended = false;  // the empty sub-block that ends the data was read
    while (!decoder.Over() && file.getChar(&byte) && !(ended = byte == 0)) {
        const qint64 got = file.read(block, uchar(byte));
        for (qint64 i = 0; i < got && !decoder.Over(); ++i) decoder.Feed(uchar(block[i]));
    }
    if (pixels.PixelsLeft() > 0) return {};
    if (!ended) SkipSubBlocks(file);  // what follows in the frame's data
    frame.IndexPastTable = pixels.IndexPastTable();
    int transparent = -1;
    frame.MoreFrames = FrameFollows(file, transparent);
    return frame;
}

}  // namespace picture
