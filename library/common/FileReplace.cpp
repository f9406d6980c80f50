#include "common/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ctime>
#include <dirent.h>
#include <pwd.h>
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
int SystemLink(const char* from, const char* to) { return ::link(from, to); }
int SystemRenameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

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

bool IsAccessError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Whether the file system offers no record locks at all (NFS without its
// lock service, some FUSE file systems).
bool IsNoLockStorage(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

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

// How long a lock file whose maker cannot be asked counts as a save under way.
constexpr time_t kLeftLockSeconds = 30;
// How long a lock file the saver cannot open for writing may still be made
// at its name (on storage without hard links) before it is locked.
constexpr time_t kPublishingSeconds = 2;

bool IsNewerThan(const struct stat& st, time_t seconds) { return st.st_mtime > std::time(nullptr) - seconds; }
bool IsRecent(const struct stat& st) { return IsNewerThan(st, kLeftLockSeconds); }

QByteArray HostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// What a lock file holds: its maker, "host process".
QByteArray HolderLine() { return HostName() + ' ' + QByteArray::number(qint64(::getpid())) + '\n'; }

// The maker a lock file open as fd names, "host process"; empty when it names none.
QByteArray HolderOf(int fd) {
    char text[300] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    const QByteArray line = QByteArray(text, n > 0 ? int(n) : 0).trimmed();
    const QList<QByteArray> words = line.split(' ');
    bool isNumber = false;
    const qint64 pid = words.size() == 2 ? words[1].toLongLong(&isNumber) : 0;
    return isNumber && pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? line : QByteArray();
}

// Whether the maker `holder` of a lock file may still run: its process, when
// it ran on this host; else whether the file `st` is recent.
bool HolderMayRun(const QByteArray& holder, const struct stat& st) {
    const QList<QByteArray> words = holder.split(' ');
    if (words.size() == 2 && words[0] == HostName()) return ::kill(pid_t(words[1].toLongLong()), 0) == 0 || errno == EPERM;
    return IsRecent(st);
}

// 0 or the error of taking an exclusive record lock on the whole file.
int LockRecord(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return FileReplaceSystemCalls().lockRecord(fd, F_OFD_SETLK, &whole) == 0 ? 0 : errno;
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the file open as fd is the one at path.
bool IsAtPath(int fd, const char* path) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Removes the marker at path when its maker is gone: nobody holds its record
// lock, or, without record locks, the process it names is gone. One the
// saver cannot open goes once it is old.
void RemoveLeftMarker(const char* path) {
    const Fd fd(FileReplaceSystemCalls().open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    struct stat st {};
    if (fd.get() < 0) {
        if ((errno == EACCES || errno == EPERM) && ::lstat(path, &st) == 0 && S_ISREG(st.st_mode) && !IsRecent(st))
            ::unlink(path);
        return;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int error = LockRecord(fd.get());
    const bool left = error == 0 || (IsNoLockStorage(error) && !HolderMayRun(HolderOf(fd.get()), st));
    if (left && IsAtPath(fd.get(), path)) ::unlink(path);
}

// Gives the lock file its name, never over another one; 0, the error, or
// ENOTSUP where the storage has neither hard links nor rename flags.
int Link(const QByteArray& made, const QByteArray& path) {
    const FileReplaceCalls& calls = FileReplaceSystemCalls();
    int error = calls.link(made.constData(), path.constData()) == 0 ? 0 : errno;
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {  // no hard links (FAT, FUSE)
        error = calls.renameNoReplace(made.constData(), path.constData()) == 0 ? 0 : errno;
        if (!error) return 0;
        if (error == EINVAL || error == EOPNOTSUPP || error == ENOSYS) error = ENOTSUP;  // no rename flags either
    }
    ::unlink(made.constData());
    return error;
}

// The exclusive lock of one target for one replacement: the target's lock
// file, which goes with the lock. A lock file is published only complete:
// made under a temporary name, given mode 0666 (so that every writer of the
// target can open and lock it, whatever the umask of its maker) and the
// target's owner and group where the system lets the saver, record-locked,
// and then linked to its name. So a lock file nobody holds is one that a
// killed replacement left; it is locked and used as it is. One the saver
// cannot open for writing (an earlier version's, or another account's still
// being made at its name) is looked at: held or just changed, it is waited
// for; left, it is removed and made anew.
//
// Where neither a hard link nor a rename without replacing works, the lock
// file is made at its name (O_EXCL) and completed there; whoever locks it
// first holds it.
//
// Storage without record locks is locked by the lock file itself: whoever
// makes it holds the lock. Such a lock file names its maker (host and
// process) and has the target's owner, group and mode; it is left when that
// process is gone, or, made on another host, once it is older than
// kLeftLockSeconds.
//
// A left lock file is removed by one replacement at a time: it first makes
// and locks the marker "<lock file>-<inode>"; a marker whose maker is gone
// is removed. Waiting ends after a few seconds (error() EWOULDBLOCK).
class ReplaceLock {
public:
    ReplaceLock(const QString& folder, const QByteArray& prefix, const struct stat* target)
        : folder_(folder), prefix_(prefix), path_(QFile::encodeName(folder) + '/' + prefix + "lock"), target_(target) {
        using namespace std::chrono;
        const auto giveUp = steady_clock::now() + seconds(5);
        for (;;) {
            if (TryOnce()) return;
            if (steady_clock::now() > giveUp) return;
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;
    ~ReplaceLock() {
        // Removed while still held: a waiting replacement finds it gone and makes a new one.
        if (held_ && IsAtPath(fd_, path_.constData())) ::unlink(path_.constData());
        Close();
    }
    bool held() const { return held_; }
    // Held on storage without record locks: their error (ENOLCK), else 0.
    int noRecordLocks() const { return noRecordLocks_; }
    // Why the lock is not held: EWOULDBLOCK when another replacement keeps
    // it, else the error of making, locking or removing the lock file.
    int error() const { return error_; }
    // What is at the lock file's name instead of a file (its mode), else 0.
    mode_t inTheWay() const { return inTheWay_; }
    // A left lock file that the saver can neither use nor remove.
    bool stuck() const { return stuck_; }
    // What is in the way, or the stuck lock file: its status.
    const struct stat& blocker() const { return blocker_; }
    // Without record locks: the maker the lock file last waited for names.
    const QByteArray& holder() const { return holder_; }
    QString path() const { return QFile::decodeName(path_); }

private:
    // One attempt: true when it is decided (held or failed for good), false
    // to try again.
    bool TryOnce() {
        holder_.clear();
        // Without O_CREAT: fs.protected_regular refuses opening another
        // user's file in a sticky folder with O_CREAT, even where it may be written.
        fd_ = FileReplaceSystemCalls().open(path_.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
        if (fd_ >= 0) return LockTheFileAtPath();
        error_ = errno;
        if (error_ == ENOENT) return Publish();
        if (error_ == EACCES || error_ == EPERM) {
            if (::access(path_.constData(), F_OK) != 0) return true;  // the folder is closed to the saver
            return LookAtForeignLock();
        }
        struct stat st {};
        if (::lstat(path_.constData(), &st) == 0 && !S_ISREG(st.st_mode)) InTheWay(st);
        return true;
    }
    void InTheWay(const struct stat& st) {
        inTheWay_ = st.st_mode;
        blocker_ = st;
    }
    bool LockTheFileAtPath() {
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode)) {
            InTheWay(st);
            Close();
            return true;
        }
        const int error = LockRecord(fd_);
        if (error == 0) {
            if (!IsAtPath(fd_, path_.constData())) return Retry();  // removed by the replacement that held it
            held_ = true;
            return true;
        }
        if (IsNoLockStorage(error)) {
            noRecordLocks_ = error;
            holder_ = HolderOf(fd_);
            const bool mayRun = HolderMayRun(holder_, st);
            Close();
            return mayRun ? Retry() : RemoveLeft(st);
        }
        Close();
        if (error == EAGAIN || error == EACCES || error == EINTR) return Retry();
        error_ = error;
        return true;
    }
    // A lock file the saver cannot open for writing.
    bool LookAtForeignLock() {
        struct stat st {};
        const Fd fd(::open(path_.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) {
            if (::lstat(path_.constData(), &st) != 0) return Retry();
            // Unreadable, so no lock file of this version: its age tells.
            return IsRecent(st) ? Retry() : RemoveLeft(st);
        }
        ::fstat(fd.get(), &st);
        if (!S_ISREG(st.st_mode)) {
            InTheWay(st);
            return true;
        }
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        bool mayRun = true;
        if (FileReplaceSystemCalls().lockRecord(fd.get(), F_OFD_GETLK, &probe) == 0) {
            // One just made at its name may not be locked yet.
            mayRun = probe.l_type != F_UNLCK || IsNewerThan(st, kPublishingSeconds);
        } else if (IsNoLockStorage(errno)) {
            noRecordLocks_ = errno;
            holder_ = HolderOf(fd.get());
            mayRun = HolderMayRun(holder_, st);
        }
        return mayRun ? Retry() : RemoveLeft(st);
    }
    // Removes the left lock file `left` unless another replacement does.
    bool RemoveLeft(const struct stat& left) {
        const QByteArray marker = path_ + '-' + QByteArray::number(qulonglong(left.st_ino), 16);
        const Fd fd(FileReplaceSystemCalls().open(marker.constData(),
                                                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST) RemoveLeftMarker(marker.constData());
            return Retry();
        }
        if (!TakeMarker(fd.get(), marker)) return Retry();
        struct stat now {};
        if (::lstat(path_.constData(), &now) == 0 && IsSameFile(now, left) && ::unlink(path_.constData()) != 0 &&
            errno != ENOENT) {
            error_ = errno;
            stuck_ = true;
            blocker_ = left;
        }
        if (IsAtPath(fd.get(), marker.constData())) ::unlink(marker.constData());
        return stuck_ || Retry();
    }
    // Completes the marker just made as fd; false when another replacement
    // took it as left meanwhile.
    static bool TakeMarker(int fd, const QByteArray& marker) {
        const QByteArray holder = HolderLine();
        (void)!::write(fd, holder.constData(), size_t(holder.size()));
        const int error = LockRecord(fd);
        if (error == 0) ::fchmod(fd, 0666);  // so that any replacement may take it over once left
        return (error == 0 || IsNoLockStorage(error)) && IsAtPath(fd, marker.constData());
    }
    // Writes the maker, the owner, the mode and the record lock into the
    // lock file being made, open as fd_; 0 or the error of locking it.
    int Complete() {
        const QByteArray holder = HolderLine();
        (void)!::write(fd_, holder.constData(), size_t(holder.size()));
        if (target_) GiveOwnerAndGroup(fd_, *target_);
        const int error = LockRecord(fd_);
        if (error && !IsNoLockStorage(error)) return error;
        noRecordLocks_ = error;
        // Without record locks the lock file is the lock: only writers of the target may move it.
        if (!noRecordLocks_)
            ::fchmod(fd_, 0666);
        else if (target_)
            ::fchmod(fd_, target_->st_mode & 0666);
        return 0;
    }
    // Makes the lock file, complete and locked, where there is none.
    bool Publish() {
        QByteArray made;
        fd_ = CreateTemporary(folder_, prefix_, &made);
        if (fd_ < 0) {
            error_ = errno;
            return true;
        }
        if (const int error = Complete()) {
            ::unlink(made.constData());
            error_ = error;
            Close();
            return true;
        }
        const int linkError = Link(made, path_);
        if (linkError == ENOTSUP) {
            Close();
            return PublishAtName();
        }
        if (linkError == EEXIST || linkError == ENOENT) return Retry();  // another one's, or taken as a killed one's temporary
        if (linkError) {
            error_ = linkError;
            Close();
            return true;
        }
        held_ = true;
        return true;
    }
    // Makes the lock file at its name and completes it there.
    bool PublishAtName() {
        fd_ = FileReplaceSystemCalls().open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            error_ = errno;
            // Made by another replacement meanwhile (one of another user's
            // is refused with EACCES in a sticky folder).
            const bool madeMeanwhile = error_ == EEXIST || (IsAccessError(error_) && ::access(path_.constData(), F_OK) == 0);
            return madeMeanwhile ? Retry() : true;
        }
        const int error = Complete();
        if (error == EAGAIN || error == EACCES) return Retry();  // another replacement locked it first and holds it
        if (error) {
            if (IsAtPath(fd_, path_.constData())) ::unlink(path_.constData());
            error_ = error;
            Close();
            return true;
        }
        if (!IsAtPath(fd_, path_.constData())) return Retry();  // removed as left before it was locked
        held_ = true;
        return true;
    }
    bool Retry() {
        Close();
        error_ = EWOULDBLOCK;
        return false;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    QString folder_;
    QByteArray prefix_;
    QByteArray path_;
    const struct stat* target_;  // the target's status; null when there is none yet
    int fd_ = -1;
    int error_ = 0;
    int noRecordLocks_ = 0;
    mode_t inTheWay_ = 0;
    bool held_ = false;
    bool stuck_ = false;
    struct stat blocker_ {};
    QByteArray holder_;
};

// Removes what killed replacements of the target left in the folder: its
// temporaries, those of earlier versions once they are a minute old, and the
// markers of its lock file whose makers are gone, whatever lock file they
// were made for. Runs under the target's lock, so no running replacement's
// temporary goes.
void RemoveStaleTemporaries(const QString& folder, const QByteArray& prefix) {
    const QByteArray nativeFolder = QFile::encodeName(folder);
    DIR* dir = ::opendir(nativeFolder.constData());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    const time_t aMinuteAgo = std::time(nullptr) - 60;
    const QByteArray marker = prefix + "lock-";
    while (const dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, marker.constData(), std::size_t(marker.size())) == 0) {
            RemoveLeftMarker(QByteArray(nativeFolder + '/' + e->d_name).constData());
            continue;
        }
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
    if (refusal == FileReplaceRefusal::FolderNotWritable || refusal == FileReplaceRefusal::StickyFolder ||
        refusal == FileReplaceRefusal::LockLeft || refusal == FileReplaceRefusal::Unreadable)
        result.hr = E_ACCESSDENIED;
    return result;
}

// The name of the user uid, or its number where it has none.
QString UserName(uid_t uid) {
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("ユーザーID %1").arg(uid);
}

// Whether the saver may move or remove `entry` of the folder.
bool MayMove(const QString& folder, const struct stat& entry) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(folder);
    if (::stat(native.constData(), &st) != 0) return false;
    const uid_t saver = ::geteuid();
    if (saver == 0) return true;
    return ::faccessat(AT_FDCWD, native.constData(), W_OK | X_OK, AT_EACCESS) == 0 &&
           (!(st.st_mode & S_ISVTX) || entry.st_uid == saver || st.st_uid == saver);
}

// Names the owners of `entry` and of the folder, whom the user must ask.
void NameOwners(FileReplaceResult& result, const QString& folder, const struct stat& entry) {
    struct stat st {};
    result.owner = UserName(entry.st_uid);
    result.folderOwner = ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? UserName(st.st_uid) : QString();
}

// Why the lock could not be taken, as the replacement's result.
FileReplaceResult LockFailure(const ReplaceLock& lock, const QString& folder) {
    if (lock.error() == EWOULDBLOCK) {
        FileReplaceResult result = Refused(FileReplaceRefusal::Busy, folder, EWOULDBLOCK);
        result.lockFile = lock.path();
        result.lockHolder = QString::fromLocal8Bit(lock.holder());
        return result;
    }
    if (lock.inTheWay() || lock.stuck()) {
        FileReplaceResult result = lock.stuck() ? Refused(FileReplaceRefusal::LockLeft, folder, lock.error())
                                                : Refused(FileReplaceRefusal::LockInTheWay, folder, EINVAL);
        if (lock.inTheWay()) result.reason = FileKindName(lock.inTheWay());
        result.lockFile = lock.path();
        if (lock.stuck() || !MayMove(folder, lock.blocker())) NameOwners(result, folder, lock.blocker());
        return result;
    }
    if (IsAccessError(lock.error())) return Refused(FileReplaceRefusal::FolderNotWritable, folder, lock.error());
    FileReplaceResult result = Failure(lock.error());
    result.folder = folder;
    return result;
}

// Refuses to replace the file at path that the saver cannot read: what it
// holds would be lost unseen.
FileReplaceResult UnreadableRefusal(const QByteArray& path, const QString& folder) {
    const Fd fd(FileReplaceSystemCalls().open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    const int error = fd.get() < 0 ? errno : 0;
    if (error != EACCES && error != EPERM) return {};
    FileReplaceResult result = Refused(FileReplaceRefusal::Unreadable, folder, error);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) NameOwners(result, folder, st);
    return result;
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
    static FileReplaceCalls calls{SystemOpen, SystemPwrite, SystemFsync, SystemRename,
                                  SystemLockRecord, SystemLink, SystemRenameNoReplace};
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
    // Only the file's owner (or the folder's) may replace it in a sticky folder.
    if (exists && old.st_uid != ::geteuid() && ::geteuid() != 0 && IsStickyFolder(folder))
        return Refused(FileReplaceRefusal::StickyFolder, folder, EPERM);
    const ReplaceLock lock(folder, prefix, exists ? &old : nullptr);
    if (!lock.held()) return LockFailure(lock, folder);
    if (exists) {
        FileReplaceResult refused = UnreadableRefusal(nativeTarget, folder);
        if (!refused.ok()) return refused;
    }
    if (check) {
        FileReplaceResult refused = check();
        if (!refused.ok()) return refused;
    }
    RemoveStaleTemporaries(folder, prefix);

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
        return Failure(error);
    }
    SyncFolder(folder);
    FileReplaceResult result;
    if (lock.noRecordLocks()) result.noRecordLocksReason = win::SystemReason(lock.noRecordLocks());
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
