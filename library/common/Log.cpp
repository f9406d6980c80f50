#include "common/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/InitData.h"
#include "common/TimeValue.h"
#include "win/logthread.h"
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
constexpr qsizetype kHoldAtMost = 64 * 1024;  // bytes a batch holds before it writes them

thread_local TraceRecorder* recorder = nullptr;

// Sets the thread's writing mark while it lives (restoring the one before),
// so that a line asked for meanwhile (by a handler of the open-error box,
// say), in this module or another, is dropped instead of recursing.
class WritingMark {
public:
    explicit WritingMark(win::LogThread& thread) : thread_(thread), before_(thread.writing) { thread.writing = true; }
    ~WritingMark() { thread_.writing = before_; }
    WritingMark(const WritingMark&) = delete;
    WritingMark& operator=(const WritingMark&) = delete;

private:
    win::LogThread& thread_;
    bool before_;
};

// Where this thread's lines go while a CLogCapture lives.
thread_local CapturedLines* captureInto = nullptr;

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

bool writeAll(int fd, QByteArrayView bytes) {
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

// The log's folder and file for this write, below baseFolder; false when
// nothing can be logged.
bool logPaths(const QString& baseFolder) {
    LogFolder = baseFolder + QStringLiteral("/KORVANE/MO-BRIX/Log/");
    LogFilePath = LogFolder + kLogFileName;
    return !baseFolder.isEmpty();
}

// The log opened for appending, its folder made when missing; -1 when it
// cannot be opened (after the open-error box) or its folder cannot be made
// (silently).
int openLog() {
    const QByteArray path = LogFilePath.toUtf8();
    constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    int fd = ::open(path.constData(), kFlags, 0666);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        // A folder made meanwhile by another process is as good as our own.
        const int created = SHCreateDirectoryExW(nullptr, LogFolder, nullptr);
        if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS) return -1;
        fd = ::open(path.constData(), kFlags, 0666);
    }
    if (fd < 0) AfxMessageBox(QStringLiteral("ログファイル Open Error"), MB_OK);
    return fd;
}

// The local time of a line, formatted again when the second or the time
// zone asked for changes.
const QByteArray& timeText() {
    thread_local std::int64_t formattedAt = -1;
    thread_local QByteArray zone;
    thread_local QByteArray text;
    const std::int64_t now = GetCurrentTimeValue();
    const char* tz = std::getenv("TZ");
    if (now != formattedAt || zone != QByteArrayView(tz ? tz : "")) {
        text = FormatTimeValue(now, QStringLiteral("%Y-%m-%d %H:%M:%S")).toUtf8();
        formattedAt = now;
        zone = tz ? tz : "";
    }
    return text;
}

// Appends the lines in as few writes as the rotation allows: each write
// ends with the line after which the file, written line by line, would be
// rotated.
void appendLines(const LogLines& lines) {
    qsizetype next = 0;
    while (next < lines.Count()) {
        FileDescriptor file(openLog());
        if (file.get() < 0) return;
        struct stat before {};
        if (lines.Count() - next > 1 && ::fstat(file.get(), &before) != 0) return;
        const qsizetype from = next == 0 ? 0 : lines.ends[std::size_t(next) - 1];
        qsizetype to = from;
        while (next < lines.Count()) {
            to = lines.ends[std::size_t(next++)];
            if (before.st_size + (to - from) > kRotateAbove) break;
        }
        // One write of whole lines: O_APPEND keeps lines of several processes apart.
        if (!writeAll(file.get(), QByteArrayView(lines.text).sliced(from, to - from))) return;
        struct stat written {};
        if (::fstat(file.get(), &written) != 0) return;
        file.close();
        if (written.st_size > kRotateAbove) rotateLog(written);
    }
}

// Room made at once at the end of some lines, for lines whose sizes are
// known: a line is put piece by piece, then ended. Once made, nothing fails.
class LineSpace {
public:
    // Room for `count` lines of `bytes` bytes in all; throws, leaving the
    // lines as they were, when there is none.
    LineSpace(LogLines& lines, qsizetype bytes, qsizetype count) : lines_(lines) {
        std::vector<qsizetype>& ends = lines.ends;
        if (ends.capacity() - ends.size() < std::size_t(count))
            ends.reserve(std::max(ends.size() + std::size_t(count), 2 * ends.capacity()));
        const qsizetype at = lines.text.size();
        lines.text.resize(at + bytes);
        to_ = lines.text.data() + at;
    }

    void Put(QByteArrayView bytes) {
        if (bytes.isEmpty()) return;
        std::memcpy(to_, bytes.data(), std::size_t(bytes.size()));
        to_ += bytes.size();
    }
    // ASCII text, its UTF-8 being its code units narrowed.
    void Put(QStringView ascii) {
        for (const QChar c : ascii) *to_++ = char(c.unicode());
    }
    void EndLine() { lines_.ends.push_back(Offset()); }
    qsizetype Offset() const { return to_ - lines_.text.constData(); }

private:
    LogLines& lines_;
    char* to_;
};

