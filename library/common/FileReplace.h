// Replacing a user's file with new contents so that a failure never damages
// the old one.
//
// The new bytes go to a temporary file beside the target (a short hidden name
// ".mbx-XXXXXX", so it fits whatever the target's name), are flushed to disk
// (a failed fsync is a failed write), take the old file's permissions and are
// renamed over it. A target that is a symbolic link is resolved: the file it
// points to is replaced and the link stays.
//
// A writable file in a folder where no file can be created (a shared folder
// set up that way) is written in place instead: the old contents are read
// first and written back when writing the new ones fails.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

#include "com/types.h"

namespace VelmoraCOMMON {

// The outcome of a replacement: S_OK, or a failing HRESULT and the system's
// reason ("No space left on device").
struct FileReplaceResult {
    HRESULT hr = S_OK;
    QString reason;
    bool ok() const { return hr == S_OK; }
};

FileReplaceResult ReplaceFile(const QString& path, const QByteArray& bytes);

// The system calls ReplaceFile makes. Tests replace them to simulate what
// they cannot cause (a failing fsync, a full disk, a folder closed to root).
struct FileReplaceCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*pwrite)(int fd, const void* data, size_t size, off_t offset);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
FileReplaceCalls& FileReplaceSystemCalls();

}  // namespace VelmoraCOMMON
