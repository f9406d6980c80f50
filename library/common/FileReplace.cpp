#include "common/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

FileReplaceResult Failure(int error) { return {HresultOf(error), QString::fromLocal8Bit(std::strerror(error))}; }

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

// A new hidden file beside the target, or -1 with errno set.
int CreateTemporary(const QString& folder, QByteArray* name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 32; ++attempt) {
        QByteArray suffix(6, '\0');
        for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        *name = QFile::encodeName(folder) + "/.mbx-" + suffix;
        const int fd = FileReplaceSystemCalls().open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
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
    if (const int closeError = file.close()) return Failure(closeError);
    return {};
}

}  // namespace

FileReplaceCalls& FileReplaceSystemCalls() {
    static FileReplaceCalls calls{SystemOpen, SystemPwrite, SystemFsync, SystemRename};
    return calls;
}

FileReplaceResult ReplaceFile(const QString& path, const QByteArray& bytes) {
    const QString target = ResolvedTarget(path);
    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(nativeTarget.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return Failure(EISDIR);
    const QString folder = QFileInfo(target).absolutePath();

    QByteArray temporary;
    Fd file(CreateTemporary(folder, &temporary));
    if (file.get() < 0) {
        const int error = errno;
        if (exists && S_ISREG(old.st_mode)) return WriteInPlace(nativeTarget, bytes);
        return Failure(error);
    }
    if (exists) ::fchmod(file.get(), old.st_mode & 07777);
    int error = WriteAll(file.get(), bytes);
    if (!error) error = Sync(file.get());
    if (const int closeError = file.close(); !error) error = closeError;
    if (!error && FileReplaceSystemCalls().rename(temporary.constData(), nativeTarget.constData()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return Failure(error);
    }
    SyncFolder(folder);
    return {};
}

}  // namespace VelmoraCOMMON
