#include "common/Log.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/InitData.h"
#include "common/TimeValue.h"
#include "win/modal.h"
#include "win/shell.h"

// Constructed before any other static object of the module, so that the
// module's own static initialisers may already log.
QString LogBaseFolder __attribute__((init_priority(1001)));
QString LogFolder __attribute__((init_priority(1001)));
QString LogFilePath __attribute__((init_priority(1001)));

void InitLogPaths() {
    LogFolder.clear();
    LogFilePath.clear();
    // The result is not looked at: on failure LogBaseFolder stays empty and
    // WriteLog then writes nothing (rather than below the root folder).
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, LogBaseFolder);
}

namespace {

struct LogPathsAtLoad {
    LogPathsAtLoad() { InitLogPaths(); }
} logPathsAtLoad __attribute__((init_priority(1002)));

const QString kLogFileName __attribute__((init_priority(1001))) = QStringLiteral("KORVANE MO-BRIX.txt");
constexpr off_t kRotateAbove = 2000000;  // bytes; a longer file is renamed after the write

// Set while this thread is inside WriteLog: a line asked for meanwhile (by a
// handler of the open-error box, say) is dropped instead of recursing.
thread_local bool insideWriteLog = false;

// Where this thread's lines go while a CLogCapture lives.
thread_local LogLines* captureInto = nullptr;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        left -= written;
    }
    return true;
}

// Renames the full log to "KORVANE MO-BRIX.txt" + time stamp, adding "_1",
// "_2", ... when a file of that name exists, so no rotated log is replaced.
// `written` is the file this call wrote to: when another process has rotated
// it already, the new file at LogFilePath is left alone.
void rotateLog(const struct stat& written) {
    const QByteArray current = LogFilePath.toUtf8();
    struct stat now {};
    if (::stat(current.constData(), &now) != 0 || now.st_ino != written.st_ino || now.st_dev != written.st_dev)
        return;
    const QString stamped =
        LogFolder + kLogFileName + FormatTimeValue(GetCurrentTimeValue(), QStringLiteral("%Y%m%d%H%M%S"));
    for (int counter = 0; counter < 10000; ++counter) {
        const QString target = counter == 0 ? stamped : stamped + u'_' + QString::number(counter);
        const QByteArray to = target.toUtf8();
        if (::renameat2(AT_FDCWD, current.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return;
        // The file system cannot refuse to replace: look first.
        struct stat existing {};
        if (::stat(to.constData(), &existing) == 0) continue;
        ::rename(current.constData(), to.constData());
        return;
    }
}

void writeLogLine(const QString& level, QString message) {
    if (level == u"F") {
        if (GetLogLevel() == u"ERROR") return;
        message += u"\tSuccess";
    }
    LogFolder = LogBaseFolder + QStringLiteral("/KORVANE/MO-BRIX/Log/");
    LogFilePath = LogFolder + kLogFileName;
    if (LogBaseFolder.isEmpty()) return;
    if (!PathFileExistsW(LogFolder)) {
        // A folder made meanwhile by another process is as good as our own.
        const int created = SHCreateDirectoryExW(nullptr, LogFolder, nullptr);
        if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS) return;
    }

    FileDescriptor file(::open(LogFilePath.toUtf8().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        AfxMessageBox(QStringLiteral("ログファイル Open Error"), MB_OK);
        return;
    }
    const QString line = level + u'\t' +
                         FormatTimeValue(GetCurrentTimeValue(), QStringLiteral("%Y-%m-%d %H:%M:%S")) + u'\t' +
                         message + u'\n';
    // One write of the whole line: O_APPEND keeps lines of several processes apart.
    if (!writeAll(file.get(), line.toUtf8())) return;
    struct stat written {};
    if (::fstat(file.get(), &written) != 0) return;
    file.close();
    if (written.st_size > kRotateAbove) rotateLog(written);
}

}  // namespace

CLogCapture::CLogCapture(LogLines& into) : m_pOuter(captureInto) { captureInto = &into; }

CLogCapture::~CLogCapture() { captureInto = m_pOuter; }

void WriteLogLines(const LogLines& lines) {
    for (const stLogLine& line : lines) WriteLog(line.level, line.message);
}

void WriteLog(QString level, QString message) {
    if (captureInto) {
        try {
            captureInto->push_back({std::move(level), std::move(message)});
        } catch (...) {  // as a line that cannot be written: dropped
        }
        return;
    }
    if (insideWriteLog) return;
    insideWriteLog = true;
    try {
        writeLogLine(level, std::move(message));
    } catch (...) {
        // A line that cannot be made or written is dropped; the caller goes on.
    }
    insideWriteLog = false;
}

QString ExceptionMessage(const std::exception& error) {
    return QString::fromUtf8(error.what()).left(254);
}
