#include "picture/ReadRecord.h"

#include <ctime>

#include "win/filetimes.h"

namespace picture {

namespace {

// Whether any change of the file after now will show in its stamp: its last
// change lies further back than the resolution of its times.
bool Settled(const FileStamp& stamp, const QString& path) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec - stamp.Changed >
           FileTimeResolutionNs(FileSystemTimeStepNs(path), stamp.Modified, stamp.Changed);
}

}  // namespace

ImageFileRead ReadImageFileRemembered(const QString& path) {
    const std::optional<FileStamp> before = StampOfFile(path);
    const bool settled = before && Settled(*before, path);
    ImageFileRead read = ReadImageFile(path);
    if (settled && before == StampOfFile(path))
        RememberVerdict(*before, VerdictOf(read));
    return read;
}

}  // namespace picture
