// What the picture reader answered for the files the process read, kept by
// the files' identity, so that a module placing a picture the comparison has
// read takes the comparison's answer instead of decoding the file again. A
// file changed since (another device, inode, size, modification or change
// time) is not found. One record for the process: a shared library of its
// own, since the reader is built into each module that reads pictures.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>
#include <sys/types.h>

#include "picture/ImageDecode.h"

#define PICTURE_RECORD_API __attribute__((visibility("default")))

namespace picture {

// A file's identity: the same file, unchanged since.
struct FileStamp {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    qint64 Modified = 0, Changed = 0;  // nanoseconds
    bool operator==(const FileStamp&) const = default;
};
PICTURE_RECORD_API std::optional<FileStamp> StampOfFile(const QString& path);
PICTURE_RECORD_API std::optional<FileStamp> StampOfOpenFile(int fd);

// ImageFileRead without the image.
struct ReadVerdict {
    ImageReadResult Result = ImageReadResult::NotAnImage;
    QSize Size;
    QByteArray Format;
    bool ReadToEnd = false;
    bool ShownAsDecoded = true;
    qint64 MemoryNeeded = 0;
};
inline ReadVerdict VerdictOf(const ImageFileRead& read) {
    return {read.Result, read.Size, read.Format, read.ReadToEnd, read.ShownAsDecoded, read.MemoryNeeded};
}
PICTURE_RECORD_API void RememberVerdict(const FileStamp& file, const ReadVerdict& verdict);
PICTURE_RECORD_API std::optional<ReadVerdict> RememberedVerdict(const FileStamp& file);

// ReadImageFile, its verdict remembered when the file did not change while it was read and its
// last change lay further back than its times' resolution (a change within it could leave the
// stamp the same).
ImageFileRead ReadImageFileRemembered(const QString& path);

}  // namespace picture
