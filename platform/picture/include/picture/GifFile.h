// GIF files: the first frame as Qt's GIF reader decodes it. Qt makes the
// image the size of the logical screen, whatever the frame's size, and leaves
// the pixels the frame's data does not reach as if nothing was drawn there.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <optional>

namespace picture {

struct GifFirstFrame {
    QSize DecodedSize;      // the size of the image Qt's reader makes
    bool Whole = false;     // the frame's compressed data gives every pixel of the frame
    int Colors = 0;         // in the colour table the frame's pixels index (0: none)
    int HighestIndex = -1;  // the highest index the frame's data gives
    bool MoreFrames = false;  // another frame follows
    qint64 LocalFlagsAt = 0;  // where the frame's flags byte is
    qint64 End = 0;           // where the frame's data ends
};

// The first frame of the GIF `file` (opened, at its start), read no further
// than the frame's data and the extensions before another frame; none when
// the file holds no frame (or is no GIF).
std::optional<GifFirstFrame> ReadGifFirstFrame(QIODevice& file);

// The GIF `file` up to the end of its first `frame`, with a trailer, its
// colour tables of 256 colours, the ones the file lacks black: Qt's reader
// takes the colour of an index past a table from no table. Empty when the
// file cannot be read that far.
QByteArray GifWithFullColorTables(QIODevice& file, const GifFirstFrame& frame);

}  // namespace picture
