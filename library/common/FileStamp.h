// What a file held when this program last read or wrote it, to tell later
// whether another program has changed it since.
//
// The system's identity of the file (FileIdentity) answers quickly when it is
// unchanged and the file's last change lies clearly before the stamp was
// taken (more than the resolution of the file's times, win/filetimes.h: 50 ms
// on the local file systems that keep nanoseconds, a second where the times
// are whole seconds, two on FAT and unknown storage); a change within that
// resolution could leave it unchanged, so otherwise, and whenever the
// identity differs, the file's bytes are read and compared (by a hash kept
// of them). A file that was there but could not be read is changed as far
// as anyone can tell: its bytes are not known.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <limits>
#include <sys/types.h>

#include "common/FileReplace.h"

namespace VelmoraCOMMON {

// Reads the whole file at path and the identity of what was read. 0, or the
// error (ENOENT: no such file; EISDIR: not a regular file; EFBIG: more than
// maxBytes, found before reading them).
int ReadFileWithIdentity(const QString& path, QByteArray& bytes, FileIdentity& identity,
                         off_t maxBytes = std::numeric_limits<off_t>::max());

enum class FileChange {
    None,     // the same bytes, or still no file
    Changed,  // other bytes, or a file where there was none
    Removed,  // no regular file any more where there was one
};

class FileStamp {
public:
    FileStamp() = default;  // stamps no file
    // The file at path held `bytes` when it had `identity`, just now.
    static FileStamp Of(const QString& path, const FileIdentity& identity, const QByteArray& bytes);
    // There was no file at path just now.
    static FileStamp Missing(const QString& path);
    // There was a file at path just now, but it could not be read.
    static FileStamp Unread(const QString& path);

    // Whether this stamps the file at path.
    bool IsFor(const QString& path) const { return m_bKnown && m_strPath == path; }
    // Whether both stamp the same bytes of the same file.
    bool SameBytes(const FileStamp& other) const {
        return m_bKnown && other.m_bKnown && m_bExisted && other.m_bExisted && !m_hash.isEmpty() &&
               m_strPath == other.m_strPath && m_hash == other.m_hash;
    }
    // How the file differs from the stamp now (a file of another size
    // without reading it; any file where one was not read). A file found
    // unchanged after its bytes were compared is stamped again, so the next
    // look is quick once its last change is old enough.
    FileChange Look();

private:
    // Whether an unchanged identity alone proves unchanged bytes.
    bool IdentityIsProof() const;

    QString m_strPath;
    bool m_bKnown = false;
    bool m_bExisted = false;
    FileIdentity m_identity;
    QByteArray m_hash;  // empty for a file that could not be read
    std::int64_t m_fileSystemStepNs = 0;
    timespec m_takenAt{};
};

}  // namespace VelmoraCOMMON
