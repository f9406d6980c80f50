// The file logger both deliverables write through: one line per call into
// <local application data>/KORVANE/MO-BRIX/Log/KORVANE MO-BRIX.txt, rotated
// past 2,000,000 bytes. Level "F" (trace) lines are left out while the
// settings file's log level is "ERROR"; level "E" lines are always written.
//
// Each write opens the file for appending, writes whole lines and closes it
// again, without a lock: another module or process may write and rotate the
// same file between two writes, and a rotation leaves alone a file that
// another has rotated already. A line that cannot be written is dropped; a
// file that cannot be opened shows "ログファイル Open Error" and drops what
// was to be written.
//
// Where many lines come in a moment (a search of the maintenance page writes
// about fifty for each name it lists, most of them from the library), a
// LogBatch holds them and writes them in few writes instead of one each; the
// file then holds the same lines, in the same order, each with the time it
// was asked for at, rotated after the same line as when each is written
// alone. The program and the library each build this logger in, with its own
// globals, but a thread's batch is one for both (win/logthread.h): a library
// call made while the program holds lines adds its own after them, so
// neither deliverable's lines overtake the other's. A batch writes what it
// holds once that passes 64 KB, when it ends, and before a box
// (WriteHeldLines), so that the file is never far behind and a batch never
// large; lines held when the process dies are lost. A line is put into its
// batch with one resize, ASCII text (nearly every line) without a conversion:
// at level "FLOW" a search cost the opening of the file for each line and
// the making of each line, not its bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Appends "level\tYYYY-MM-DD hh:mm:ss\tmessage" (and "\tSuccess" for level
// "F") as one UTF-8 line. Never throws: a line that cannot be written is dropped.
void WriteLog(QString level, QString message);

// Lines of work done ahead of its turn (on the run's worker threads, say): while a
// CLogCapture lives, WriteLog (and WriteTraceLines, WriteTraceLine) on its thread keeps
// the lines in it instead of writing them; WriteLogLines writes them later, in their
// order, where they belong.
struct stLogLine {
    QString level;
    QString message;
};
using CapturedLines = std::vector<stLogLine>;

class CLogCapture {
public:
    explicit CLogCapture(CapturedLines& into);
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

private:
    CapturedLines* m_pOuter;
};

// WriteLog of every line, in order.
void WriteLogLines(const CapturedLines& lines);

// A copy of the settings object's LogLevel.
QString GetLogLevel();

// Whether level "F" lines are written (the log level is not "ERROR").
bool WritesTraceLines();

// Lines one after another: `text` holds them, line i ends at ends[i].
struct LogLines {
    QByteArray text;
    std::vector<qsizetype> ends;

    qsizetype Count() const { return qsizetype(ends.size()); }
    QByteArrayView At(qsizetype i) const {
        const qsizetype from = i == 0 ? 0 : ends[std::size_t(i) - 1];
        return QByteArrayView(text).sliced(from, ends[std::size_t(i)] - from);
    }
    // Adds a line made of its parts, its end included; a line that cannot
    // be added leaves the lines as they were.
    void Add(QByteArrayView first, QByteArrayView second = {}) {
        const qsizetype start = text.size();
        try {
            text += first;
            text += second;
            ends.push_back(text.size());
        } catch (...) {
            text.truncate(start);
            throw;
        }
    }
};

// Records the trace lines this thread writes while it lives, each as its
// text after the time: the message and "\tSuccess\n" (recorders do not nest).
class TraceRecorder {
public:
    TraceRecorder();
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // False when a line of another level than "F" came meanwhile.
    bool OnlyTraceLines() const { return m_bOnlyTrace; }
    LogLines Take() { return std::move(m_lines); }
    // The logger's call for each line it writes: its level and its text
    // after the time.
    void Record(const QString& level, QByteArrayView tail);

private:
    LogLines m_lines;
    bool m_bOnlyTrace = true;
};

// Writes recorded trace lines again, now, as that many WriteLog("F", ...)
// calls would write them, with one time for all.
void WriteTraceLines(const LogLines& recorded);
// WriteLog("F", message), `count` times.
void WriteTraceLine(const QString& message, qsizetype count);

// Holds the lines this thread writes while it lives, in any module, and
// writes them when it ends (and whenever they pass 64 KB), in order, in as few
// writes as the rotation allows (the log rotated after the same lines as
// when each is written alone). For the many lines of one short operation;
// batches do not nest (an inner one adds to the outer).
class LogBatch {
public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;

    // The logger's, while it writes (the thread's writing mark set): the
    // held lines, to add lines for the log below `baseFolder` (its module's
    // LogBaseFolder), those held for another written first; and the writing
    // of the held lines once they pass 64 KB.
    LogLines& LinesFor(const QString& baseFolder);
    void WriteWhenFull();
    // Writes the lines the batch of this thread holds so far, if there is
    // one: before a box, so that lines written while it is open follow them.
    static void WriteHeldLines();

private:
    void Write();

    bool m_bOwner;
    LogLines m_lines;
    QString m_baseFolder;  // the LogBaseFolder the held lines are for
};

// The log path globals of this module. LogBaseFolder is the local
// application-data folder, taken when the module is loaded (empty when it
// cannot be found: nothing is logged then); the other two are recomputed by
// every WriteLog.
extern QString LogBaseFolder;
extern QString LogFolder;
extern QString LogFilePath;

// Sets the three globals as at module load; runs from a static initialiser.
void InitLogPaths();

#include <exception>

// An exception's message as the error lines carry it: at most 254 characters
// (the class library's 255-character message buffer).
QString ExceptionMessage(const std::exception& error);
