/*
 * Writes a file through a temporary sibling. The constructor creates a hidden, randomly named file
 * in the target's folder. Write appends bytes to it, and Commit syncs, closes and renames it over
 * the target. The first errno is kept in m_error, so later Writes do nothing and Commit reports
 * it. The destructor unlinks the temporary file unless Commit cleared its name.
 */
#include "engine/image/ResultFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "win/systemreason.h"

namespace VelmoraIMAGE {

ResultFile::WriteCall& ResultFile::SystemWrite() {
    // Static, so a replacement a test stores here stays in force for every later Write.
    static WriteCall call = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
    return call;
}

ResultFile::ResultFile(const QString& path) : m_target(QFile::encodeName(path)) {
    // A short name, so that it fits wherever the target's name fits.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // O_EXCL makes open fail with EEXIST when the random name is taken; only then is another name
    // tried, at most 100 times, and any other error ends the loop at once.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = folder + "/.~bmp";
        for (int i = 0; i < 6; ++i) m_temp += kChars[QRandomGenerator::global()->bounded(36)];
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        m_error = m_fd < 0 ? errno : 0;
        if (m_error != EEXIST) break;
    }
    // Cleared so the destructor never unlinks a file this object did not create.
    if (m_fd < 0) m_temp.clear();
}

ResultFile::~ResultFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temp.isEmpty()) ::unlink(m_temp.constData());
}

bool ResultFile::Write(const void* data, qint64 size) {
    const char* p = static_cast<const char*>(data);
    while (m_error == 0 && size > 0) {
        const ssize_t got = SystemWrite()(m_fd, p, size_t(size));
        // A write interrupted before any byte was written is simply retried.
        if (got < 0 && errno == EINTR) continue;
        // A write of zero bytes is turned into EIO, so the loop cannot spin without progress.
        if (got <= 0) {
            m_error = got < 0 ? errno : EIO;
            break;
        }
        p += got;
        size -= got;
    }
    return m_error == 0;
}

QString ResultFile::Commit() {
    if (m_error == 0 && ::fsync(m_fd) != 0) m_error = errno;
    if (m_fd >= 0 && ::close(m_fd) != 0 && m_error == 0) m_error = errno;
    m_fd = -1;
    // Reached only after a successful sync and close, so the target name is given only to fully
    // flushed bytes.
    if (m_error == 0 && ::rename(m_temp.constData(), m_target.constData()) != 0) m_error = errno;
    if (m_error != 0) return win::SystemReason(m_error);
    m_temp.clear();  // it is the target now
    return QString();
}

}  // namespace VelmoraIMAGE
