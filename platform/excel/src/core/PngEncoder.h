// Pictures that are embedded as PNG (a bitmap added by AddPicture, above all the result
// bitmaps of an image run) are encoded here, once each: 8-bit RGB (RGBA when the image
// has alpha), every row with the Sub filter, compressed by libdeflate at its fastest level.
// libdeflate compresses a whole buffer several times faster than zlib does, and smaller;
// the one filter for all rows costs a fraction of trying each filter on every row.
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace excel {

// The PNG file of the image, which is let go as soon as its rows are filtered; empty when
// memory runs out.
QByteArray encodePng(QImage image);

// Where the pixel rows of an uncompressed 24-bit BMP file lie (the result bitmaps of a run
// are such files): PNG is made from them without decoding the file into an image first.
struct Bmp24Rows {
    qsizetype offset = 0;  // of the first row in the file
    int width = 0, height = 0;
    bool topDown = false;  // rows stored top row first
    qint64 end() const;    // the length of the file up to its last row's end
};
// The bytes of a BMP file's headers bmp24Rows looks at.
constexpr qsizetype kBmpHeadBytes = 14 + 40;
// The rows of such a file of fileSize bytes that starts with head, checked to lie wholly
// within it; nullopt for any other file.
std::optional<Bmp24Rows> bmp24Rows(QByteArrayView head, qint64 fileSize);
// The PNG file of a BMP file bmp24Rows accepted, of which `file` holds at least the first
// rows.end() bytes; the same PNG as of the image it decodes to.
QByteArray encodePng(const QByteArray& file, const Bmp24Rows& rows);

}  // namespace excel
