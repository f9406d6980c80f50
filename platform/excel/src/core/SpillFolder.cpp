#include "core/SpillFolder.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace excel {

namespace {

const char kPattern[] = "/mobrix-xl-XXXXXX";

// The folder at path opened and locked exclusively (waiting, or not when
// `wait` is false); -1 when it cannot be.
int lockFolder(const QString& path, bool wait) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether path still names the folder open at fd (not removed meanwhile).
bool stillNamed(const QString& path, int fd) {
    struct stat named {}, held {};
    return ::lstat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

}  // namespace

SpillFolder::SpillFolder() {
    const QString temp = QDir::tempPath();
    removeStaleSpillFolders(temp);
    for (int attempt = 0; attempt < 3 && !dir_; ++attempt) {
        auto dir = std::make_unique<QTemporaryDir>(temp + QLatin1String(kPattern));
        if (!dir->isValid()) return;
        const int fd = lockFolder(dir->path(), true);
        if (fd >= 0 && stillNamed(dir->path(), fd)) {
            dir_ = std::move(dir);
            lockFd_ = fd;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
}

SpillFolder::~SpillFolder() {
    if (dir_) dir_->remove();
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock, after the folder is gone
}

void removeStaleSpillFolders(const QString& tempFolder) {
    const QDir temp(tempFolder);
    const QStringList names = temp.entryList({QStringLiteral("mobrix-xl-??????")}, QDir::Dirs | QDir::NoSymLinks |
                                                                                       QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = temp.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int fd = lockFolder(path, false);
        if (fd < 0) continue;  // owned by a live process (or not ours to open)
        if (stillNamed(path, fd)) QDir(path).removeRecursively();
        ::close(fd);
    }
}

}  // namespace excel
