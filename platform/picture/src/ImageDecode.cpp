#include "picture/ImageDecode.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <optional>

#include "win/physicalmemory.h"
#include "picture/BmpFile.h"
#include "picture/DecodedSize.h"
#include "picture/GifFile.h"
#include "picture/IconFile.h"
#include "picture/ImageMemory.h"
#include "picture/IndexedPixels.h"
#include "picture/JpegFile.h"
#include "picture/PixelData.h"
#include "picture/PngPalette.h"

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

// The most working memory a decoder may keep beside the image: as much as the
// largest image takes. It is let go before the image leaves the decoder.
qint64 WorkMemoryCeiling() { return ImagePixelCeiling() * kBytesPerPixel; }

// What is known of a file before its pixels are decoded.
struct Head {
    QSize Size;                  // the size it decodes at
    std::optional<GifHead> Gif;  // a GIF's head, read from the file being decoded, which it leaves at the frame
};

Head ReadHead(const QByteArray& format, const QString& path, QImageReader& reader, QIODevice& file) {
    if (format != "gif") return {DecodedImageSize(format, path, reader), std::nullopt};
    std::optional<GifHead> gif = file.seek(0) ? ReadGifHead(file) : std::nullopt;
    return {gif ? gif->DecodedSize : QSize(), std::move(gif)};
}

// A picture as its decoder made it, before it is held against its headers.
struct Decoded {
    std::optional<QImage> Image;  // none: Qt's reader decodes the file
    bool ShownOtherwise = false;  // a viewer drawing the file itself shows another picture: some pixels index
                                  // past the file's colour table (made black), the file holds more frames than
                                  // the one decoded, or that frame is not the GIF's screen
    qint64 MemoryNeeded = 0;      // not decoded: the working memory it would take, above the ceiling
};

// The pixels of a run-length encoded BMP, decoded here; none for other BMPs.
std::optional<QImage> DecodeRunLengthBmp(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    const std::optional<BmpHeader> header = ReadBmpHeader(file.peek(kBmpHeaderBytes));
    if (!header || !header->IsRunLengthEncoded()) return std::nullopt;
    return DecodeBmpRunLengths(file, *header);
}

// A GIF's first frame, decoded from the file its head was read from. A frame
// whose data stops before its last pixel is null.
Decoded DecodeGif(QIODevice& file, const GifHead& head) {
    GifFrame frame = DecodeGifFrame(file, head);
    return {std::move(frame.Image), frame.IndexPastTable || frame.MoreFrames || !head.FrameIsScreen};
}

// The formats decoded here (or checked before Qt's reader decodes them).
Decoded DecodeHere(const QByteArray& format, const QString& path, const Head& head, QIODevice& file) {
    if (head.Gif) return DecodeGif(file, *head.Gif);
    if (format == "bmp") return {DecodeRunLengthBmp(path)};
    if (format == "ico" || format == "cur") {
        IconImage icon = DecodeIcon(file, head.Size);
        return {std::move(icon.Image), icon.IndexPastTable};
    }
    if (format == "jpeg" && file.seek(0)) {
        JpegDecode jpeg = DecodeJpeg(file, WorkMemoryCeiling());
        return {std::move(jpeg.Image), false, jpeg.MemoryNeeded};
    }
    return {};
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

ImageFileRead Answer(ImageReadResult result, QSize size = QSize(), qint64 memoryNeeded = 0) {
    ImageFileRead read;
    read.Result = result;
    read.Size = size;
    read.MemoryNeeded = memoryNeeded;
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
    const Head head = ReadHead(format, path, reader, file);
    const QSize size = head.Size;
    if (!size.isValid() || size.isEmpty()) return Answer(ImageReadResult::Unreadable);
    if (Pixels(size) > ImagePixelCeiling()) return Answer(ImageReadResult::TooLarge, size);

    Decoded decoded = DecodeHere(format, path, head, file);
    if (decoded.MemoryNeeded > 0) return Answer(ImageReadResult::TooLarge, size, decoded.MemoryNeeded);
    std::optional<QImage>& image = decoded.Image;
    if (!image) image = DecodeWithReader(format, size, file, reader);
    if (format == "png") RestorePngIndexesPastPalette(file, *image);
    // A decoder that made another number of pixels than the headers gave
    // would break the ceiling and the run's memory budget.
    if (image->isNull() || Pixels(image->size()) != Pixels(size) || !PixelDataWhole(format, path, size))
        return Answer(ImageReadResult::Unreadable, size);
    decoded.ShownOtherwise |= BlackenIndexesPastColorTable(*image);
    ImageFileRead read = Answer(ImageReadResult::Ok, size);
    read.Image = std::move(*image);
    read.Format = format;
    read.ReadToEnd = file.ReachedEnd();
    read.ShownAsDecoded = !decoded.ShownOtherwise;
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
    const QString size = QStringLiteral("%1×%2ピクセル").arg(read.Size.width()).arg(read.Size.height());
    // One arg() for all: a path holding "%4" stays as it is.
    if (read.MemoryNeeded > 0)
        return QStringLiteral("%1(%2)は大きすぎて読み込めません(%3、展開に必要な作業メモリ%4メガバイト、上限%5メガバイト)")
            .arg(what, path, size, QString::number((read.MemoryNeeded + 999'999) / 1'000'000),  // rounded up
                 QString::number(WorkMemoryCeiling() / 1'000'000));
    return QStringLiteral("%1(%2)は大きすぎて読み込めません(%3、上限%4メガピクセル)")
        .arg(what, path, size, QString::number(ImagePixelCeiling() / 1'000'000));
}

}  // namespace picture
