// The document: Ctrl+N re-reads the project into a new object, a failed
// creation keeps the old one, a failed or throwing save reports and leaves
// no wait cursor behind.
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "ComText.h"
#include "MOBRIXApp.h"
#include "MOBRIXDoc.h"
#include "MainFrame.h"
#include "ShellTest.h"
#include "com/registry.h"
#include "win/strings.h"

namespace shelltest {
namespace {

using VelmoraLib::IMBXProject;

// A project whose Save answers `saveResult`, or throws when `saveThrows`.
class FakeProject : public IMBXProject {
public:
    // The answer raw_Save gives when saveThrows is false.
    HRESULT saveResult = S_OK;
    bool saveThrows = false;

    // Refuses every interface and counts no references: AddRef and Release return constants, so
    // the object can live on the test's stack.
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override { *ppv = nullptr; return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_ProjectDirectory(BSTR*) override { return E_NOTIMPL; }
    // The string setters succeed so that OpenProject can hand the fake its folder and name. Most
    // other members answer E_NOTIMPL.
    STDMETHODIMP put_ProjectDirectory(BSTR) override { return S_OK; }
    STDMETHODIMP get_ProjectName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ProjectName(BSTR) override { return S_OK; }
    STDMETHODIMP get_ImageCommonSet(VelmoraLib::IImageCommonSet**) override { return E_NOTIMPL; }
    STDMETHODIMP put_ImageCommonSet(VelmoraLib::IImageCommonSet*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ImageIndividualSets(VelmoraLib::IImageIndividualSets**) override { return E_NOTIMPL; }
    STDMETHODIMP put_ImageIndividualSets(VelmoraLib::IImageIndividualSets*) override { return E_NOTIMPL; }
    STDMETHODIMP get_FileIndividualSets(VelmoraLib::IFileIndividualSets**) override { return E_NOTIMPL; }
    STDMETHODIMP put_FileIndividualSets(VelmoraLib::IFileIndividualSets*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ExtensionFlag(BYTE, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ExtensionFlag(BYTE, VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_TextSets(VelmoraLib::ITextSets**) override { return E_NOTIMPL; }
    STDMETHODIMP put_TextSets(VelmoraLib::ITextSets*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ExtensionsTxt(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ExtensionsTxt(BSTR) override { return S_OK; }
    STDMETHODIMP get_ExtensionsImg(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ExtensionsImg(BSTR) override { return S_OK; }
    STDMETHODIMP get_ExtensionsTxtNone(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ExtensionsTxtNone(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP raw_ClearData() override { return S_OK; }
    STDMETHODIMP raw_CopyData(IMBXProject*) override { return E_NOTIMPL; }
    // S_FALSE from Open is what the last test pairs with m_bNewProject becoming 1.
    STDMETHODIMP raw_Open() override { return S_FALSE; }
    STDMETHODIMP raw_Save() override {
        // The throw is checked before saveResult, so a throwing fake ignores the result it was
        // given.
        if (saveThrows) throw std::runtime_error("disk on fire");
        return saveResult;
    }
    STDMETHODIMP raw_CheckFileExtensionTxt(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP raw_CheckFileExtensionImg(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
};

class DocumentTest : public ShellTest {};

TEST_F(DocumentTest, CtrlNReadsTheProjectAgainIntoANewObject) {
    ChooseProject(dir_, QStringLiteral("p"));
    CMOBRIXApp app;
    ASSERT_TRUE(app.InitInstance());
    CMOBRIXDoc& document = *app.Document();
    // The pointer is kept to check that Ctrl+N replaces the project object rather than reusing it.
    IMBXProject* before = document.m_pProject;
    // Someone else changes the project file meanwhile.
    VelmoraLib::IMBXProjectPtr other;
    // A second project object on the same folder and name changes the file, standing for another
    // program.
    ASSERT_EQ(S_OK, other.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
    other->PutProjectDirectory(ToBstr(Q(dir_)));
    other->PutProjectName(ToBstr(QStringLiteral("p")));
    ASSERT_EQ(S_OK, other->Open());
    other->PutExtensionsImg(ToBstr(QStringLiteral("jpg")));
    ASSERT_EQ(S_OK, other->Save());

    // Ctrl+N must read the file again: a new object carrying the other save's jpg, not a new
    // project, the frame still shown, and no box at all.
    app.MainFrame()->Command(ID_FILE_NEW)->trigger();
    EXPECT_NE(static_cast<IMBXProject*>(document.m_pProject), before);
    EXPECT_EQ(FromBstr(document.m_pProject->GetExtensionsImg()), QStringLiteral("jpg"));
    EXPECT_EQ(document.m_bNewProject, 0);
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_TRUE(boxes.empty());
    app.CloseDocument();
    app.ExitInstance();
}

TEST_F(DocumentTest, UnregisteredProjectClassKeepsTheProjectInUse) {
    ChooseProject(dir_, QStringLiteral("p"));
    CMOBRIXApp app;
    ASSERT_TRUE(app.InitInstance());
    CMOBRIXDoc& document = *app.Document();
    IMBXProject* before = document.m_pProject;
    // Removing the project class's CLSID key makes the next CreateInstance fail. OnFileNew then
    // shows one box, keeps the old object, and that object can still save.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CLASSES_ROOT, u"CLSID\\{FC41EBA0-AACD-4E41-9ED3-688E69C0CD12}"));

    app.OnFileNew();
    ASSERT_EQ(boxes, std::vector<QString>{QStringLiteral("30|MBXProject failed in CreateInstance")});
    EXPECT_EQ(static_cast<IMBXProject*>(document.m_pProject), before);
    EXPECT_TRUE(document.SaveProject());
    EXPECT_TRUE(app.MainFrame()->isVisible());
    app.CloseDocument();
    app.ExitInstance();
}

TEST_F(DocumentTest, CtrlNOnADamagedFileReportsItAndClosesTheProgram) {
    ChooseProject(dir_, QStringLiteral("p"));
    CMOBRIXApp app;
    ASSERT_TRUE(app.InitInstance());
    // Writes unreadable bytes over the project file. OnFileNew reports the open failure, hides the
    // main frame, and must not save over the damaged file.
    testsupport::writeFile(ProjectFile(QStringLiteral("p")), "damaged");

    app.OnFileNew();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("30|プロジェクトを開くのに失敗しました")});
    EXPECT_FALSE(app.MainFrame()->isVisible());
    EXPECT_EQ(testsupport::readFile(ProjectFile(QStringLiteral("p"))), "damaged");
    app.CloseDocument();
    app.ExitInstance();
}

// The project the document opened from <folder>/<name>.mbxproj is saved to
// that file, whatever name the file holds: a copy of another project, the
// name ".", a name of 300 bytes.
TEST_F(DocumentTest, SaveGoesToTheFileTheProjectWasOpenedFrom) {
    namespace fs = std::filesystem;
    // PROJECT_FIXTURES is the folder of sample project files. Each case starts from an empty dir_
    // holding the orig project and the fixture copied under c.name.
    const fs::path fixtures(PROJECT_FIXTURES);
    struct Case {
        const char* fixture;
        QString name;
    };
    for (const Case& c : {Case{"project-copied-copy.mbxproj", QStringLiteral("copy")},
                          Case{"project-name-dot.mbxproj", QStringLiteral("p")},
                          Case{"project-name-300-bytes.mbxproj", QStringLiteral("p")}}) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(fixtures / "project-copied-orig.mbxproj", ProjectFile(QStringLiteral("orig")));
        fs::copy_file(fixtures / c.fixture, ProjectFile(c.name));
        const std::string original = testsupport::readFile(ProjectFile(QStringLiteral("orig")));
        CMOBRIXDoc document;
        ASSERT_EQ(S_OK, document.m_pProject.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        ASSERT_TRUE(document.OpenProject(Q(dir_), c.name)) << c.fixture;
        // The title follows the file name, not the name stored inside the fixture.
        EXPECT_EQ(document.GetTitle(), c.name) << c.fixture;
        document.m_pProject->PutExtensionsTxt(ToBstr(QStringLiteral("dat")));
        ASSERT_TRUE(document.SaveProject()) << c.fixture;

        EXPECT_TRUE(boxes.empty()) << c.fixture;
        // The orig file must be untouched, even for the fixture copied from it.
        EXPECT_EQ(testsupport::readFile(ProjectFile(QStringLiteral("orig"))), original) << c.fixture;
        const std::string saved = testsupport::readFile(ProjectFile(c.name));
        // The saved file carries the file's name as ProjectName, whatever name the fixture held.
        EXPECT_NE(saved.find("<ProjectName>" + c.name.toStdString() + "</ProjectName>"), std::string::npos) << c.fixture;
        EXPECT_NE(saved.find("<Txts>dat</Txts>"), std::string::npos) << c.fixture;
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(dir_)) entries.push_back(entry.path().filename().string());
        std::sort(entries.begin(), entries.end());
        std::vector<std::string> expected{"orig.mbxproj", c.name.toStdString() + ".mbxproj"};
        std::sort(expected.begin(), expected.end());
        // Only the two files may exist afterward, so saving made no file from the name held inside
        // the fixture.
        EXPECT_EQ(entries, expected) << c.fixture;
    }
}

// Two programs on one project: the second one's save after the first one's
// asks, in one box, whether to write over the first one's change, naming the
// file and what はい loses. いいえ keeps the file as the first one saved it
// (no failure box follows; every later save asks again); はい writes the
// second one's project over it and logs it.
TEST_F(DocumentTest, SaveAfterAnotherProgramsSaveAsksToOverwrite) {
    // Two documents open the same shared project. first saves, so second's later save must notice
    // the change made after second opened it.
    CMOBRIXDoc first, second;
    for (CMOBRIXDoc* document : {&first, &second}) {
        ASSERT_EQ(S_OK, document->m_pProject.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        ASSERT_TRUE(document->OpenProject(Q(dir_), QStringLiteral("shared")));
    }
    first.m_pProject->PutExtensionsTxt(ToBstr(QStringLiteral("txt:csv")));
    ASSERT_TRUE(first.SaveProject());
    const std::string saved = testsupport::readFile(ProjectFile(QStringLiteral("shared")));
    const QString file = Q(ProjectFile(QStringLiteral("shared")));
    const QString question = QStringLiteral("124|プロジェクトファイル（") + file +
                             QStringLiteral("）は他のプログラムによって変更されています。上書きしますか？");
    second.m_pProject->PutExtensionsImg(ToBstr(QStringLiteral("png")));
    // Declines the overwrite twice, showing that a "no" answer does not stop the next save from
    // asking again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        boxes.clear();
        // Answers "no" only to the overwrite question and OK to any other box, so an unexpected
        // box would still show up in boxes.
        answerBox = [](const QString& text) { return text.contains(u"上書きしますか") ? IDNO : IDOK; };
        EXPECT_FALSE(second.SaveProject());
        // One question, naming the file and what はい loses; いいえ is no failure.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], question + QStringLiteral("\n\nはい: この画面の設定で上書きします（他のプログラムの変更は失われます）。\n"
                                                      "いいえ: 保存しません（編集内容は画面に残ります）。"));
        EXPECT_EQ(testsupport::readFile(ProjectFile(QStringLiteral("shared"))), saved);
    }
    // No overwrite entry is logged while every answer was "no".
    EXPECT_FALSE(LogText().contains(u"CMBXProject::WriteXML_Overwrite"_qs));

    boxes.clear();
    // Now answers "yes": the save succeeds, the file gets second's png and loses first's txt:csv,
    // and the log line names the file.
    answerBox = [](const QString& text) { return text.contains(u"上書きしますか") ? IDYES : IDOK; };
    EXPECT_TRUE(second.SaveProject());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(question)) << boxes[0].toStdString();
    const std::string overwritten = testsupport::readFile(ProjectFile(QStringLiteral("shared")));
    EXPECT_NE(overwritten.find("<Imgs>png</Imgs>"), std::string::npos);
    EXPECT_EQ(overwritten.find("txt:csv"), std::string::npos);
    EXPECT_TRUE(LogText().contains(u"\tCMBXProject::WriteXML_Overwrite\t"_qs + file + u": "_qs));
    // The wait cursor must be gone after a save that asked a question.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // From now on the second one saves without a question; the first one is asked.
    boxes.clear();
    // Once second has written, its next save goes through unasked, while first, now behind, is
    // asked and its "no" leaves second's file as it was.
    EXPECT_TRUE(second.SaveProject());
    EXPECT_TRUE(boxes.empty());
    answerBox = [](const QString& text) { return text.contains(u"上書きしますか") ? IDNO : IDOK; };
    EXPECT_FALSE(first.SaveProject());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(testsupport::readFile(ProjectFile(QStringLiteral("shared"))), overwritten);
}

TEST_F(DocumentTest, FailedSaveShowsTheSaveMessageAndAThrowLeavesNoWaitCursor) {
    FakeProject project;
    CMOBRIXDoc document;
    // The smart pointer takes the stack fake. Its no-op reference counting keeps this harmless,
    // and Detach at the end hands the pointer back without a Release.
    document.m_pProject = &project;

    project.saveResult = E_FAIL;
    // A failing Save result gives one save-failure box and restores the cursor.
    EXPECT_FALSE(document.SaveProject());
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("30|保存に失敗しました")});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    project.saveThrows = true;
    // A throw from Save must also return false and restore the cursor. It logs one E line and the
    // exception text under the method's name.
    EXPECT_FALSE(document.SaveProject());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(testsupport::logMessages(QStringLiteral("CMOBRIXDoc::SaveProject")),
              QStringList{QStringLiteral("E CMOBRIXDoc::SaveProject")});
    EXPECT_TRUE(LogText().contains(QStringLiteral("\tCMOBRIXDoc::SaveProject\tdisk on fire\n")));

    // A new project whose first save throws is still opened, without a cursor left.
    EXPECT_TRUE(document.OpenProject(Q(dir_), QStringLiteral("q")));
    EXPECT_EQ(document.m_bNewProject, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Detaching before the document's destructor keeps it from calling Release on the fake.
    document.m_pProject.Detach();
}

}  // namespace
}  // namespace shelltest
