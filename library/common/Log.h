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
// holds when it ends, before a line would take it past 64 KB, with a level
// "E" line (never held: it goes out at once, after the lines before it),
// before a box or dialog (WriteHeldLines, called by the modal seam), and a
// second after it held them at the latest, whether or not another line
// comes (the timer of win/logthread.h writes them then, if no line does).
// What it holds when the process dies by a fatal signal, std::terminate,
// exit or a signal that ends it (SIGTERM, SIGHUP, SIGINT) is written then
// (win/logthread.h). A line is put
// into its batch with one copy, ASCII text (nearly every line) without a
// conversion: at level "FLOW" a search cost the opening of the file for each
// line and the making of each line, not its bytes.
//
// A batch may also keep its lines for later instead (work done ahead of its
// turn, on the run's worker threads, say, or a reading whose lines are
// written again in place of reading again): WriteLogLines writes them then,
// where they belong, with the time they are written at.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "win/logthread.h"

// Appends "level\tYYYY-MM-DD hh:mm:ss\tmessage" (and "\tSuccess" for level
// "F") as one UTF-8 line. Never throws: a line that cannot be written is dropped.
void WriteLog(QString level, QString message);

// A copy of the settings object's LogLevel.
QString GetLogLevel();

// Whether level "F" lines are written (the log level is not "ERROR").
bool WritesTraceLines();

// Lines one after another, each "level\ttime\tmessage" and its end: `text`
// holds them, line i ends at ends[i].
struct LogLines {
    QByteArray text;
    std::vector<qsizetype> ends;

    qsizetype Count() const { return qsizetype(ends.size()); }
    QByteArrayView At(qsizetype i) const {
        const qsizetype from = i == 0 ? 0 : ends[std::size_t(i) - 1];
        return QByteArrayView(text).sliced(from, ends[std::size_t(i)] - from);
    }
    // Whether every line is of level "F".
    bool OnlyTraceLines() const;
};

// Writes kept lines now, in order, as that many WriteLog calls would write
// them, with one time for all (level "F" lines left out at level "ERROR").
void WriteLogLines(const LogLines& kept);
// WriteLog("F", message), `count` times.
void WriteTraceLine(const QString& message, qsizetype count);

// Holds the lines this thread writes while it lives, in any module, and
// writes them as the comment at the top tells, in order, in as few writes as
// the rotation allows. For the many lines of one short operation; batches do
// not nest (an inner one adds to the outer). A batch that keeps its lines
// (into `kept`) takes every line of the thread while it lives, an outer
// batch's held lines staying where they are, and writes none of them.
class LogBatch {
public:
    LogBatch();
    explicit LogBatch(LogLines& kept);
    ~LogBatch();
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;

    // The logger's, while it writes (the thread's writing mark set): the
    // lines to add `count` lines of `bytes` bytes to, for the log below
    // `baseFolder` (its module's LogBaseFolder), those held for another
    // folder, or that would not leave room, written first; and, once added,
    // the writing of what is due (`error`: the last line is of level "E").
    LogLines& LinesFor(const QString& baseFolder, qsizetype bytes, qsizetype count);
    void Added(bool error);
    // Writes the lines the batch of this thread holds so far, if there is
    // one: before a box or dialog (the modal seam calls it), so that lines
    // written while it is open follow them.
    static void WriteHeldLines();

private:
    void Write();
    void Show();

    LogBatch* m_pOuter;    // the thread's batch before this one
    bool m_bOwner;         // holds the lines (else adds to the outer)
    LogLines* m_pKept;     // where kept lines go; null for lines to write
    // The lines held to write and what the end of the process sees of them: the
    // thread's, of the module that made the batch (whichever module adds to it).
    LogLines* m_pHeld;
    win::HeldLines* m_pShown;
    QString m_baseFolder;  // the LogBaseFolder the held lines are for
    bool m_bShown = false;  // the held lines are seen by the end of the process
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
