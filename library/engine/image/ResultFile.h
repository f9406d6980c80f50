// A file written whole or not at all, with the system's reason when it
// fails: the bytes go to a temporary file beside the target, are flushed to
// disk and then take the target's name. Used for the result bitmaps, which
// are written piece by piece.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace VelmoraIMAGE {

class ResultFile {
public:
    explicit ResultFile(const QString& path);
    // Removes the temporary file unless Commit put it in place.
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Appends `size` bytes; false after a failure (this one or an earlier one).
    bool Write(const void* data, qint64 size);
    // Flushes the file and gives it the target's name. Empty when done, else
    // the reason of the first failure (win::SystemReason).
    QString Commit();

    // The write call. Tests replace it to simulate what they cannot cause (a full disk).
    using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);
    static WriteCall& SystemWrite();

private:
    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
    int m_error = 0;  // the errno of the first failure
};

}  // namespace VelmoraIMAGE
