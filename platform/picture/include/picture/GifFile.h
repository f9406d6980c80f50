// GIF files: the first frame as Qt's GIF reader decodes it. Qt makes the
// image the size of the logical screen, whatever the frame's size, and leaves
// the pixels the frame's data does not reach as if nothing was drawn there.
#pragma once

#include <QIODevice>
#include <QSize>
#include <optional>

namespace picture {

struct GifFirstFrame {
    QSize DecodedSize;   // the size of the image Qt's reader makes
    bool Whole = false;  // the frame's compressed data gives every pixel of the frame
};

// The first frame of the GIF `file` (opened, at its start), read no further
// than the frame's data; none when the file holds no frame (or is no GIF).
std::optional<GifFirstFrame> ReadGifFirstFrame(QIODevice& file);

}  // namespace picture
