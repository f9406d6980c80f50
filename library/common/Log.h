// The file logger both deliverables write through: one line per call into
// <local application data>/KORVANE/MO-BRIX/Log/KORVANE MO-BRIX.txt, rotated
// past 2,000,000 bytes. Level "F" (trace) lines are left out while the
// settings file's log level is "ERROR"; level "E" lines are always written.
#pragma once

#include <QString>
#include <vector>

// Appends "level\tYYYY-MM-DD hh:mm:ss\tmessage" (and "\tSuccess" for level
// "F") as one UTF-8 line. Never throws: a line that cannot be written is dropped.
void WriteLog(QString level, QString message);

// Lines of work done ahead of its turn (on the run's worker threads, say): while a
// CLogCapture lives, WriteLog on its thread keeps the lines in it instead of writing
// them; WriteLogLines writes them later, in their order, where they belong.
struct stLogLine {
    QString level;
    QString message;
};
using LogLines = std::vector<stLogLine>;

class CLogCapture {
public:
    explicit CLogCapture(LogLines& into);
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

private:
    LogLines* m_pOuter;
};

// WriteLog of every line, in order.
void WriteLogLines(const LogLines& lines);

// A copy of the settings object's LogLevel.
QString GetLogLevel();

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
