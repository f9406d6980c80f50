#include "core/AtomicSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "win/systemreason.h"

namespace excel {

namespace {

// The file a chain of links leads to (the path itself when it is no link).
QString followLinks(QString path) {
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink()) break;
        path = info.symLinkTarget();
    }
    return path;
}

// ".~xl" and a hash of the workbook's file name: the same in every process.
QByteArray tempPrefix(const QString& fileName) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : fileName.toUtf8()) h = (h ^ std::uint8_t(c)) * 16777619u;
    return ".~xl" + QByteArray::number(h, 16).rightJustified(8, '0') + '.';
}

}  // namespace

Status fileExists() {
    return {STG_E_FILEALREADYEXISTS, QStringLiteral("ファイルが既に存在します。既存のファイルは上書きしません")};
}

AtomicSave::AtomicSave(const QString& target, Mode mode)
    : mode_(mode), target_(QFileInfo(target).absoluteFilePath()) {
    if (mode_ == Mode::Replace) target_ = followLinks(target_);
    const QFileInfo info(target_);
    const QByteArray prefix = tempPrefix(info.fileName());
    dirFd_ = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ >= 0 && ::flock(dirFd_, LOCK_EX | LOCK_NB) == 0) {
        removeStaleTemporaries(prefix, info.fileName());
        ::flock(dirFd_, LOCK_SH);
    } else if (dirFd_ >= 0) {
        ::flock(dirFd_, LOCK_SH);  // another save is writing here: leave its files alone
    }
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = prefix;
        for (int i = 0; i < 6; ++i) name += kChars[QRandomGenerator::global()->bounded(36)];
        temp_ = info.absolutePath() + u'/' + QString::fromLatin1(name);
        if (!QFileInfo::exists(temp_)) break;
    }
}

AtomicSave::~AtomicSave() {
    ::unlink(QFile::encodeName(temp_).constData());  // after a rename the name is already gone
    if (dirFd_ >= 0) ::close(dirFd_);                // releases the lock
}

void AtomicSave::removeStaleTemporaries(const QByteArray& prefix, const QString& fileName) {
    // Earlier versions named them ".~NAME.XXXXXXXX.tmp" (libzip's: the same and ".XXXXXX").
    const QRegularExpression earlier(QStringLiteral("^\\.~") + QRegularExpression::escape(fileName) +
                                     QStringLiteral("\\.[0-9a-f]{8}\\.tmp(\\.[A-Za-z0-9]{6})?$"));
    const int fd = ::dup(dirFd_);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, prefix.constData(), std::size_t(prefix.size())) != 0 &&
            !earlier.match(QFile::decodeName(e->d_name)).hasMatch())
            continue;
        struct stat st;
        if (::fstatat(dirFd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd_, e->d_name, 0);
    }
    ::closedir(dir);
}

Status AtomicSave::commit() {
    const QByteArray temp = QFile::encodeName(temp_);
    const QByteArray target = QFile::encodeName(target_);
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    // A system failure is described by its reason alone: the caller names the file.
    const Status unflushed{STG_E_WRITEFAULT, win::SystemReason(errno)};
    if (fd >= 0) ::close(fd);
    if (!flushed) return unflushed;
    if (mode_ == Mode::Replace) {
        struct stat old;
        if (::stat(target.constData(), &old) == 0) ::chmod(temp.constData(), old.st_mode & 07777);
        if (::rename(temp.constData(), target.constData()) != 0)
            return {STG_E_WRITEFAULT, win::SystemReason(errno)};
    } else if (::link(temp.constData(), target.constData()) != 0) {
        if (errno == EEXIST)
            return fileExists();
        return {STG_E_WRITEFAULT, win::SystemReason(errno)};
    }
    if (dirFd_ >= 0) ::fsync(dirFd_);  // the new name itself reaches the disk
    return {};
}

}  // namespace excel
