/*
 * Makes one work folder per process on first use and gives whole-file write and read helpers; a
 * write that cannot finish ends the run.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

const QString& WorkDir() {
    static const QString dir = [] {
        // mkdtemp replaces the six X's in place, so afterwards the buffer names the folder it
        // made.
        QByteArray pattern = QDir("/dev/shm").exists() ? "/dev/shm/mobrix-fuzz-XXXXXX" : "/tmp/mobrix-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) Fail("cannot make a work folder");
        const QString made = QString::fromLocal8Bit(pattern);
        qputenv("MOBRIX_REGISTRY_DIR", (made + QStringLiteral("/registry")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (made + QStringLiteral("/data")).toLocal8Bit());
        QDir().mkpath(made + QStringLiteral("/data"));
        // The lambda's call of WorkDir only returns the static already made.
        std::atexit([] { QDir(WorkDir()).removeRecursively(); });
        return made;
    }();
    return dir;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("cannot write a work file");
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace fuzz
