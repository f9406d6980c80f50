// The image reader: the input as an image file, read twice, new heap blocks
// filled with another byte for each read. Both reads must answer the same
// and, when the file is read, make the same image of the size its headers
// gave (pixels taken from memory nobody wrote would differ from read to
// read), the size the run's memory budget is given beforehand.
#include <QImage>

#include "FuzzSupport.h"
#include "HeapFill.h"
#include "picture/ImageDecode.h"

using namespace picture;

namespace {

// Larger images are only sized, not decoded: decoding them is slow and
// shows nothing smaller ones do not.
constexpr qint64 kMaxDecodedPixels = 4'000'000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WorkDir();
    fuzz::FillNewHeapBlocks(0);  // hooks installed before any thread starts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::WorkDir() + QStringLiteral("/image");
    fuzz::WriteBytes(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QSize sized = ReadImageSize(path);
    if (qint64(sized.width()) * sized.height() > kMaxDecodedPixels) return 0;
    fuzz::FillNewHeapBlocks(0x5a);
    const ImageFileRead first = ReadImageFile(path);
    fuzz::FillNewHeapBlocks(0xa5);
    const ImageFileRead second = ReadImageFile(path);
    fuzz::FillNewHeapBlocks(0);
    if (first.Result != second.Result || first.Size != second.Size || first.ShownAsDecoded != second.ShownAsDecoded)
        fuzz::Fail("two reads answer differently");
    if (first.Result != ImageReadResult::Ok) return 0;
    if (first.Size != sized) fuzz::Fail("the size read differs from the size given beforehand");
    if (first.Image.size() != first.Size) fuzz::Fail("the image is not of the size its headers gave");
    if (first.Image != second.Image) fuzz::Fail("two reads of one file make different images");
    return 0;
}
