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
constexpr std::size_t kHoldLinesAtMost = 4096;  // lines a batch holds room for before it writes them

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

// Renames the full log `file` to "KORVANE MO-BRIX.txt" + time stamp, adding
// "_1", "_2", ... when a file of that name exists, so no rotated log is
// replaced. `written` is the file this call wrote to: when another process
// has rotated it already, the new file at `file` is left alone.
void rotateLog(const QString& file, const struct stat& written) {
    const QByteArray current = file.toUtf8();
    struct stat now {};
    if (::stat(current.constData(), &now) != 0 || now.st_ino != written.st_ino || now.st_dev != written.st_dev)
        return;
    const QString stamped = file + FormatTimeValue(GetCurrentTimeValue(), QStringLiteral("%Y%m%d%H%M%S"));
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

// The log `file` opened for appending, its folder made when missing; -1
// when it cannot be opened (after the open-error box, with `box`) or its
// folder cannot be made (silently).
int openLog(const QString& file, bool box) {
    const QByteArray path = file.toUtf8();
    constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    int fd = ::open(path.constData(), kFlags, 0666);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        // A folder made meanwhile by another process is as good as our own.
        const int created = SHCreateDirectoryExW(nullptr, file.left(file.lastIndexOf(u'/') + 1), nullptr);
        if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS) return -1;
        fd = ::open(path.constData(), kFlags, 0666);
    }
    if (fd < 0 && box) AfxMessageBox(QStringLiteral("ログファイル Open Error"), MB_OK);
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

// Appends lines first .. last - 1 of `text`, line i ending at ends[i], to
// the log `file` in as few writes as the rotation allows: each write ends
// with the line after which the file, written line by line, would be
// rotated. Answers how many lines it wrote: it stops at a file that cannot
// be opened (showing the open-error box with `box`) or written.
qsizetype appendLines(const char* text, const qsizetype* ends, qsizetype first, qsizetype last, const QString& file,
                      bool box) {
    qsizetype next = first;
    while (next < last) {
        FileDescriptor log(openLog(file, box));
        if (log.get() < 0) break;
        struct stat before {};
        if (last - next > 1 && ::fstat(log.get(), &before) != 0) break;
        const qsizetype from = next == 0 ? 0 : ends[next - 1];
        qsizetype to = from;
        qsizetype end = next;
        while (end < last) {
            to = ends[end++];
            if (before.st_size + (to - from) > kRotateAbove) break;
        }
        // One write of whole lines: O_APPEND keeps lines of several processes apart.
        if (!writeAll(log.get(), QByteArrayView(text + from, to - from))) break;
        next = end;
        struct stat written {};
        if (::fstat(log.get(), &written) != 0) break;
        log.close();
        if (written.st_size > kRotateAbove) rotateLog(file, written);
    }
    return next - first;
}

// Appends the lines from `first` on to the log at LogFilePath.
void appendLines(const LogLines& lines, qsizetype first = 0) {
    appendLines(lines.text.constData(), lines.ends.data(), first, lines.Count(), LogFilePath, true);
}

