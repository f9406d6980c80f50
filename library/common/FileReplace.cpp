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
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace VelmoraCOMMON {
namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SystemPwrite(int fd, const void* data, size_t size, off_t offset) { return ::pwrite(fd, data, size, offset); }
int SystemFsync(int fd) { return ::fsync(fd); }
int SystemRename(const char* from, const char* to) { return ::rename(from, to); }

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
    result.reason = QString::fromLocal8Bit(std::strerror(error));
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

// The exclusive lock of the target's folder for one replacement; released
// when it goes. Not held when the folder cannot be opened or another
// replacement keeps it longer than a few seconds.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        using namespace std::chrono;
        const auto giveUp = steady_clock::now() + seconds(5);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || steady_clock::now() > giveUp) return;
            std::this_thread::sleep_for(milliseconds(10));
        }
        held_ = true;
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool held() const { return held_; }

    // Removes what killed replacements of the target left in the folder: its
    // temporaries, and those of earlier versions once they are a minute old.
    void RemoveStaleTemporaries(const QByteArray& prefix) const {
        const int fd = ::dup(fd_);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0) ::close(fd);
            return;
        }
        const time_t aMinuteAgo = std::time(nullptr) - 60;
        while (const dirent* e = ::readdir(dir)) {
            const bool own = std::strncmp(e->d_name, prefix.constData(), std::size_t(prefix.size())) == 0 &&
                             IsSuffix(e->d_name + prefix.size());
            const bool earlier = std::strncmp(e->d_name, ".mbx-", 5) == 0 && IsSuffix(e->d_name + 5);
            if (!own && !earlier) continue;
            struct stat st {};
            if (::fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            if (own || st.st_mtime < aMinuteAgo) ::unlinkat(fd_, e->d_name, 0);
        }
        ::closedir(dir);
    }

private:
    int fd_;
    bool held_ = false;
};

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

FileReplaceResult WriteInPlace(const QByteArray& target, const QByteArray& bytes) {
    Fd file(FileReplaceSystemCalls().open(target.constData(), O_RDWR | O_CLOEXEC, 0));
    if (file.get() < 0) return Failure(errno);
    QByteArray old;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure(errno);
        if (n == 0) break;
        old.append(buffer, n);
    }
    // Space for the longer text first, so a full disk stops the write before it begins.
    if (bytes.size() > old.size()) {
        const int error = ::posix_fallocate(file.get(), 0, off_t(bytes.size()));
        if (error && error != EOPNOTSUPP && error != EINVAL) return Failure(error);
    }
    int error = WriteAll(file.get(), bytes);
    if (!error && ::ftruncate(file.get(), off_t(bytes.size())) != 0) error = errno;
    if (!error) error = Sync(file.get());
    if (error) {
        WriteAll(file.get(), old);
        ::ftruncate(file.get(), off_t(old.size()));
        Sync(file.get());
        return Failure(error);
    }
    FileReplaceResult result;
    if (const int identifyError = Identify(file.get(), &result.written)) return Failure(identifyError);
    if (const int closeError = file.close()) return Failure(closeError);
    return result;
}

}  // namespace

FileReplaceCalls& FileReplaceSystemCalls() {
    static FileReplaceCalls calls{SystemOpen, SystemPwrite, SystemFsync, SystemRename};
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
    const FolderLock lock(folder);
    if (check) {
        FileReplaceResult refused = check();
        if (!refused.ok()) return refused;
    }
    if (lock.held()) lock.RemoveStaleTemporaries(prefix);

    struct stat old {};
    const bool exists = ::stat(nativeTarget.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return Failure(EISDIR);
    QByteArray temporary;
    Fd file(CreateTemporary(folder, prefix, &temporary));
    if (file.get() < 0) {
        const int error = errno;
        if (exists && S_ISREG(old.st_mode)) return WriteInPlace(nativeTarget, bytes);
        return Failure(error);
    }
    if (exists) ::fchmod(file.get(), old.st_mode & 07777);
    int error = WriteAll(file.get(), bytes);
    if (!error) error = Sync(file.get());
    // The new file as it stands after the rename, which changes its status time.
    const Fd written(error ? -1 : ::dup(file.get()));
    if (!error && written.get() < 0) error = errno;
    if (const int closeError = file.close(); !error) error = closeError;
    if (!error && FileReplaceSystemCalls().rename(temporary.constData(), nativeTarget.constData()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return Failure(error);
    }
    SyncFolder(folder);
    FileReplaceResult result;
    Identify(written.get(), &result.written);  // left empty, it only costs the next look a read
    return result;
}

}  // namespace VelmoraCOMMON
