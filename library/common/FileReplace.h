// Replacing a user's file with new contents so that a failure never damages
// the old one.
//
// The new bytes go to a temporary file beside the target, are flushed to disk
// (a failed fsync is a failed write), take the old file's owner and group
// (where the system lets the saver) and permissions and are renamed over it.
// A target that is a symbolic link is resolved: the file it points to is
// replaced and the link stays. A target that is no regular file (a folder, a
// FIFO) is never replaced.
//
// Temporary names are short, so they fit whatever the target's name, and
// tell which file they belong to: ".mbx-" + a hash of the target's name +
// "." + six random characters. Replacements of one file take turns: each
// holds the lock file ".mbx-" + that hash + ".lock" beside it while it runs
// and removes it when it ends. A lock file is linked to its name only
// complete: mode 0666 (every writer of the target can open it, whatever the
// maker's umask), the target's owner and group where the system lets the
// saver, and already locked as a record (an open file description lock,
// which network shares honour where a lock on a folder fails). Storage with
// neither hard links nor rename flags (a VirtualBox shared folder, many FUSE
// mounts) gets the lock file made at its name with O_EXCL, as git makes its
// lock files, and completed there; whoever locks it first holds it. A lock
// file nobody holds, left by a killed replacement, is locked and used as it
// is; one the saver cannot open for writing (an earlier version's, or one
// still being made at its name) is removed once nobody holds it and it has
// not changed for a few seconds. A replacement that cannot take the lock
// within a few seconds is refused (Busy); so temporaries of the same target
// that a killed replacement left behind are removed by the next one, never
// the temporary of a running one. Those of earlier versions (".mbx-XXXXXX",
// which do not tell their file) are removed once they are a minute old.
//
// On storage without record locks at all (ENOLCK, EOPNOTSUPP, ENOSYS: NFS
// without its lock service) the lock file itself is the lock: whoever makes
// it holds it. It names its maker (host and process) and counts as left
// when that process is gone (or, from another host, after 30 seconds); the
// result says why no record lock was taken (noRecordLocksReason). There it
// has the target's owner, group and mode, so that only those who may write
// the target can move the lock.
//
// A left lock file is removed by one replacement at a time, which first
// makes and locks the marker "<lock file>-<inode>". A marker nobody holds
// (its maker was killed) is removed by the next replacement that meets it.
//
// Something other than a file at the lock file's name (LockInTheWay) and a
// left lock file that can be neither used nor removed (LockLeft) are
// refused, naming the lock file and, when the saver may not move it, its
// owner and the folder's.
//
// A folder where no file can be created is refused (FolderNotWritable): the
// file is never written in place, where a process killed midway would leave
// part old and part new contents. So is another user's file in a sticky
// folder (StickyFolder), which only its owner or the folder's may replace,
// and a file the saver cannot read (Unreadable): what it holds would be lost.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <fcntl.h>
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

// Why a replacement was refused before anything was written.
enum class FileReplaceRefusal {
    None,
    Busy,               // another replacement of the file held the lock too long (STG_E_LOCKVIOLATION)
    FolderNotWritable,  // no file can be created in `folder` (E_ACCESSDENIED)
    StickyFolder,       // `folder` lets only the file's owner or its own replace the file (E_ACCESSDENIED)
    NotAFile,           // no regular file is at the path; the reason says what is (FileKindName)
    LockInTheWay,       // no regular file is at `lockFile`; the reason says what is (FileKindName)
    LockLeft,           // `lockFile`, left by a killed replacement, can be neither used nor removed (E_ACCESSDENIED)
    Unreadable,         // the saver cannot read the file; the reason says why (E_ACCESSDENIED)
};

// The outcome of a replacement: S_OK with the new file's identity, or a
// failing HRESULT and the reason ("No space left on device").
struct FileReplaceResult {
    HRESULT hr = S_OK;
    QString reason;
    FileReplaceRefusal refusal = FileReplaceRefusal::None;
    QString folder;    // the folder that was to hold the new file
    QString lockFile;    // the lock file that kept the replacement from running (Busy, LockInTheWay, LockLeft)
    QString lockHolder;  // Busy on storage without record locks: the holder the lock file names, "host pid"
    // LockInTheWay and LockLeft when the saver may not move what is at
    // `lockFile`, and Unreadable: the user who owns it (or the file), and
    // the user who owns the folder.
    QString owner;
    QString folderOwner;
    FileIdentity written;
    QString noRecordLocksReason;  // locked by the lock file alone: why the storage has no record locks
    bool ok() const { return hr == S_OK; }
};

// Runs while the file is locked, before anything is written and again right
// before the new file takes the old one's place: a failure it answers ends
// the replacement with that result, the old file untouched.
using FileReplaceCheck = std::function<FileReplaceResult()>;

FileReplaceResult ReplaceFile(const QString& path, const QByteArray& bytes, const FileReplaceCheck& check = {});

// What is at a path instead of a regular file, in words ("フォルダ",
// "名前付きパイプ（FIFO）").
QString FileKindName(mode_t mode);

// The system calls ReplaceFile makes. Tests replace them to simulate what
// they cannot cause (a failing fsync, a full disk, a folder closed to root,
// storage without record locks, hard links or rename flags).
struct FileReplaceCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*pwrite)(int fd, const void* data, size_t size, off_t offset);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*lockRecord)(int fd, int command, struct flock* lock);  // fcntl with a record lock
    int (*link)(const char* from, const char* to);
    int (*renameNoReplace)(const char* from, const char* to);  // renameat2 with RENAME_NOREPLACE
};
FileReplaceCalls& FileReplaceSystemCalls();

}  // namespace VelmoraCOMMON
