#include "common/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "win/systemreason.h"

namespace VelmoraCOMMON {
namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SystemPwrite(int fd, const void* data, size_t size, off_t offset) { return ::pwrite(fd, data, size, offset); }
int SystemFsync(int fd) { return ::fsync(fd); }
int SystemRename(const char* from, const char* to) { return ::rename(from, to); }
int SystemLockRecord(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

HRESULT HresultOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT: return HRESULT_FROM_WIN32(112);  // ERROR_DISK_FULL
    case ENOENT:
    case ENOTDIR: return HRESULT_FROM_WIN32(3);  // ERROR_PATH_NOT_FOUND
    default: return STG_E_WRITEFAULT;
    }
}

FileReplaceResult Failure(int error) {
    FileReplaceResult result;
    result.hr = HresultOf(error);
    result.reason = win::SystemReason(error);
    return result;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now; 0 or the error.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int fd_;
};

// 0 or the error of writing all bytes from the file's start.
int WriteAll(int fd, const QByteArray& bytes) {
    const FileReplaceCalls& calls = FileReplaceSystemCalls();
    off_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += n;
    }
    return 0;
}

int Sync(int fd) {
    while (FileReplaceSystemCalls().fsync(fd) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// The file a link points to; the path itself for anything else.
QString ResolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.symLinkTarget() : real;
}

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kSuffixLength = 6;

// ".mbx-" and a hash of the target's file name: the same in every process.
QByteArray TemporaryPrefix(const QString& fileName) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : fileName.toUtf8()) h = (h ^ std::uint8_t(c)) * 16777619u;
    return ".mbx-" + QByteArray::number(h, 16).rightJustified(8, '0') + '.';
}

bool IsSuffix(const char* text) {
    if (std::strlen(text) != kSuffixLength) return false;
    for (const char* c = text; *c; ++c)
        if (!std::strchr(kLetters, *c)) return false;
    return true;
}

// Gives the new file the owner and group of `old` where the system lets the
// saver: both for root, the group alone where the saver belongs to it.
void GiveOwnerAndGroup(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) ::fchown(fd, uid_t(-1), old.st_gid);
}

