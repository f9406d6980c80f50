#include "picture/ImageDecode.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <optional>

#include "win/physicalmemory.h"
#include "picture/BmpFile.h"
#include "picture/DecodedSize.h"
#include "picture/ImageMemory.h"
#include "picture/JpegFile.h"
#include "picture/PixelData.h"

namespace picture {

namespace {

constexpr qint64 kMaxPixels = 250'000'000;
constexpr qint64 kBytesPerPixel = 4;  // every image is worked on at 32 bits a pixel
constexpr qint64 kMemoryShare = 8;    // an image may take an eighth of the machine's memory

// The image file as a decoder reads it, watching whether it asked for data
// the file does not hold. Unbuffered, so that every read the decoder makes
// reaches readData with the size it asked for.
class WatchedFile : public QIODevice {
public:
    explicit WatchedFile(const QString& path) : m_file(path) {}

    bool Open() { return m_file.open(QIODevice::ReadOnly) && open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    // From here on, reads are watched (the header reads before may peek past
    // the end of a small file).
    void Watch() { m_watching = true; }
    bool ShortRead() const { return m_shortRead; }  // a read got less than it asked for
    bool ReachedEnd() const { return m_reachedEnd; }  // a read took the file's last byte

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_file.seek(pos); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 got = m_file.read(data, maxSize);
        m_reachedEnd = m_reachedEnd || m_file.atEnd();
        if (m_watching && got < maxSize) m_shortRead = true;
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile m_file;
    bool m_watching = false;
    bool m_shortRead = false;
    bool m_reachedEnd = false;
};

// Whether the decoder of `format` ran out of data although it said it read
// the image: the BMP reader reads each row with the size it needs and stops
// at the first short one, leaving the rest unwritten.
bool RanOutOfData(const QByteArray& format, const WatchedFile& file) { return format == "bmp" && file.ShortRead(); }

// The readers that decode into the image they are given when it has the
// right size and format; the others make their own.
bool DecodesInPlace(const QByteArray& format) { return format == "bmp" || format == "png"; }

qint64 Pixels(QSize size) { return qint64(size.width()) * size.height(); }

// Gives an indexed image a colour for every index its pixels can hold: a
// file's pixels may index past its colour table, and Qt would take those
// colours from whatever memory follows the table. The missing ones are black.
void CompleteColorTable(QImage& image) {
    if (image.depth() > 8) return;
    QList<QRgb> colors = image.colorTable();
    colors.resize(qsizetype(1) << image.depth(), qRgb(0, 0, 0));
    image.setColorTable(colors);
}

// The pixels of a run-length encoded BMP, decoded here; none for other BMPs.
std::optional<QImage> DecodeRunLengthBmp(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    const std::optional<BmpHeader> header = ReadBmpHeader(file.peek(kBmpHeaderBytes));
    if (!header || !header->IsRunLengthEncoded()) return std::nullopt;
    return DecodeBmpRunLengths(file.readAll(), *header);
}

// Decodes the image, `size` pixels by its headers, with Qt's reader, the
// decoder's reads watched; null when the data ran out.
QImage DecodeWithReader(const QByteArray& format, QSize size, WatchedFile& file, QImageReader& reader) {
    // A decoder that makes 32-bit pixels fills an image of the right size and
    // format in place; give it one on pages the system may back with huge pages.
    QImage image = DecodesInPlace(format) ? AllocateImage(size.width(), size.height(), reader.imageFormat()) : QImage();
    file.Watch();
    if (!reader.read(&image) || RanOutOfData(format, file)) return QImage();
    return image;
}

// Qt's own allocation limit (128 MB by default) would refuse images far
// below the ceiling; it is set once to the ceiling, for every reader of the
// process (the spreadsheet server's pictures included). The limit is one for
// all threads, so it cannot be each file's own size: behind the size check,
// it makes Qt refuse any image above the ceiling, whatever a header said.
void SetQtAllocationLimit() {
    static const bool done = [] {
        const qint64 mb = ImagePixelCeiling() * kBytesPerPixel / (1 << 20) + 1;
        QImageReader::setAllocationLimit(int(std::min<qint64>(mb, INT_MAX)));
        return true;
    }();
    (void)done;
}

ImageFileRead Answer(ImageReadResult result, QSize size = QSize()) {
    ImageFileRead read;
    read.Result = result;
    read.Size = size;
    return read;
}

}  // namespace

qint64 ImagePixelCeiling(qint64 physicalMemory) {
    if (physicalMemory <= 0) return kMaxPixels;
    return std::min(kMaxPixels, physicalMemory / kMemoryShare / kBytesPerPixel);
}

qint64 ImagePixelCeiling() {
    static const qint64 ceiling = ImagePixelCeiling(PhysicalMemory());
    return ceiling;
}

ImageFileRead ReadImageFile(const QString& path) {
    SetQtAllocationLimit();
    WatchedFile file(path);
    if (!file.Open()) return Answer(ImageReadResult::Unreadable);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return Answer(ImageReadResult::NotAnImage);
    const QByteArray format = reader.format();
    if (!IsKnownImageFormat(format)) return Answer(ImageReadResult::NotAnImage);
    const QSize size = DecodedImageSize(format, path, reader);
    if (!size.isValid() || size.isEmpty()) return Answer(ImageReadResult::Unreadable);
    if (Pixels(size) > ImagePixelCeiling()) return Answer(ImageReadResult::TooLarge, size);

    std::optional<QImage> image;
    if (format == "bmp") image = DecodeRunLengthBmp(path);
    if (format == "jpeg" && file.seek(0)) image = DecodeJpeg(file);
    if (!image) image = DecodeWithReader(format, size, file, reader);
    // A decoder that made another number of pixels than the headers gave
    // would break the ceiling and the run's memory budget.
    if (image->isNull() || Pixels(image->size()) != Pixels(size) || !PixelDataWhole(format, path, size))
        return Answer(ImageReadResult::Unreadable, size);
    CompleteColorTable(*image);
    ImageFileRead read = Answer(ImageReadResult::Ok, size);
    read.Image = std::move(*image);
    read.Format = format;
    read.ReadToEnd = file.ReachedEnd();
    return read;
}

QSize ReadImageSize(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !IsKnownImageFormat(reader.format())) return QSize();
    return DecodedImageSize(reader.format(), path, reader);
}

QString ImageReadMessage(const QString& what, const QString& path, const ImageFileRead& read) {
    if (read.Result != ImageReadResult::TooLarge) return QStringLiteral("%1(%2)を読み込めません").arg(what, path);
    return QStringLiteral("%1(%2)は大きすぎて読み込めません(%3×%4ピクセル、上限%5メガピクセル)")
        .arg(what, path)
        .arg(read.Size.width())
        .arg(read.Size.height())
        .arg(ImagePixelCeiling() / 1'000'000);
}

}  // namespace picture
