// A GIF frame's pixel data: LZW codes decoded into the frame's place on an
// image of its logical screen (GifFile.h reads the blocks around it).
#pragma once

#include <QImage>
#include <array>
#include <vector>

#include "picture/GifFile.h"

namespace picture {

// Where a frame's pixels go, in the order its data gives them: row after row
// (in four passes for an interlaced frame), cut to the image. Each pixel's
// index has its colour: the table's, black past it, its colour with alpha 0
// for the transparent index.
class GifFramePixels {
public:
    static constexpr int kMaxIndexes = 2048;  // codes of at most 12 bits leave indexes of at most 11

    GifFramePixels(QImage& image, const GifHead& head);

    qint64 PixelsLeft() const { return m_pixelsLeft; }
    bool IndexPastTable() const { return m_indexPastTable; }  // of a pixel on the image
    // Whether any of the next `count` pixels is on the image.
    bool Shown(qint64 count) const;
    // Passes the next `count` pixels, all off the image.
    void Skip(qint64 count);
    // Places the next `count` pixels, given by their indexes.
    void Put(const quint16* indexes, qint64 count);

private:
    QRgb* Line() const;  // of the current row; none when it is not on the image

    uchar* const m_bits;
    const qsizetype m_bytesPerLine;
    const int m_left, m_width, m_height;
    qint64 m_pixelsLeft;
    const int m_shownWidth;  // the frame's columns on the image
    const int m_tableColors;
    std::array<QRgb, kMaxIndexes> m_colors;
    std::vector<int> m_rowY;          // the image row of each row of data; -1: below the image
    std::vector<int> m_nextShownRow;  // the first row of data from each on that is on the image
    int m_row = 0, m_x = 0;
    QRgb* m_line = nullptr;
    bool m_indexPastTable = false;
};

// LZW-compressed pixel data, decoded code by code into `out`. The table grows
// and is cleared as Qt's decoder does it. A code past the next one the table
// would get, or a first code after a clear that is no single pixel, cannot be
// decoded: the data is broken there. Decoding stops at the end code, at
// broken data, or once every pixel of the frame is given.
class GifLzwDecoder {
public:
    static constexpr int kMaxCodeBits = 12;

    // minCodeSize: below kMaxCodeBits.
    GifLzwDecoder(int minCodeSize, GifFramePixels& out);

    void Feed(uchar byte);
    bool Over() const { return m_ended || m_broken || m_out.PixelsLeft() == 0; }

private:
    static constexpr int kMaxCodes = 1 << kMaxCodeBits;

    void Clear();
    void Take(int code);
    void Emit(int code);

    GifFramePixels& m_out;
    const int m_minCodeSize, m_clear, m_end;
    int m_codeSize = 0, m_next = 0, m_sizeLimit = 0, m_previous = -1;
    quint32 m_accum = 0;
    int m_bits = 0;
    bool m_ended = false, m_broken = false;
    // Each code's string: the code of all but its last pixel, that pixel, its first pixel, its length.
    std::array<quint16, kMaxCodes> m_prefix{}, m_last{}, m_first{}, m_length{};
    std::array<quint16, kMaxCodes> m_string{};  // the pixels of the string being placed
};

}  // namespace picture