// Whether the file system offers no record locks at all (NFS without its
// lock service, some FUSE file systems).
bool IsNoLockStorage(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// Whether a record lock is held on the file by anyone: asked through a
// descriptor opened for reading, which any reader of the lock file has.
// False also when it cannot be told (the lock file is gone).
bool IsLockedByAnyone(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno != ENOENT;  // cannot be read: count it as held
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool held = FileReplaceSystemCalls().lockRecord(fd, F_OFD_GETLK, &probe) != 0
                          ? !IsNoLockStorage(errno)
                          : probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// The exclusive lock of one target for one replacement: a record lock on
// the target's lock file, which goes with the lock. The lock file is made
// with the target's owner, group and permission bits where the system lets
// the saver, so that every writer of the target can lock it. A lock file
// that another user left unlocked (a killed replacement) is removed and made
// anew; one that is held is waited for a few seconds. On storage without
// record locks the replacement runs without one (unlocked()) and leaves no
// lock file. Not held otherwise; error() then tells why.
class ReplaceLock {
public:
    ReplaceLock(QByteArray path, const struct stat* target) : path_(std::move(path)), target_(target) {
        using namespace std::chrono;
        const auto giveUp = steady_clock::now() + seconds(5);
        for (;;) {
            if (TryOnce()) return;
            if (error_ != EWOULDBLOCK) return;
            if (steady_clock::now() > giveUp) return;
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;
    ~ReplaceLock() {
        // Removed while still locked: a waiting replacement finds it gone and opens a new one.
        if (held_) ::unlink(path_.constData());
        Close();
    }
    bool held() const { return held_; }
    // The storage offers no record locks: the replacement goes on without
    // one, guarded by its check alone; error() tells the system's reason.
    bool unlocked() const { return unlocked_; }
    // Why the lock is not held: EWOULDBLOCK when another replacement keeps
    // it, else the error of opening, replacing or locking the lock file.
    int error() const { return error_; }

private:
    // One attempt: true when it is decided (held, unlocked or failed for
    // good), false with error_ EWOULDBLOCK to try again.
    bool TryOnce() {
        // Without O_CREAT first: fs.protected_regular refuses opening another
        // user's file in a sticky folder with O_CREAT, even where it may be written.
        fd_ = FileReplaceSystemCalls().open(path_.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd_ < 0 && errno == ENOENT) {
            fd_ = FileReplaceSystemCalls().open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                                0666);
            if (fd_ < 0 && errno == EEXIST) return Retry();
        }
        if (fd_ < 0) {
            error_ = errno;
            if (error_ != EACCES && error_ != EPERM) return true;
            if (::access(path_.constData(), F_OK) != 0) return true;  // the folder is closed to the saver
            // Another user's lock file that the saver cannot write: held, or
            // left by a killed replacement and then replaced.
            if (IsLockedByAnyone(path_.constData())) return Retry();
            if (::unlink(path_.constData()) != 0 && errno != ENOENT) {
                error_ = errno;
                return true;
            }
            return Retry();
        }
        ShareWithTheTargetsWriters();
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (FileReplaceSystemCalls().lockRecord(fd_, F_OFD_SETLK, &whole) == 0) {
            if (!IsTheFileAtPath()) {
                Close();  // removed by the replacement that held it: lock the new one
                return Retry();
            }
            held_ = true;
            return true;
        }
        error_ = errno;
        if (IsNoLockStorage(error_)) {
            Close();
            ::unlink(path_.constData());
            unlocked_ = true;
            return true;
        }
        Close();
        if (error_ == EAGAIN || error_ == EACCES || error_ == EINTR) return Retry();
        return true;
    }
    bool Retry() {
        Close();
        error_ = EWOULDBLOCK;
        return false;
    }
    void ShareWithTheTargetsWriters() {
        if (!target_) return;
        GiveOwnerAndGroup(fd_, *target_);
        ::fchmod(fd_, target_->st_mode & 0666);
    }
    bool IsTheFileAtPath() const {
        struct stat open {}, named {};
        return ::fstat(fd_, &open) == 0 && ::lstat(path_.constData(), &named) == 0 && open.st_dev == named.st_dev &&
               open.st_ino == named.st_ino;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    QByteArray path_;
    const struct stat* target_;  // the target's status; null when there is none yet
    int fd_ = -1;
    int error_ = 0;
    bool held_ = false;
    bool unlocked_ = false;
};

// Removes what killed replacements of the target left in the folder: its
// temporaries, and those of earlier versions once they are a minute old.
// Runs under the target's lock, so no running replacement's temporary goes.
void RemoveStaleTemporaries(const QString& folder, const QByteArray& prefix) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    const time_t aMinuteAgo = std::time(nullptr) - 60;
    while (const dirent* e = ::readdir(dir)) {
        const bool own = std::strncmp(e->d_name, prefix.constData(), std::size_t(prefix.size())) == 0 &&
                         IsSuffix(e->d_name + prefix.size());
        const bool earlier = std::strncmp(e->d_name, ".mbx-", 5) == 0 && IsSuffix(e->d_name + 5);
        if (!own && !earlier) continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (own || st.st_mtime < aMinuteAgo) ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(dir);
}

bool IsAccessError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Whether the folder's sticky bit keeps the saver from replacing or removing
// a file of it owned by another user.
bool IsStickyFolder(const QString& folder) {
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_ISVTX) && st.st_uid != ::geteuid();
}

FileReplaceResult Refused(FileReplaceRefusal refusal, const QString& folder, int error) {
    FileReplaceResult result = Failure(error);
    result.refusal = refusal;
    result.folder = folder;
    if (refusal == FileReplaceRefusal::Busy) result.hr = STG_E_LOCKVIOLATION;
    if (refusal == FileReplaceRefusal::FolderNotWritable || refusal == FileReplaceRefusal::StickyFolder)
        result.hr = E_ACCESSDENIED;
    return result;
}

// Why the lock could not be taken, as the replacement's result.
FileReplaceResult LockFailure(const ReplaceLock& lock, const QString& folder) {
    if (lock.error() == EWOULDBLOCK) return Refused(FileReplaceRefusal::Busy, folder, EWOULDBLOCK);
    if (lock.error() == EPERM && IsStickyFolder(folder)) return Refused(FileReplaceRefusal::StickyFolder, folder, EPERM);
    if (IsAccessError(lock.error())) return Refused(FileReplaceRefusal::FolderNotWritable, folder, lock.error());
    FileReplaceResult result = Failure(lock.error());
    result.folder = folder;
    return result;
}

// A new hidden file beside the target, or -1 with errno set.
int CreateTemporary(const QString& folder, const QByteArray& prefix, QByteArray* name) {
    for (int attempt = 0; attempt < 32; ++attempt) {
        QByteArray suffix(kSuffixLength, '\0');
        for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        *name = QFile::encodeName(folder) + '/' + prefix + suffix;
        const int fd = FileReplaceSystemCalls().open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The identity of the open file, or the error.
int Identify(int fd, FileIdentity* identity) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    *identity = FileIdentity::Of(st);
    return 0;
}

// Makes the folder's new entry durable; not every file system can, so
// failures are not reported.
void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileReplaceCalls& FileReplaceSystemCalls() {
    static FileReplaceCalls calls{SystemOpen, SystemPwrite, SystemFsync, SystemRename, SystemLockRecord};
    return calls;
}

FileIdentity FileIdentity::Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified) &&
           same(changed, other.changed);
}

FileReplaceResult ReplaceFile(const QString& path, const QByteArray& bytes, const FileReplaceCheck& check) {
    const QString target = ResolvedTarget(path);
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QByteArray prefix = TemporaryPrefix(info.fileName());

    struct stat old {};
    const bool exists = ::stat(nativeTarget.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        FileReplaceResult result = Refused(FileReplaceRefusal::NotAFile, folder, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        result.reason = FileKindName(old.st_mode);
        return result;
    }
    const ReplaceLock lock(QFile::encodeName(folder) + '/' + prefix + "lock", exists ? &old : nullptr);
    if (!lock.held() && !lock.unlocked()) return LockFailure(lock, folder);
    if (check) {
        FileReplaceResult refused = check();
        if (!refused.ok()) return refused;
    }
    // Unlocked, a running replacement's temporary cannot be told from a killed one's.
    if (lock.held()) RemoveStaleTemporaries(folder, prefix);

    QByteArray temporary;
    Fd file(CreateTemporary(folder, prefix, &temporary));
    if (file.get() < 0) {
        const int error = errno;
        if (IsAccessError(error)) return Refused(FileReplaceRefusal::FolderNotWritable, folder, error);
        return Failure(error);
    }
    if (exists) {
        GiveOwnerAndGroup(file.get(), old);
        ::fchmod(file.get(), old.st_mode & 07777);  // after the owner: a new owner clears set-id bits
    }
    int error = WriteAll(file.get(), bytes);
    if (!error) error = Sync(file.get());
    // The new file as it stands after the rename, which changes its status time.
    const Fd written(error ? -1 : ::dup(file.get()));
    if (!error && written.get() < 0) error = errno;
    if (const int closeError = file.close(); !error) error = closeError;
    // Another program may have written the file while the new one was written.
    if (!error && check) {
        FileReplaceResult refused = check();
        if (!refused.ok()) {
            ::unlink(temporary.constData());
            return refused;
        }
    }
    if (!error && FileReplaceSystemCalls().rename(temporary.constData(), nativeTarget.constData()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.constData());
        // Only the file's owner (or the folder's) may replace it in a sticky folder.
        if (error == EPERM && exists && old.st_uid != ::geteuid() && IsStickyFolder(folder))
            return Refused(FileReplaceRefusal::StickyFolder, folder, error);
        return Failure(error);
    }
    SyncFolder(folder);
    FileReplaceResult result;
    if (lock.unlocked()) result.unlockedReason = win::SystemReason(lock.error());
    Identify(written.get(), &result.written);  // left empty, it only costs the next look a read
    return result;
}

QString FileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("フォルダ");
    if (S_ISFIFO(mode)) return QStringLiteral("名前付きパイプ（FIFO）");
    if (S_ISSOCK(mode)) return QStringLiteral("ソケット");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("デバイス");
    if (S_ISLNK(mode)) return QStringLiteral("シンボリックリンク");
    return QStringLiteral("ファイル");
}

}  // namespace VelmoraCOMMON
