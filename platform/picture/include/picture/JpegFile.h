// JPEG files, decoded with libjpeg directly. When the scan data ends early or
// breaks off, libjpeg fills the rest of the picture in grey and only warns;
// the warnings are taken here, each of them, whatever the process's message
// handler or logging rules let through.
#pragma once

#include <QIODevice>
#include <QImage>

namespace picture {

// The JPEG `file` (at its start) decoded as Qt's JPEG reader decodes it: 8-bit
// grey for one component, else 32-bit RGB (CMYK as Adobe writes it, inverted).
// Null when the data cannot be decoded, or when a warning says pixel data is
// missing or broken (the file or a data segment ends early, a bad Huffman or
// arithmetic code, a missing restart marker).
QImage DecodeJpeg(QIODevice& file);

}  // namespace picture
