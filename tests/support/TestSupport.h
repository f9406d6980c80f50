// Helpers every test program shares: the temporary work folder and a
// recorder on the modal seam that sees every box and dialog and answers it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <vector>

#include "win/modal.h"

namespace testsupport {

// The work folder isolate.sh made for this test process.
std::filesystem::path workDir();
// A fresh, empty folder below workDir().
std::filesystem::path freshDir(const std::string& name);
// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
// The folder of built binaries (servers, tools).
std::filesystem::path binDir();

// The program's data folder: $XDG_DATA_HOME/KORVANE/MO-BRIX.
std::filesystem::path dataFolder();
// Writes the settings file with the log level FLOW, so that the library,
// when loaded, writes its trace lines.
void enableTracing();
// Runs the Python script `script` with `args` under the interpreter that has
// openpyxl and returns its standard output; a failure unless it exits with 0.
QByteArray runChecker(const QString& script, const QStringList& args);

// Removes the log file, so that a test reads its own lines only, also when
// every test of a program runs in one process.
void clearLog();
// "<level> <message>" of every log line whose message begins with `prefix`, in order.
QStringList logMessages(const QString& prefix);

// A PNG chunk: length, type, data and checksum.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data);
// A PNG whose header gives width x height but that holds no pixel data: an
// image too large to make, as far as its header tells.
QByteArray pngOfSizeOnly(quint32 width, quint32 height);

// While alive, the calling thread (and every thread it starts) is refused
// what file permissions refuse, as an unprivileged user is: the capabilities
// that let root read and enter any folder are dropped from the thread's
// effective set and raised again at the end. Tests run as root; a folder of
// mode 0 is then unreadable to them too.
class WithoutFileAccessOverride {
public:
    WithoutFileAccessOverride();
    ~WithoutFileAccessOverride();
    WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
    WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

private:
    unsigned saved_ = 0;  // the effective set's low word before
};

// Installs itself as the modal handler while alive. Every request is
// recorded; answers are taken from the queue, else the default answer
// (IDOK for a box, QDialog::Accepted for a dialog) is given. A picker takes
// the next path of `paths` and answers IDOK; with none left it answers
// IDCANCEL (an IDCANCEL from `answers` cancels it too).
class ModalRecorder {
public:
    ModalRecorder();
    ~ModalRecorder();
    ModalRecorder(const ModalRecorder&) = delete;
    ModalRecorder& operator=(const ModalRecorder&) = delete;

    struct Seen {
        win::ModalRequest::Kind kind;
        QString caption;
        QString text;     // the box's text, or the texts of a dialog's labels joined by "\n"
        unsigned flags;
        QString start;    // a picker's starting folder
        QString filters;  // the open-file picker's filters
    };
    std::vector<Seen> seen;
    std::deque<int> answers;
    std::deque<QString> paths;

    // Texts of the message boxes seen, in order.
    std::vector<QString> boxTexts() const;
    // The lines of the last result dialog (caption "Message"); a failure when there is none.
    QStringList resultLines() const;

private:
    win::ModalHandler previous_;
};

}  // namespace testsupport
