#include "picture/PixelData.h"

#include <QFile>

#include "picture/GifFile.h"

namespace picture {

namespace {

// Whether XBM source text holds a value (0x..) for every byte of a `size`
// bitmap: (width + 7) / 8 bytes a row, counted from its opening brace.
bool XbmValuesWhole(QByteArrayView text, QSize size) {
    const qsizetype brace = text.indexOf('{');
    if (brace < 0) return false;
    const qint64 needed = qint64(size.width() + 7) / 8 * size.height();
    qint64 values = 0;
    for (qsizetype at = text.indexOf("0x", brace); at >= 0 && values < needed; at = text.indexOf("0x", at + 2))
        ++values;
    return values >= needed;
}

}  // namespace

bool PixelDataWhole(const QByteArray& format, const QString& path, QSize size) {
    if (format != "gif" && format != "xbm") return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (format == "xbm") return XbmValuesWhole(bytes, size);
    const std::optional<GifFirstFrame> frame = ReadGifFirstFrame(bytes);
    return frame && frame->Whole;
}

}  // namespace picture
