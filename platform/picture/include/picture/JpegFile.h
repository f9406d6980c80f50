// JPEG files, decoded with libjpeg directly. When the scan data ends early or
// breaks off, libjpeg fills the rest of the picture in grey and only warns;
// the warnings are taken here, each of them, whatever the process's message
// handler or logging rules let through.
#pragma once

#include <QIODevice>
#include <QImage>

namespace picture {

struct JpegDecode {
    QImage Image;             // null when the file cannot be decoded
    qint64 MemoryNeeded = 0;  // not decoded for it: the working memory libjpeg would need
};

// The JPEG `file` (at its start) decoded as Qt's JPEG reader decodes it: 8-bit
// grey for one component, else 32-bit RGB (CMYK as Adobe writes it, inverted).
// Beside the image, libjpeg may keep at most `maxWorkBytes` of the whole
// picture (a progressive or multi-scan file's coefficients, 128 bytes a block
// of 8 x 8 samples of each component); a file that needs more is not decoded.
// No image when the data cannot be decoded, or when a warning says
// pixel data is missing or broken (the file or a data segment ends early, a
// bad Huffman or arithmetic code, a missing restart marker, bytes left over
// before the end marker: the last scan ended before its data did).
JpegDecode DecodeJpeg(QIODevice& file, qint64 maxWorkBytes);

}  // namespace picture
