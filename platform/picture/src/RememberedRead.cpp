#include "picture/ReadRecord.h"

namespace picture {

ImageFileRead ReadImageFileRemembered(const QString& path) {
    const std::optional<FileStamp> before = StampOfFile(path);
    ImageFileRead read = ReadImageFile(path);
    if (before && before == StampOfFile(path))
        RememberVerdict(*before, {read.Result, read.Size, read.Format, read.ReadToEnd, read.ShownAsDecoded});
    return read;
}

}  // namespace picture
