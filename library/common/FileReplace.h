// Replacing a user's file with new contents so that a failure never damages
// the old one.
//
// The new bytes go to a temporary file beside the target, are flushed to disk
// (a failed fsync is a failed write), take the old file's permissions and are
// renamed over it. A target that is a symbolic link is resolved: the file it
// points to is replaced and the link stays.
//
// Temporary names are short, so they fit whatever the target's name, and
// tell which file they belong to: ".mbx-" + a hash of the target's name +
// "." + six random characters. Replacements in one folder take turns: each
// holds an exclusive lock on the folder while it runs (waiting a few seconds
// at most for another one to end), so temporaries of the same target that a
// killed replacement left behind are removed by the next one, never the
// temporary of a running one. Those of earlier versions (".mbx-XXXXXX",
// which do not tell their file) are removed once they are a minute old.
//
// A writable file in a folder where no file can be created (a shared folder
// set up that way) is written in place instead: the old contents are read
// first and written back when writing the new ones fails.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

#include "com/types.h"

namespace VelmoraCOMMON {

// A file as the system knows it: device, inode, size and the times of the
// last change of its contents and of its status (which no program can set
// back). Two equal identities mean the same bytes unless the file was
// written again within the file system's time resolution.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity Of(const struct stat& st);
    bool operator==(const FileIdentity& other) const;
};

// The outcome of a replacement: S_OK with the new file's identity, or a
// failing HRESULT and the reason ("No space left on device").
struct FileReplaceResult {
    HRESULT hr = S_OK;
    QString reason;
    FileIdentity written;
    bool ok() const { return hr == S_OK; }
};

// Runs while the folder is locked, before anything is written: a failure it
// answers ends the replacement with that result, the old file untouched.
using FileReplaceCheck = std::function<FileReplaceResult()>;

FileReplaceResult ReplaceFile(const QString& path, const QByteArray& bytes, const FileReplaceCheck& check = {});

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
