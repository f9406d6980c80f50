// Helpers every test program shares: the temporary work folder and a
// recorder on the modal seam that sees every box and dialog and answers it.
#pragma once

#include <QString>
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

// Installs itself as the modal handler while alive. Every request is
// recorded; answers are taken from the queue, else the default answer
// (IDOK for a box, QDialog::Accepted for a dialog) is given.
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
    };
    std::vector<Seen> seen;
    std::deque<int> answers;

    // Texts of the message boxes seen, in order.
    std::vector<QString> boxTexts() const;

private:
    win::ModalHandler previous_;
};

}  // namespace testsupport
