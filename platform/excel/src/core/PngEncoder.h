// Pictures that are embedded as PNG (a bitmap added by AddPicture, above all the result
// bitmaps of an image run) are encoded here, once each: 8-bit RGB (RGBA when the image
// has alpha), every row with the Sub filter, compressed by libdeflate at its fastest level.
// libdeflate compresses a whole buffer several times faster than zlib does, and smaller;
// the one filter for all rows costs a fraction of trying each filter on every row.
#pragma once

#include <QByteArray>
#include <QImage>

namespace excel {

// The PNG file of the image, which is let go as soon as its rows are filtered; empty when
// memory runs out.
QByteArray encodePng(QImage image);

}  // namespace excel