// Appends held lines for the timer of held lines (win/logthread.h).
std::size_t appendHeldLines(const char* path, const char* text, const qsizetype* ends, std::size_t first,
                            std::size_t last) {
    try {
        return std::size_t(appendLines(text, ends, qsizetype(first), qsizetype(last), QString::fromUtf8(path), false));
    } catch (...) {
        return 0;  // left to the holder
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

// The lines this thread holds to write, of this module, and what the end of
// the process sees of them: one batch a thread holds them at a time, in room
// made once, so that their bytes stay where the end of the process looks.
// A thread that ends while it holds lines (the process's first, at exit)
// writes them.
struct ThreadHeld {
    LogLines lines;
    win::HeldLines shown;
    ~ThreadHeld() { win::WriteHeldLinesNow(&shown); }
};

ThreadHeld& threadHeld() {
    thread_local ThreadHeld held;
    return held;
}

// Where a line of `bytes` bytes goes: its thread's batch, else `alone`.
LogLines& linesFor(LogBatch* batch, LogLines& alone, qsizetype bytes, qsizetype count) {
    return batch ? batch->LinesFor(LogBaseFolder, bytes, count) : alone;
}

// The line is put: it is written, or the batch does what is due.
void linesAdded(LogBatch* batch, LogLines& alone, bool error) {
    if (batch)
        batch->Added(error);
    else if (logPaths(LogBaseFolder))
        appendLines(alone);
}

// Puts the line "level\ttime\tmessage" and its end ("\n", or "\tSuccess\n"
// for a trace line).
template <class Text>
void putLine(LogBatch* batch, Text level, Text message, QByteArrayView end, bool error) {
    const QByteArray& time = timeText();
    const qsizetype bytes = level.size() + time.size() + message.size() + 2 + end.size();
    LogLines alone;
    {
        LineSpace space(linesFor(batch, alone, bytes, 1), bytes, 1);
        space.Put(level);
        space.Put(QByteArrayView("\t"));
        space.Put(time);
        space.Put(QByteArrayView("\t"));
        space.Put(message);
        space.Put(end);
        space.EndLine();
    }
    linesAdded(batch, alone, error);
}

// Writes a line as WriteLog writes it, in UTF-8 (ASCII, nearly every line,
// without a conversion of its own). A line that cannot be made is dropped.
void writeLogLine(const QString& level, const QString& message, LogBatch* batch) {
    const bool trace = level == u"F";
    if (trace && !WritesTraceLines()) return;
    const bool error = level == u"E";
    const QByteArrayView end = trace ? QByteArrayView("\tSuccess\n") : QByteArrayView("\n");
    if (isAscii(level) && isAscii(message))
        putLine<QStringView>(batch, level, message, end, error);
    else
        putLine<QByteArrayView>(batch, level.toUtf8(), message.toUtf8(), end, error);
}

// A line given by its level and its text after the time; no level: left out.
struct LineParts {
    QByteArrayView level;
    QByteArrayView tail;
};

// Lines given by their parts (partsAt(i)), each written as writeLogLine
// writes one, with one time for all, in pieces of at most what a batch holds.
template <class PartsAt>
void writeLinesAt(qsizetype count, PartsAt partsAt) {
    if (count <= 0) return;
    win::LogThread& thread = win::ThisThreadsLog();
    if (thread.writing) return;
    const WritingMark writing(thread);
    try {
        const LogBatch together;
        const QByteArray& time = timeText();
        for (qsizetype first = 0; first < count;) {
            qsizetype bytes = 0, lines = 0, last = first;
            bool error = false;
            for (; last < count; ++last) {
                const LineParts parts = partsAt(last);
                if (parts.level.isEmpty()) continue;
                const qsizetype size = parts.level.size() + time.size() + parts.tail.size() + 2;
                if (lines > 0 && bytes + size > kHoldAtMost) break;
                bytes += size;
                ++lines;
                error = error || parts.level == QByteArrayView("E");
            }
            if (lines > 0) {
                LineSpace space(thread.batch->LinesFor(LogBaseFolder, bytes, lines), bytes, lines);
                for (qsizetype i = first; i < last; ++i) {
                    const LineParts parts = partsAt(i);
                    if (parts.level.isEmpty()) continue;
                    space.Put(parts.level);
                    space.Put(QByteArrayView("\t"));
                    space.Put(time);
                    space.Put(QByteArrayView("\t"));
                    space.Put(parts.tail);
                    space.EndLine();
                }
                thread.batch->Added(error);
            }
            first = last;
        }
    } catch (...) {
        // Lines that cannot be made or written are dropped; the caller goes on.
    }
}

// The parts of a line as a batch keeps it: "level\ttime\ttail".
LineParts keptParts(QByteArrayView line) {
    const qsizetype levelEnd = line.indexOf('\t');
    const qsizetype timeEnd = levelEnd < 0 ? -1 : line.indexOf('\t', levelEnd + 1);
    if (timeEnd < 0) return {};
    return {line.first(levelEnd), line.sliced(timeEnd + 1)};
}

}  // namespace

void WriteLog(QString level, QString message) {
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

bool LogLines::OnlyTraceLines() const {
    for (qsizetype i = 0; i < Count(); ++i)
        if (!At(i).startsWith("F\t")) return false;
    return true;
}

void WriteLogLines(const LogLines& kept) {
    const bool traces = WritesTraceLines();
    writeLinesAt(kept.Count(), [&](qsizetype i) {
        const QByteArrayView line = kept.At(i);
        return traces || !line.startsWith("F\t") ? keptParts(line) : LineParts{};
    });
}

void WriteTraceLine(const QString& message, qsizetype count) {
    if (count <= 0 || !WritesTraceLines()) return;
    const QByteArray tail = (message + QStringLiteral("\tSuccess")).toUtf8() + '\n';
    writeLinesAt(count, [&](qsizetype) { return LineParts{QByteArrayView("F"), tail}; });
}

LogBatch::LogBatch()
    : m_pOuter(win::ThisThreadsLog().batch), m_bOwner(m_pOuter == nullptr), m_pKept(nullptr), m_pHeld(nullptr),
      m_pShown(nullptr) {
    if (!m_bOwner) return;
    win::ThisThreadsLog().batch = this;
    win::SetLogWriters(&LogBatch::WriteHeldLines, &appendHeldLines);
    ThreadHeld& held = threadHeld();
    m_pHeld = &held.lines;
    m_pShown = &held.shown;
    if (m_pHeld->text.capacity() < kHoldAtMost) m_pHeld->text.reserve(kHoldAtMost);
    if (m_pHeld->ends.capacity() < kHoldLinesAtMost) m_pHeld->ends.reserve(kHoldLinesAtMost);
    m_pShown->path[0] = '\0';
}

LogBatch::LogBatch(LogLines& kept)
    : m_pOuter(win::ThisThreadsLog().batch), m_bOwner(true), m_pKept(&kept), m_pHeld(nullptr), m_pShown(nullptr) {
    win::ThisThreadsLog().batch = this;
}

LogBatch::~LogBatch() {
    if (!m_bOwner) return;
    win::LogThread& thread = win::ThisThreadsLog();
    thread.batch = m_pOuter;
    if (m_pKept) return;
    const WritingMark writing(thread);
    if (m_bShown) win::TakeBackHeldLines(m_pShown);
    Write();  // what nobody has written
}

LogLines& LogBatch::LinesFor(const QString& baseFolder, qsizetype bytes, qsizetype count) {
    if (m_pKept) return *m_pKept;
    if (baseFolder != m_baseFolder) {
        Write();
        m_baseFolder = baseFolder;
        win::HeldLines& shown = *m_pShown;
        const QByteArray path = logPaths(baseFolder) ? LogFilePath.toUtf8() : QByteArray();
        const bool fits = path.size() < qsizetype(sizeof shown.path);
        std::memcpy(shown.path, fits ? path.constData() : "", fits ? std::size_t(path.size()) + 1 : 1);
    }
    // Held lines never move: room is made beyond 64 KB, or for more lines
    // than there is room for, only while none is held.
    if (m_pHeld->Count() > 0 && (m_pHeld->text.size() + bytes > kHoldAtMost ||
                                 m_pHeld->ends.capacity() - m_pHeld->ends.size() < std::size_t(count)))
        Write();
    if (m_pHeld->ends.capacity() - m_pHeld->ends.size() < std::size_t(count))
        m_pHeld->ends.reserve(std::max(m_pHeld->ends.size() + std::size_t(count), 2 * m_pHeld->ends.capacity()));
    return *m_pHeld;
}

void LogBatch::Added(bool error) {
    if (m_pKept) return;
    win::HeldLines& shown = *m_pShown;
    shown.text.store(m_pHeld->text.constData());
    shown.ends.store(m_pHeld->ends.data());
    shown.count.store(m_pHeld->ends.size());
    shown.size.store(std::size_t(m_pHeld->text.size()));
    Show();
    if (!error && m_pHeld->text.size() < kHoldAtMost) {
        const std::int64_t now = win::SteadyMilliseconds();
        win::LinesHeld(m_pShown, now);
        if (now - shown.since.load() < win::kHoldLinesFor) return;
    }
    Write();
}

// Lets the end of the process see the held lines, once a batch.
void LogBatch::Show() {
    if (!m_bShown) m_bShown = win::ShowHeldLines(m_pShown);
}

// Writes the held lines that nobody has written and forgets them all; the
// caller has set the writing mark.
void LogBatch::Write() {
    if (m_pKept) return;
    const qsizetype first = qsizetype(win::BeginWritingHeldLines(m_pShown));
    try {
        if (first < m_pHeld->Count() && logPaths(m_baseFolder)) appendLines(*m_pHeld, first);
    } catch (...) {
        // Lines that cannot be written are dropped; the caller goes on.
    }
    // Emptied keeping the room, for the lines still to come.
    m_pHeld->text.resize(0);
    m_pHeld->ends.clear();
    win::EndWritingHeldLines(m_pShown);
}

void LogBatch::WriteHeldLines() {
    win::LogThread& thread = win::ThisThreadsLog();
    if (thread.writing) return;
    LogBatch* batch = thread.batch;
    while (batch && batch->m_pKept) batch = batch->m_pOuter;
    if (!batch) return;
    const WritingMark writing(thread);
    batch->Write();
}

QString ExceptionMessage(const std::exception& error) {
    return QString::fromUtf8(error.what()).left(254);
}
