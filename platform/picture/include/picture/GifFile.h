// GIF files: the first frame, decoded here and placed on the logical screen.
// The file is read once, front to back: its head (screen, colour tables,
// graphic control, the frame's descriptor) gives the size before any pixel
// is decoded, then the frame's data is decoded into the image. Qt's reader
// is not used: it fills what a frame does not cover with a colour looked up
// in the frame's own colour table before that table is read.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QList>
#include <QSize>
#include <optional>

namespace picture {

struct GifHead {
    QSize DecodedSize;  // the logical screen; a side of 0 stands for the frame's far edge
    int Left = 0, Top = 0, Width = 0, Height = 0;  // the first frame on it
    bool FrameIsScreen = false;  // the frame lies exactly on the screen the header gives
    QList<QRgb> Colors;          // the frame's colour table: its own, else the global one; empty: none
    QRgb Background = 0;         // where the frame does not reach
    int Transparent = -1;        // the index the graphic control makes transparent; -1: none
    bool Interlaced = false;
};

// The head of the GIF `file` (at its start), read up to the first frame's
// pixel data, where it leaves the file; none when the file holds no frame
// (or is no GIF).
std::optional<GifHead> ReadGifHead(QIODevice& file);

struct GifFrame {
    QImage Image;  // null when the data gives fewer pixels than the frame has, or cannot be decoded
    bool IndexPastTable = false;  // some pixel shown indexes past the colour table
    bool MoreFrames = false;      // another frame follows
};

// The first frame of the GIF whose `head` was just read from `file`, placed
// on an image of the decoded size: 32-bit RGB, or ARGB when the frame has a
// transparent index. The file is read no further than the frame's data and
// the extensions before another frame.
GifFrame DecodeGifFrame(QIODevice& file, const GifHead& head);

}  // namespace picture
