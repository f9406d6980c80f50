/*
 * Finds pixel indexes of indexed images that point past their colour table, and makes them show.
 * IndexesPastColorTable reads 8-bit rows as bytes and 1-bit rows through pixelIndex;
 * BlackenIndexesPastColorTable grows the table to every index the depth allows, and answers
 * whether any pixel had used those new entries.
 */
#include "picture/IndexedPixels.h"

#include <algorithm>

namespace picture {

namespace {

// Grey images of 8 bits a pixel hold no indexes.
bool Indexed(const QImage& image) {
    return image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
           image.format() == QImage::Format_MonoLSB;
}

}  // namespace

bool IndexesPastColorTable(const QImage& image) {
    if (!Indexed(image)) return false;
    const int colors = int(image.colorCount());
    // A table with 2^depth entries (256 at 8 bits, 2 at 1 bit) covers every index, so no row needs
    // scanning.
    if (colors >= 1 << image.depth()) return false;
    for (int y = 0; y < image.height(); ++y) {
        if (image.depth() == 8) {
            const uchar* row = image.constScanLine(y);
            if (std::any_of(row, row + image.width(), [colors](uchar index) { return index >= colors; })) return true;
            continue;
        }
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelIndex(x, y) >= colors) return true;
    }
    return false;
}

bool BlackenIndexesPastColorTable(QImage& image) {
    if (!Indexed(image)) return false;
    const bool past = IndexesPastColorTable(image);
    QList<QRgb> colors = image.colorTable();
    // An Indexed8 image with 10 colours gets 246 black entries, whether or not a pixel uses them.
    colors.resize(qsizetype(1) << image.depth(), qRgb(0, 0, 0));
    image.setColorTable(colors);
    return past;
}

}  // namespace picture
