// Whether a file's pixel data gives every pixel, for the readers that make
// up the rest of a picture whose data stops early and answer "success": the
// XBM reader leaves the bytes its values do not fill. (A GIF's first frame
// is counted where it is decoded, GifFile.h.)
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace picture {

// Whether the data of the file at `path`, an image of `format` and `size`,
// gives every pixel; true for the formats whose readers tell themselves.
bool PixelDataWhole(const QByteArray& format, const QString& path, QSize size);

}  // namespace picture
