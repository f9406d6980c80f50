#include "TestSupport.h"

#include <QDialog>
#include <QLabel>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::filesystem::path workDir() {
    const char* dir = std::getenv("MOBRIX_TEST_WORK");
    if (!dir || !*dir) throw std::runtime_error("MOBRIX_TEST_WORK is not set: run the test through isolate.sh");
    return dir;
}

std::filesystem::path freshDir(const std::string& name) {
    auto dir = workDir() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path binDir() { return MOBRIX_BIN_DIR; }

ModalRecorder::ModalRecorder() {
    previous_ = win::setModalHandler([this](const win::ModalRequest& r) {
        QString text = r.text;
        if (r.kind == win::ModalRequest::Kind::Dialog && r.dialog) {
            QStringList labels;
            for (QLabel* label : r.dialog->findChildren<QLabel*>()) labels << label->text();
            text = labels.join(u'\n');
        }
        seen.push_back({r.kind, r.caption, text, r.flags});
        if (!answers.empty()) {
            int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return r.kind == win::ModalRequest::Kind::MessageBox ? IDOK : int(QDialog::Accepted);
    });
}

ModalRecorder::~ModalRecorder() { win::setModalHandler(previous_); }

std::vector<QString> ModalRecorder::boxTexts() const {
    std::vector<QString> texts;
    for (const auto& s : seen)
        if (s.kind == win::ModalRequest::Kind::MessageBox) texts.push_back(s.text);
    return texts;
}

}  // namespace testsupport
