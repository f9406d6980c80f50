// Start-up and shut-down through the modal seam: which window shows, what
// the document opened, what happened to the project file and what the
// settings file holds after the exit step.
#include <QApplication>

#include "MOBRIXApp.h"
#include "MOBRIXDoc.h"
#include "MainFrame.h"
#include "ShellTest.h"

namespace shelltest {
namespace {

class StartupTest : public ShellTest {
protected:
    // Starts the program, then ends it as closing the main window would.
    BOOL StartAndExit() {
        CMOBRIXApp app;
        const BOOL started = app.InitInstance();
        shown = app.MainFrame() && app.MainFrame()->isVisible();
        if (app.Document()) newProject = app.Document()->m_bNewProject;
        if (app.MainFrame()) title = app.MainFrame()->windowTitle();
        app.CloseDocument();
        app.ExitInstance();
        return started;
    }

    bool shown = false;
    int newProject = -1;
    QString title;
};

TEST_F(StartupTest, FirstStartCancelledShowsNoWindowAndWritesTheDefaultLevel) {
    ASSERT_FALSE(std::filesystem::exists(IniPath()));
    EXPECT_FALSE(StartAndExit());
    EXPECT_FALSE(shown);
    EXPECT_TRUE(boxes.empty());
    const QString ini = IniText();
    EXPECT_TRUE(ini.contains(QStringLiteral("[SetMOBRIX]\nLogLevel=ERROR\n"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("ProjectName=\n")));
}

TEST_F(StartupTest, NewNameCreatesTheProjectFileWithTheDefaults) {
    ChooseProject(dir_, QStringLiteral("新規"));
    EXPECT_TRUE(StartAndExit());
    EXPECT_TRUE(shown);
    EXPECT_EQ(newProject, 1);
    EXPECT_EQ(title, QStringLiteral("新規 - MO-BRIX"));
    EXPECT_TRUE(boxes.empty());
    const std::string file = testsupport::readFile(ProjectFile(QStringLiteral("新規")));
    EXPECT_NE(file.find("bmp:png"), std::string::npos);
    EXPECT_NE(file.find("csv:dat:htm:html:log:tab:txt:xml"), std::string::npos);
    const QString ini = IniText();
    EXPECT_TRUE(ini.contains(QStringLiteral("ProjectDirectory=") + Q(dir_) + u'\n'));
    EXPECT_TRUE(ini.contains(QStringLiteral("ProjectName=新規\n")));
}

TEST_F(StartupTest, ExistingProjectOpensAndItsFileStaysUntouched) {
    ChooseProject(dir_, QStringLiteral("p"));
    ASSERT_TRUE(StartAndExit());
    const std::string before = testsupport::readFile(ProjectFile(QStringLiteral("p")));
    std::filesystem::last_write_time(ProjectFile(QStringLiteral("p")), std::filesystem::file_time_type{});

    EXPECT_TRUE(StartAndExit());
    EXPECT_TRUE(shown);
    EXPECT_EQ(newProject, 0);
    EXPECT_EQ(testsupport::readFile(ProjectFile(QStringLiteral("p"))), before);
    EXPECT_EQ(std::filesystem::last_write_time(ProjectFile(QStringLiteral("p"))), std::filesystem::file_time_type{});
}

TEST_F(StartupTest, DamagedProjectFileEndsTheProgramAndStaysAsItWas) {
    const std::string damaged = "<MBXPROJECTS><ProjectSet>";
    testsupport::writeFile(ProjectFile(QStringLiteral("broken")), damaged);
    ChooseProject(dir_, QStringLiteral("broken"));
    EXPECT_FALSE(StartAndExit());
    EXPECT_FALSE(shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("30|プロジェクトを開くのに失敗しました"));
    EXPECT_EQ(testsupport::readFile(ProjectFile(QStringLiteral("broken"))), damaged);
    // The settings object took the project before the document tried it.
    EXPECT_TRUE(IniText().contains(QStringLiteral("ProjectName=broken\n")));
}

TEST_F(StartupTest, UnwritableFolderReportsTheFailedSaveAndShowsTheNewProject) {
    // A folder text naming a file passes the dialog's check; nothing can be written below it.
    const auto file = dir_ / "plain.txt";
    testsupport::writeFile(file, "x");
    ChooseProject(file, QStringLiteral("n"));
    EXPECT_TRUE(StartAndExit());
    EXPECT_TRUE(shown);
    EXPECT_EQ(newProject, 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Save Error"))) << boxes[0].toStdString();
    EXPECT_EQ(boxes[1], QStringLiteral("30|保存に失敗しました"));
    EXPECT_EQ(testsupport::readFile(file), "x");
}

}  // namespace
}  // namespace shelltest
