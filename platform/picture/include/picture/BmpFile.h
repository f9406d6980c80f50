// BMP files: the header as Qt's BMP reader takes it, and the run-length
// encoded pixel data (BI_RLE8, BI_RLE4), decoded here because Qt leaves the
// pixels such data does not set as whatever was in memory.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <optional>

namespace picture {

struct BmpHeader {
    QSize Size;            // width and the number of rows, whichever way they are stored
    bool TopDown = false;  // a negative height: the first row is the top one
    int BitCount = 0;
    quint32 Compression = 0;
    quint32 InfoSize = 0;    // 12 (OS/2 1.x, 16-bit sizes), 40, 64, 108 or 124
    quint32 DataOffset = 0;  // where the pixel data starts, from the file header
    quint32 ColorsUsed = 0;

    bool IsRunLengthEncoded() const;
};

// The bytes ReadBmpHeader needs at most.
constexpr qsizetype kBmpHeaderBytes = 14 + 124;

// The headers at the start of a BMP file; none when the file is not a BMP,
// is too short for its headers or gives no size (a width or height of 0, a
// negative width, a height of -2^31).
std::optional<BmpHeader> ReadBmpHeader(QByteArrayView head);

// The run-length encoded pixels of the BMP `file` (opened), as an 8-bit indexed
// image of header.Size with the file's colour table. Pixels the data does not
// set (after "end of bitmap", skipped by a delta, after "end of line") are
// index 0, the background. Null when the data ends before "end of bitmap" and
// before the last row, when the colour table is missing or larger than 256,
// or for a top-down bitmap (run-length data is stored bottom-up). The data is
// read no further than "end of bitmap" or the last pixel it can set.
QImage DecodeBmpRunLengths(QIODevice& file, const BmpHeader& header);

}  // namespace picture
