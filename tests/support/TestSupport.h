// Helpers every test program shares: the temporary work folder and a
// recorder on the modal seam that sees every box and dialog and answers it.
//
// A clean world per test. A test program runs inside isolate.sh (its own
// registry, XDG_DATA_HOME with the settings file and the log, and work
// folder), and every test main installs the listener of
// installFreshWorldPerTest, so each test starts with all three empty also
// when the cases of a program run in one process, in any order. What lives in
// the process itself is the test's to set up, and a test that changes it puts
// it back: the settings object (CMBXInitData::LoadFile after writing the
// file, or ClearData for "nothing read"), the environment, modal handlers,
// process-wide limits. A server library stays loaded with the log level of
// its first load (ComTest.h: registerServer loads it with tracing on); what a
// process does only once is checked with expectInFreshProcess.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

#include "win/modal.h"

namespace testsupport {

// Empties the registry, the data folder and the work folder before every test
// (only under isolate.sh, whose folders share one temporary root).
void installFreshWorldPerTest();

// The work folder isolate.sh made for this test process.
std::filesystem::path workDir();
// A fresh, empty folder below workDir().
std::filesystem::path freshDir(const std::string& name);
// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
// The folder of built binaries (servers, tools).
std::filesystem::path binDir();

// Runs `check` in a new process of this test program and expects it to pass,
// for what a process does once: the state it starts with, a server library's
// first load. The new process runs the test again up to this call, with the
// folders emptied as for every test, so `check` does all it depends on itself;
// the files it leaves are there for the rest of the test.
void expectInFreshProcess(const std::function<void()>& check);

// The program's data folder: $XDG_DATA_HOME/KORVANE/MO-BRIX.
std::filesystem::path dataFolder();
// Writes the settings file with the log level FLOW, so that the library,
// when loaded, writes its trace lines.
void enableTracing();
// Runs the Python script `script` (or "-c" and a program) with `args` under the
// interpreter that has openpyxl; its errors go to the test's own.
struct CheckerRun {
    QByteArray out;
    int status = -1;  // as pclose gives it: 0 when it exited with 0
};
CheckerRun runPython(const QString& script, const QStringList& args);
// The same, with a failure unless it exits with 0; gives its standard output.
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
// A palette PNG of one row of 8-bit `indexes` whose palette is `palette`
// (0xRRGGBB each); indexes may point past it.
QByteArray palettePng(const QByteArray& indexes, const QList<quint32>& palette);
// A GIF of `frames` frames, each one row of `indexes` (8-bit codes), whose
// global colour table is `palette` (0xRRGGBB each, 2, 4 ... 256 of them).
QByteArray paletteGif(const QByteArray& indexes, const QList<quint32>& palette, int frames = 1);
// A GIF's frames and the logical screen they lie on: each frame width x
// height at left, top; colour tables of 0xRRGGBB colours (2, 4 ... 256 of
// them; empty: none); the global table's background index; the transparent
// index of a graphic control before each frame (-1: none).
struct GifShape {
    int screenWidth = 0, screenHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    QList<quint32> global = {}, local = {};
    int background = 0;
    int transparent = -1;
    bool interlaced = false;
    int frames = 1;
};
// A GIF of that shape whose frames are each `indexes` (8-bit codes, the rows top first).
QByteArray shapedGif(const GifShape& shape, const QByteArray& indexes);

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

// While alive, a folder on a file system that keeps file times in whole
// seconds (an ext4 of 128-byte inodes, mounted from an image below the work
// folder). path() is empty where this machine cannot make one (not root, no
// loop device); a test then skips.
class WholeSecondFolder {
public:
    WholeSecondFolder();
    ~WholeSecondFolder();
    WholeSecondFolder(const WholeSecondFolder&) = delete;
    WholeSecondFolder& operator=(const WholeSecondFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path mountPoint_;
    std::filesystem::path path_;
};

// Waits until the wall clock has just passed a whole second.
void waitForTheNextSecond();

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
