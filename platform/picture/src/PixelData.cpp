#include "picture/PixelData.h"

#include <QFile>
#include <cctype>

namespace picture {

namespace {

// Whether XBM source text holds a value (0x and a hex digit) for every byte
// of a `size` bitmap, (width + 7) / 8 bytes a row, counted from its opening
// brace, and is closed ("};") after them.
bool XbmValuesWhole(QByteArrayView text, QSize size) {
    qsizetype at = text.indexOf('{');
    if (at < 0) return false;
    const qint64 needed = qint64(size.width() + 7) / 8 * size.height();
    for (qint64 values = 0; values < needed; ++values) {
        at = text.indexOf("0x", at);
        if (at < 0) return false;
        at += 2;
        if (at >= text.size() || !std::isxdigit(uchar(text[at]))) return false;  // cut inside a value
    }
    const qsizetype close = text.indexOf('}', at);
    return close >= 0 && text.sliced(close + 1).trimmed().startsWith(';');
}

}  // namespace

bool PixelDataWhole(const QByteArray& format, const QString& path, QSize size) {
    if (format != "xbm") return true;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && XbmValuesWhole(file.readAll(), size);
}

}  // namespace picture
