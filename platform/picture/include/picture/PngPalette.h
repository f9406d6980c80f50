// Palette PNG files: Qt's PNG reader gives a pixel whose index is past the
// palette the colour of index 0. The file's own indexes are read here again
// with libpng, so that such pixels are black as in every indexed format.
#pragma once

#include <QIODevice>
#include <QImage>

namespace picture {

// Gives `image`, the PNG `file` as Qt's reader decoded it, the file's own
// indexes back when some of them are past its palette (the palette is then
// the image's colour table, not filled up). Leaves any other image as it is.
void RestorePngIndexesPastPalette(QIODevice& file, QImage& image);

}  // namespace picture
