/*
 * Records what a file held when it was read, so that it can later tell whether the file was
 * changed or removed since. ReadFileWithIdentity reads the bytes together with the identity that
 * belongs to them. FileStamp::Of keeps that identity, a hash of the bytes and the time of taking.
 * Look trusts an equal identity only when it proves the bytes, and otherwise reads and hashes the
 * file again.
 */
#include "common/FileStamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "win/filetimes.h"

namespace VelmoraCOMMON {
namespace {

QByteArray Hash(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256); }

timespec Now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

std::int64_t Nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Reads an open file to its end; 0 or the error (EFBIG past maxBytes).
int ReadAll(int fd, off_t sizeHint, off_t maxBytes, QByteArray& bytes) {
    bytes.clear();
    bytes.reserve(qsizetype(sizeHint));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        // Each append keeps bytes within maxBytes, so this difference never goes negative.
        if (n > maxBytes - bytes.size()) return EFBIG;  // grown while it was read
        bytes.append(buffer, n);
    }
}

}  // namespace

int ReadFileWithIdentity(const QString& path, QByteArray& bytes, FileIdentity& identity, off_t maxBytes) {
    // Not blocking: a pipe in the file's place must not hang the reader.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // At most three reads; if the file never holds still, the last read's bytes and identity are
    // returned with error 0.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat before {}, after {};
        if (::fstat(fd, &before) != 0) {
            error = errno;
            break;
        }
        // A folder, FIFO or device counts as EISDIR, which Look takes as Removed.
        if (!S_ISREG(before.st_mode)) {
            error = EISDIR;
            break;
        }
        if (before.st_size > maxBytes) {
            error = EFBIG;
            break;
        }
        if (::lseek(fd, 0, SEEK_SET) < 0 || (error = ReadAll(fd, before.st_size, maxBytes, bytes)) != 0) {
            if (!error) error = errno;
            break;
        }
        if (::fstat(fd, &after) != 0) {
            error = errno;
            break;
        }
        // Written in place while it was read: read it again.
        identity = FileIdentity::Of(after);
        // Equal identities before and after, and a byte count matching the size, tie this identity
        // to exactly these bytes.
        if (FileIdentity::Of(before) == identity && after.st_size == bytes.size()) break;
    }
    ::close(fd);
    return error;
}

FileStamp FileStamp::Of(const QString& path, const FileIdentity& identity, const QByteArray& bytes) {
    FileStamp stamp;
    stamp.m_strPath = path;
    stamp.m_bKnown = true;
    stamp.m_bExisted = true;
    stamp.m_identity = identity;
    stamp.m_hash = Hash(bytes);
    // IdentityIsProof needs this step to judge whether a later write could leave the same times.
    stamp.m_fileSystemStepNs = FileSystemTimeStepNs(path);
    stamp.m_takenAt = Now();
    return stamp;
}

FileStamp FileStamp::Missing(const QString& path) {
    FileStamp stamp;
    stamp.m_strPath = path;
    stamp.m_bKnown = true;
    stamp.m_takenAt = Now();
    return stamp;
}

// Without a hash, Look reports any regular file at the path as Changed.
FileStamp FileStamp::Unread(const QString& path) {
    FileStamp stamp;
    stamp.m_strPath = path;
    stamp.m_bKnown = true;
    stamp.m_bExisted = true;
    stamp.m_takenAt = Now();
    return stamp;
}

// With a resolution of 1 s and a stamp taken 0.3 s after the status change, the result is false,
// so Look rereads and hashes.
bool FileStamp::IdentityIsProof() const {
    const std::int64_t changed = Nanoseconds(m_identity.changed);
    return Nanoseconds(m_takenAt) - changed >
           FileTimeResolutionNs(m_fileSystemStepNs, Nanoseconds(m_identity.modified), changed);
}

FileChange FileStamp::Look() {
    struct stat st {};
    // stat follows a symbolic link, so the file it points to is checked.
    const bool regular = ::stat(QFile::encodeName(m_strPath).constData(), &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) return m_bExisted ? FileChange::Removed : FileChange::None;
    if (!m_bExisted || m_hash.isEmpty() || st.st_size != m_identity.size) return FileChange::Changed;
    if (FileIdentity::Of(st) == m_identity && IdentityIsProof()) return FileChange::None;

    QByteArray bytes;
    FileIdentity identity;
    if (const int error = ReadFileWithIdentity(m_strPath, bytes, identity))
        return error == ENOENT || error == EISDIR ? FileChange::Removed : FileChange::Changed;
    if (Hash(bytes) != m_hash) return FileChange::Changed;
    // A matching hash refreshes the identity and the time, so a later Look can skip the read once
    // the identity is proof.
    m_identity = identity;
    m_takenAt = Now();
    return FileChange::None;
}

}  // namespace VelmoraCOMMON
