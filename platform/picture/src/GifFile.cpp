#include "picture/GifFile.h"

#include <QtEndian>

#include "picture/GifFrameData.h"
#include "picture/ImageMemory.h"

namespace picture {

namespace {

quint16 U16(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); }

// The number of colours in a table the flags byte announces; 0 when there is none.
int ColorTableColors(uchar flags) { return flags & 0x80 ? 2 << (flags & 7) : 0; }

// The colour table the flags byte announces, read from the file; none when
// the file ends inside it.
std::optional<QList<QRgb>> ReadColorTable(QIODevice& file, uchar flags) {
    const int colors = ColorTableColors(flags);
    const QByteArray bytes = file.read(3 * colors);
    if (bytes.size() < 3 * colors) return std::nullopt;
    QList<QRgb> table(colors);
    for (int i = 0; i < colors; ++i) table[i] = qRgb(uchar(bytes[3 * i]), uchar(bytes[3 * i + 1]), uchar(bytes[3 * i + 2]));
    return table;
}

// Skips `bytes` bytes of the file (a seek past its end leaves nothing to read).
void Skip(QIODevice& file, qint64 bytes) { file.seek(file.pos() + bytes); }

// Skips sub-blocks up to and with the empty one that ends them.
void SkipSubBlocks(QIODevice& file) {
    char size = 0;
    while (file.getChar(&size) && size != 0) Skip(file, uchar(size));
}

// Reads the extensions up to the next block and answers whether it is a
// frame. A graphic control among them sets `transparent`: its index when its
// flags say so, else -1.
bool FrameFollows(QIODevice& file, int& transparent) {
    constexpr uchar kGraphicControl = 0xf9;
    constexpr qsizetype kControlBytes = 4;  // flags, delay, transparent index
    char byte = 0;
    while (file.getChar(&byte) && byte == '!') {
        char label = 0, size = 0;
        if (!file.getChar(&label)) return false;
        if (uchar(label) == kGraphicControl) {
            if (!file.getChar(&size)) return false;
            const QByteArray control = file.read(uchar(size));
            transparent = control.size() >= kControlBytes && control[0] & 1 ? uchar(control[3]) : -1;
            if (size == 0) continue;  // that was the end of its sub-blocks
        }
        SkipSubBlocks(file);
    }
    return byte == ',';
}

// The side of the decoded image: the screen's, or when that is 0, the frame's far edge.
int DecodedSide(int screen, int frameStart, int frameSide) { return screen == 0 ? frameStart + frameSide : screen; }

}  // namespace

std::optional<GifHead> ReadGifHead(QIODevice& file) {
    constexpr qint64 kScreenAt = 6, kFlagsAt = 10, kBackgroundAt = 11, kBlocksAt = 13, kDescriptorBytes = 9;
    const QByteArray head = file.read(kBlocksAt);
    if (head.size() < kBlocksAt || !head.startsWith("GIF8")) return std::nullopt;
    const std::optional<QList<QRgb>> global = ReadColorTable(file, uchar(head[kFlagsAt]));
    if (!global) return std::nullopt;
    GifHead gif;
    if (!FrameFollows(file, gif.Transparent)) return std::nullopt;
    const QByteArray descriptor = file.read(kDescriptorBytes);
    if (descriptor.size() < kDescriptorBytes) return std::nullopt;
    const std::optional<QList<QRgb>> local = ReadColorTable(file, uchar(descriptor[8]));
    if (!local) return std::nullopt;
    gif.Left = U16(descriptor, 0);
    gif.Top = U16(descriptor, 2);
    gif.Width = U16(descriptor, 4);
    gif.Height = U16(descriptor, 6);
    const int screenWidth = U16(head, kScreenAt), screenHeight = U16(head, kScreenAt + 2);
    gif.DecodedSize = QSize(DecodedSide(screenWidth, gif.Left, gif.Width), DecodedSide(screenHeight, gif.Top, gif.Height));
    gif.FrameIsScreen = screenWidth > 0 && screenHeight > 0 && gif.Left == 0 && gif.Top == 0 &&
                        gif.Width == screenWidth && gif.Height == screenHeight;
    gif.Colors = local->isEmpty() ? *global : *local;
    const int background = uchar(head[kBackgroundAt]);
    gif.Background = background < global->size() ? global->at(background) : qRgb(0, 0, 0);
    if (gif.Transparent >= 0) gif.Background &= RGB_MASK;
    gif.Interlaced = uchar(descriptor[8]) & 0x40;
    return gif;
}

GifFrame DecodeGifFrame(QIODevice& file, const GifHead& head) {
    char byte = 0;
    if (!file.getChar(&byte) || uchar(byte) >= GifLzwDecoder::kMaxCodeBits) return {};  // codes would not fit
    const int minCodeSize = uchar(byte);
    const QSize size = head.DecodedSize;
    GifFrame frame;
    frame.Image = AllocateImage(size.width(), size.height(),
                                head.Transparent >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (frame.Image.isNull()) return {};
    const bool covers = head.Left == 0 && head.Top == 0 && head.Width >= size.width() && head.Height >= size.height();
    if (!covers) frame.Image.fill(head.Background);
    GifFramePixels pixels(frame.Image, head);
    GifLzwDecoder decoder(minCodeSize, pixels);
    // The data sub-blocks, as far as the file holds them or the decoder takes them.
    char block[255];
    bool ended = false;  // the empty sub-block that ends the data was read
    while (!decoder.Over() && file.getChar(&byte) && !(ended = byte == 0)) {
        const qint64 got = file.read(block, uchar(byte));
        for (qint64 i = 0; i < got && !decoder.Over(); ++i) decoder.Feed(uchar(block[i]));
    }
    if (pixels.PixelsLeft() > 0) return {};
    if (!ended) SkipSubBlocks(file);  // what follows in the frame's data
    frame.IndexPastTable = pixels.IndexPastTable();
    int transparent = -1;
    frame.MoreFrames = FrameFollows(file, transparent);
    return frame;
}

}  // namespace picture
