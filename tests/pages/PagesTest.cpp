/*
 * Sets up and tears down the page-test fixture. SetUp registers the library, makes a fresh project
 * folder and installs a modal handler that records message boxes and folder pickers and answers
 * them from the answers and pickedFolders queues; it keeps the previous handler for TearDown to
 * restore. Start runs the program's own start-up, with the project dialog answered through
 * ChooseProject, so SetUp must have run before it. The other helpers read the saved project back
 * from its file, or read and then delete the call list in fake-runs.txt.
 */
#include "PagesTest.h"

#include <QDialog>
#include <QFile>

#include "ComText.h"
#include "VelmoraLib.tlh"
#include "MOBRIXApp.h"
#include "MOBRIXView.h"
#include "MainFrame.h"
#include "SelectProjectDlg.h"
#include "com/server.h"

namespace pagestest {

void PagesTest::SetUp() {
    ASSERT_EQ(S_OK, testsupport::registerServer("libVelmora.so"));
    dir_ = testsupport::freshDir("projects");
    // The lambda captures this, so it must not outlive the fixture; TearDown puts previous_ back
    // for that reason.
    previous_ = win::setModalHandler([this](const win::ModalRequest& request) {
        switch (request.kind) {
        case win::ModalRequest::Kind::MessageBox: {
            // Flags are written in hex, so a box with flags 0x30 is recorded as "30|text".
            boxes.push_back(QString::number(request.flags, 16) + u'|' + request.text);
            if (answers.empty()) return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        case win::ModalRequest::Kind::FolderPicker:
            pickerStarts.push_back(request.start);
            // With an empty queue the picker is cancelled and *request.chosen is left untouched.
            if (pickedFolders.empty()) return IDCANCEL;
            *request.chosen = pickedFolders.front();
            pickedFolders.pop_front();
            return IDOK;
        case win::ModalRequest::Kind::Dialog:
            if (auto* dialog = qobject_cast<CSelectProjectDlg*>(request.dialog))
                return answerProjectDialog ? answerProjectDialog(*dialog) : IDCANCEL;
            return IDOK;  // the library's result dialog
        default:
            return IDCANCEL;
        }
    });
}

void PagesTest::TearDown() {
    if (app_) {
        app_->CloseDocument();
        app_->ExitInstance();
        app_.reset();
    }
    win::setModalHandler(previous_);
    // The next test of this process reads only its own log lines.
    std::filesystem::remove(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt");
}

void PagesTest::ChooseProject(const std::filesystem::path& folder, const QString& name) {
    // Copies of folder and name are captured, so the answer outlives the caller's arguments and
    // serves every later project dialog.
    answerProjectDialog = [folder = Q(folder), name](CSelectProjectDlg& dialog) {
        dialog.m_strProjectDirectory = folder;
        dialog.m_strProjectName = name;
        return IDOK;
    };
}

CMOBRIXView* PagesTest::Start(const QString& name) {
    ChooseProject(dir_, name);
    app_ = std::make_unique<CMOBRIXApp>();
    app_->SetViewFactory(
        [](CMOBRIXDoc* document, QWidget* parent) -> CDocumentView* { return new CMOBRIXView(document, parent); });
    // A failed start-up returns nullptr, which callers check before they use the view.
    if (!app_->InitInstance()) return nullptr;
    return static_cast<CMOBRIXView*>(app_->MainFrame()->View());
}

std::filesystem::path PagesTest::ProjectFile(const QString& name) const {
    return dir_ / (name + QStringLiteral(".mbxproj")).toStdString();
}

QString PagesTest::StoredExtensionsImg(const QString& name) const {
    VelmoraLib::IMBXProjectPtr project;
    EXPECT_EQ(S_OK, project.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
    project->PutProjectDirectory(ToBstr(Q(dir_)));
    project->PutProjectName(ToBstr(name));
    EXPECT_EQ(S_OK, project->Open());
    return FromBstr(project->GetExtensionsImg());
}

void PagesTest::RegisterFakeRuns() {
    ASSERT_EQ(S_OK, testsupport::registerServer("libpages_fake_runs.so"));
}

QStringList PagesTest::FakeCalls() {
    QFile file(Q(testsupport::workDir() / "fake-runs.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Each recorded call ends in a newline, so split leaves an empty last element that removeLast
    // drops. Removing the file means each read returns only the calls made since the previous
    // read.
    lines.removeLast();
    file.close();
    file.remove();
    return lines;
}

}  // namespace pagestest