bool isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Puts the line "level\ttime\tmessage" and its end ("\n", or "\tSuccess\n"
// for a trace line); answers where its text after the time starts.
template <class Text>
qsizetype putLine(LogLines& lines, Text level, Text message, QByteArrayView end) {
    const QByteArray& time = timeText();
    LineSpace space(lines, level.size() + time.size() + message.size() + 2 + end.size(), 1);
    space.Put(level);
    space.Put(QByteArrayView("\t"));
    space.Put(time);
    space.Put(QByteArrayView("\t"));
    const qsizetype tail = space.Offset();
    space.Put(message);
    space.Put(end);
    space.EndLine();
    return tail;
}

// Adds a line as WriteLog writes it, in UTF-8 (ASCII, nearly every line,
// without a conversion of its own); answers where its text after the time
// starts. A line that cannot be made leaves the lines as they were.
qsizetype addLine(LogLines& lines, const QString& level, const QString& message, bool trace) {
    const QByteArrayView end = trace ? QByteArrayView("\tSuccess\n") : QByteArrayView("\n");
    if (isAscii(level) && isAscii(message)) return putLine<QStringView>(lines, level, message, end);
    return putLine<QByteArrayView>(lines, level.toUtf8(), message.toUtf8(), end);
}

void writeLogLine(const QString& level, const QString& message, LogBatch* batch) {
    const bool trace = level == u"F";
    if (trace && !WritesTraceLines()) return;
    LogLines alone;
    LogLines& lines = batch ? batch->LinesFor(LogBaseFolder) : alone;
    const qsizetype tail = addLine(lines, level, message, trace);
    if (recorder) recorder->Record(level, QByteArrayView(lines.text).sliced(tail));
    if (batch)
        batch->WriteWhenFull();
    else if (logPaths(LogBaseFolder))
        appendLines(alone);
}

// Level "F" lines given by their text after the time (tailAt(i)), each
// written as writeLogLine writes one.
template <class TailAt>
void writeTraceLines(qsizetype count, TailAt tailAt) {
    if (count <= 0 || !WritesTraceLines()) return;
    if (captureInto) {
        // Kept for later as WriteLog keeps a line: the message, without "\tSuccess\n".
        constexpr qsizetype kSuccessTail = 9;
        try {
            for (qsizetype i = 0; i < count; ++i)
                captureInto->push_back({QStringLiteral("F"), QString::fromUtf8(tailAt(i).chopped(kSuccessTail))});
        } catch (...) {  // as lines that cannot be written: dropped
        }
        return;
    }
    win::LogThread& thread = win::ThisThreadsLog();
    if (thread.writing) return;
    const WritingMark writing(thread);
    try {
        LogBatch together;
        const QByteArray start = "F\t" + timeText() + '\t';
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < count; ++i) {
            bytes += start.size() + tailAt(i).size();
            if (recorder) recorder->Record(QStringLiteral("F"), tailAt(i));
        }
        LineSpace space(thread.batch->LinesFor(LogBaseFolder), bytes, count);
        for (qsizetype i = 0; i < count; ++i) {
            space.Put(start);
            space.Put(tailAt(i));
            space.EndLine();
        }
        thread.batch->WriteWhenFull();
    } catch (...) {
        // Lines that cannot be made or written are dropped; the caller goes on.
    }
}

}  // namespace

CLogCapture::CLogCapture(CapturedLines& into) : m_pOuter(captureInto) { captureInto = &into; }

CLogCapture::~CLogCapture() { captureInto = m_pOuter; }

void WriteLogLines(const CapturedLines& lines) {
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
    win::LogThread& thread = win::ThisThreadsLog();
    if (thread.writing) return;
    const WritingMark writing(thread);
    try {
        writeLogLine(level, message, thread.batch);
    } catch (...) {
        // A line that cannot be made or written is dropped; the caller goes on.
    }
}

bool WritesTraceLines() { return GetLogLevel() != u"ERROR"; }

LogBatch::LogBatch() : m_bOwner(win::ThisThreadsLog().batch == nullptr) {
    if (m_bOwner) win::ThisThreadsLog().batch = this;
}

LogBatch::~LogBatch() {
    if (!m_bOwner) return;
    win::LogThread& thread = win::ThisThreadsLog();
    thread.batch = nullptr;
    const WritingMark writing(thread);
    Write();
}

LogLines& LogBatch::LinesFor(const QString& baseFolder) {
    if (baseFolder != m_baseFolder) {
        Write();
        m_baseFolder = baseFolder;
    }
    return m_lines;
}

void LogBatch::WriteWhenFull() {
    if (m_lines.text.size() >= kHoldAtMost) Write();
}

// Writes and forgets the held lines; the caller has set the writing mark.
void LogBatch::Write() {
    try {
        if (m_lines.Count() > 0 && logPaths(m_baseFolder)) appendLines(m_lines);
    } catch (...) {
        // Lines that cannot be written are dropped; the caller goes on.
    }
    // Emptied keeping the room, for the lines still to come.
    m_lines.text.resize(0);
    m_lines.ends.clear();
}

void LogBatch::WriteHeldLines() {
    win::LogThread& thread = win::ThisThreadsLog();
    if (!thread.batch || thread.writing) return;
    const WritingMark writing(thread);
    thread.batch->Write();
}

TraceRecorder::TraceRecorder() { recorder = this; }

TraceRecorder::~TraceRecorder() { recorder = nullptr; }

void TraceRecorder::Record(const QString& level, QByteArrayView tail) {
    if (level == u"F")
        m_lines.Add(tail);
    else
        m_bOnlyTrace = false;
}

void WriteTraceLines(const LogLines& recorded) {
    writeTraceLines(recorded.Count(), [&](qsizetype i) { return recorded.At(i); });
}

void WriteTraceLine(const QString& message, qsizetype count) {
    const QByteArray tail = (message + QStringLiteral("\tSuccess")).toUtf8() + '\n';
    writeTraceLines(count, [&](qsizetype) { return QByteArrayView(tail); });
}

QString ExceptionMessage(const std::exception& error) {
    return QString::fromUtf8(error.what()).left(254);
}
