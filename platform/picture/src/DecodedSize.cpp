#include "picture/DecodedSize.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <climits>

#include "picture/BmpFile.h"
#include "picture/GifFile.h"

namespace picture {

namespace {

// The file's first `maxSize` bytes.
QByteArray ReadFile(const QString& path, qint64 maxSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.read(maxSize);
}

// The first icon of an ICO or CUR file, which is the one the reader decodes:
// a PNG at the PNG's size, or a bitmap at the directory's size (0 stands for
// the bitmap header's width and half its height, the other half being the
// mask). Only the directory's first entry and the image's header are read.
QSize IconSize(const QString& path) {
    constexpr qsizetype kEntryAt = 6, kEntryBytes = 16;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QSize();
    const QByteArray head = file.read(kEntryAt + kEntryBytes);
    if (head.size() < kEntryAt + kEntryBytes) return QSize();
    const uchar entryWidth = uchar(head[kEntryAt]), entryHeight = uchar(head[kEntryAt + 1]);
    const quint32 at = qFromLittleEndian<quint32>(head.data() + kEntryAt + 12);
    constexpr qsizetype kIhdrSizeAt = 16;  // PNG: signature, chunk length and type
    const QByteArray image = file.seek(at) ? file.read(kIhdrSizeAt + 8) : QByteArray();
    if (image.startsWith("\x89PNG\r\n\x1a\n")) {
        if (image.size() < kIhdrSizeAt + 8) return QSize();
        const quint32 width = qFromBigEndian<quint32>(image.data() + kIhdrSizeAt);
        const quint32 height = qFromBigEndian<quint32>(image.data() + kIhdrSizeAt + 4);
        return width > INT_MAX || height > INT_MAX ? QSize() : QSize(int(width), int(height));
    }
    if (image.size() < 12) return QSize();
    const qint32 headerWidth = qFromLittleEndian<qint32>(image.data() + 4);
    const qint32 headerHeight = qFromLittleEndian<qint32>(image.data() + 8);
    return QSize(entryWidth ? entryWidth : headerWidth, entryHeight ? entryHeight : headerHeight / 2);
}

}  // namespace

bool IsKnownImageFormat(const QByteArray& format) {
    static const QByteArray known[] = {"bmp", "gif", "ico", "cur", "jpeg", "png", "pbm", "pgm", "ppm", "xbm", "xpm"};
    return std::find(std::begin(known), std::end(known), format) != std::end(known);
}

QSize DecodedImageSize(const QByteArray& format, const QString& path, QImageReader& reader) {
    if (format == "bmp") {
        const std::optional<BmpHeader> header = ReadBmpHeader(ReadFile(path, kBmpHeaderBytes));
        return header ? header->Size : QSize();
    }
    if (format == "gif") {
        QFile file(path);
        const std::optional<GifHead> head = file.open(QIODevice::ReadOnly) ? ReadGifHead(file) : std::nullopt;
        return head ? head->DecodedSize : QSize();
    }
    if (format == "ico" || format == "cur") return IconSize(path);
    return reader.size();
}

}  // namespace picture
