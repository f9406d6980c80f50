// Pixels given as indexes into a file's colour table. A file's pixels may
// index past its table; every indexed format draws those pixels black, where
// Qt would take their colour from whatever memory follows the table.
#pragma once

#include <QImage>

namespace picture {

// Whether some pixel of the indexed image indexes past its colour table;
// false for an image of another format (grey or 32-bit pixels).
bool IndexesPastColorTable(const QImage& image);

// Gives an indexed image a colour for every index its pixels can hold, black
// past its table; answers whether some pixel indexed past it. Leaves an image
// of another format as it is.
bool BlackenIndexesPastColorTable(QImage& image);

}  // namespace picture
