/*
 * Each shell test starts with the library registered, an emptied projects folder, and a modal
 * handler that records every box and routes dialogs to the fixture's answer functions. TearDown
 * puts the previous handler back.
 */
#include "ShellTest.h"

#include <QDialog>

#include "SelectProjectDlg.h"

namespace shelltest {

void ShellTest::SetUp() {
    ASSERT_EQ(S_OK, testsupport::registerServer("libVelmora.so"));
    dir_ = testsupport::freshDir("projects");
    previous_ = win::setModalHandler([this](const win::ModalRequest& request) {
        if (request.kind == win::ModalRequest::Kind::MessageBox) {
            // Flags are written in hexadecimal, so a flags value of 0x30 is recorded as "30|text".
            boxes.push_back(QString::number(request.flags, 16) + u'|' + request.text);
            return answerBox ? answerBox(request.text) : IDOK;
        }
        // The project dialog is matched before the general dialog case, so it never reaches
        // answerDialog.
        if (auto* dialog = qobject_cast<CSelectProjectDlg*>(request.dialog))
            return answerProjectDialog ? answerProjectDialog(*dialog) : IDCANCEL;
        if (request.dialog) return answerDialog ? answerDialog(*request.dialog) : IDOK;
        // A request that is neither a box nor a dialog, such as a picker, is cancelled.
        return IDCANCEL;
    });
}

void ShellTest::TearDown() { win::setModalHandler(previous_); }

void ShellTest::ChooseProject(const std::filesystem::path& folder, const QString& name) {
    // The folder is converted to text once, here, and both values are copied into the answer for
    // later dialogs.
    answerProjectDialog = [folder = Q(folder), name](CSelectProjectDlg& dialog) {
        dialog.m_strProjectDirectory = folder;
        dialog.m_strProjectName = name;
        return IDOK;
    };
}

std::filesystem::path ShellTest::IniPath() { return testsupport::dataFolder() / "MOBRIX.INI"; }

QString ShellTest::IniText() { return QString::fromStdString(testsupport::readFile(IniPath())); }

QString ShellTest::LogText() {
    return QString::fromStdString(testsupport::readFile(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt"));
}

std::filesystem::path ShellTest::ProjectFile(const QString& name) const {
    return dir_ / (name + QStringLiteral(".mbxproj")).toStdString();
}

}  // namespace shelltest
