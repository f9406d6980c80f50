// ICO and CUR files: the first icon, as Qt's icon reader would decode it when
// the file is sound. Qt's reader takes a bitmap's colour count from its header
// whatever its depth (0xFFFFFFFF colours made a 4-bit icon a 32-bit image
// whose pixels were mostly memory nobody wrote) and a cursor's hotspot for a
// depth; here the table is sized by the bitmap's depth, as in a BMP file.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>

namespace picture {

struct IconImage {
    QImage Image;                 // null when the icon cannot be read to its end
    bool IndexPastTable = false;  // some pixels index past the colour table: they are black
};

// The first icon of the ICO or CUR `file` (opened), decoded at `size` (the
// size DecodedSize.h gives): a PNG as the PNG reader decodes it, a bitmap of
// 1, 4 or 8 bits a pixel with its colour table (at most 2^depth colours, the
// header's count when smaller; indexes past it black) and its mask made its
// alpha channel, of 24 or 32 bits as it is (as Qt's reader, without the
// mask). Null for other depths.
IconImage DecodeIcon(QIODevice& file, QSize size);

}  // namespace picture
