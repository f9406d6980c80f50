// The size an image is decoded at, from the file's headers. For most formats
// that is the size Qt's reader itself answers; a GIF is decoded at its
// logical screen (GifFile.h), where Qt's reader answers the first frame's
// size; Qt's ICO reader answers the directory's size but decodes an embedded
// PNG at the PNG's own size, and its BMP reader answers a top-down bitmap's
// negative height and nothing at all above 16384 x 16384 pixels.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

class QImageReader;

namespace picture {

// Whether images of `format` (as QImageReader names it) are read: the
// formats whose decoded size is known here.
bool IsKnownImageFormat(const QByteArray& format);

// The size of the image the reader of the file at `path` (of a known format,
// recognised by `reader`) will decode; invalid when the headers give none.
QSize DecodedImageSize(const QByteArray& format, const QString& path, QImageReader& reader);

}  // namespace picture
