// The settings object and its reader.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CommonTest.h"
#include "common/InitData.h"
#include "common/Log.h"

using namespace commontest;

namespace {

// Tests for the settings object `theInitData` and its reader `CMBXInitData::LoadFile`. The object
// is one shared global, and the `FreshStart` listener empties it and removes the settings folder
// before each test. That lets each test load its own file and check the fields, the log level and
// the traces `WriteLog` lets through.
QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

void expectPageValuesEmpty() {
    for (const auto& entry : CMBXInitData::Entries()) {
        // The log level is skipped because `LoadFile` without a settings file sets it to "ERROR",
        // and this helper is also used after such a load.
        if (entry.field == &CMBXInitData::m_strLogLevel) continue;
        EXPECT_EQ(theInitData.*entry.field, "") << QString::fromUtf16(entry.key).toStdString();
    }
}

TEST(InitDataTest, StartsEmpty) {
    // This looks at the object as a new process has it, before any load or `ClearData` has touched
    // it.
    testsupport::expectInFreshProcess([] {
        EXPECT_EQ(theInitData.m_strIniFilePath, "");
        EXPECT_EQ(theInitData.m_strLogLevel, "");
        expectPageValuesEmpty();
    });
}

TEST(InitDataTest, NoSettingsFileMeansErrorLevelAndThePathSet) {
    CMBXInitData::LoadFile();
    EXPECT_EQ(GetLogLevel(), "ERROR");
    EXPECT_EQ(theInitData.m_strIniFilePath, q(settingsFile()));
    expectPageValuesEmpty();
    // Reading a missing settings file creates neither the file nor its folder.
    EXPECT_FALSE(std::filesystem::exists(xdg() / "KORVANE"));
}

// Without any application-data folder (no XDG_DATA_HOME, no HOME, a user
// without home) every field stays empty: the empty level lets traces through.
TEST(InitDataTest, NoApplicationDataFolderLeavesEveryFieldEmpty) {
    // Values are loaded first, so an empty field in the child proves that `LoadFile` cleared it
    // rather than never setting it.
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n[ProjectDlg]\nProjectName=p\n");
    if (getuid() != 0) GTEST_SKIP() << "needs a user without home folder, which only root can become";
    // Counting up from 60000 finds the first uid with no passwd entry, so the child cannot fall
    // back to a home folder from the user database.
    uid_t homeless = 60000;
    while (getpwuid(homeless)) ++homeless;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The environment and uid change only in the child, so the test process keeps its own `HOME`
    // and user. The child's exit code reports the result: 0 for all empty, 1 for a field that kept
    // a value, 2 for a failed `setuid`.
    if (child == 0) {
        unsetenv("XDG_DATA_HOME");
        unsetenv("HOME");
        if (setuid(homeless) != 0) _exit(2);
        CMBXInitData::LoadFile();
        // Here the level stays empty, unlike the "ERROR" a reachable folder without a file gives.
        bool empty = theInitData.m_strIniFilePath.isEmpty() && GetLogLevel().isEmpty();
        for (const auto& entry : CMBXInitData::Entries()) empty = empty && (theInitData.*entry.field).isEmpty();
        _exit(empty ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a field kept a value; 2: could not become a user without home";
}

TEST(InitDataTest, FileWithoutTheSectionReadsAnEmptyLevel) {
    loadSettings("[ProjectDlg]\nProjectName=p\n");
    // The "ERROR" default applies only when the file is missing; a file without the `SetMOBRIX`
    // section leaves the level empty.
    EXPECT_EQ(GetLogLevel(), "");
    EXPECT_EQ(CMBXInitData::GetProjectName(), "p");
}

TEST(InitDataTest, EveryKeyIsReadFromItsSection) {
    loadSettings(
        "[SetMOBRIX]\nLogLevel=FLOW\n"
        "[ProjectDlg]\nProjectDirectory=/p/dir\nProjectName=name\n"
        "[MaintenancePage]\nSearchDirectory=/search\nSearchFile=f.txt\n"
        "[ComparePage]\nSourceDirectory=/src\nCopmareDirectory=/cmp\nResultDirectory=/res\n"
        "EvidenceFileName=ev.xlsx\nDirHierarchyCount=3\n"
        "[CreateEvidencePage]\nSourceDirectory=/esrc\nResultDirectory=/eres\nEvidenceFileName=e2.xlsx\n");
    const CMBXInitData& d = theInitData;
    EXPECT_EQ(d.m_strLogLevel, "FLOW");
    EXPECT_EQ(d.m_strProjectDirectory, "/p/dir");
    EXPECT_EQ(d.m_strProjectName, "name");
    EXPECT_EQ(d.m_strMaintenanceSearchDirectory, "/search");
    EXPECT_EQ(d.m_strMaintenanceSearchFile, "f.txt");
    EXPECT_EQ(d.m_strCompareSourceDirectory, "/src");
    EXPECT_EQ(d.m_strCompareCopmareDirectory, "/cmp");
    EXPECT_EQ(d.m_strCompareResultDirectory, "/res");
    EXPECT_EQ(d.m_strCompareEvidenceFileName, "ev.xlsx");
    EXPECT_EQ(d.m_strCompareDirHierarchyCount, "3");
    EXPECT_EQ(d.m_strEvidenceSourceDirectory, "/esrc");
    EXPECT_EQ(d.m_strEvidenceResultDirectory, "/eres");
    EXPECT_EQ(d.m_strEvidenceEvidenceFileName, "e2.xlsx");
}

TEST(InitDataTest, EntriesAreInFileOrder) {
    const auto entries = CMBXInitData::Entries();
    // There are 1 + 2 + 2 + 5 + 3 keys over the five sections, which makes 13. Index 6 is the
    // first key after `ComparePage`'s `SourceDirectory`.
    ASSERT_EQ(entries.size(), 13u);
    EXPECT_EQ(QString::fromUtf16(entries[0].section), "SetMOBRIX");
    EXPECT_EQ(QString::fromUtf16(entries[6].key), "CopmareDirectory");
    EXPECT_EQ(QString::fromUtf16(entries[12].section), "CreateEvidencePage");
}

TEST(InitDataTest, AValueOf300CharactersKeepsItsFirst260) {
    // The cut at 260 keeps all 250 'a' and the first 10 'b', so it falls inside a run rather than
    // at its edge.
    const std::string value = std::string(250, 'a') + std::string(50, 'b');
    loadSettings("[ProjectDlg]\nProjectDirectory=" + value + "\n");
    EXPECT_EQ(CMBXInitData::GetProjectDirectory(), QString::fromStdString(value.substr(0, 260)));
}

TEST(InitDataTest, ReloadClearsWhatTheFileNoLongerHas) {
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n[ProjectDlg]\nProjectName=p\n");
    // The second file lacks `ProjectDlg`, so its old name must not survive the reload.
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n");
    EXPECT_EQ(CMBXInitData::GetProjectName(), "");
}

TEST(InitDataTest, ClearDataEmptiesEveryField) {
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n[ProjectDlg]\nProjectName=p\n");
    CMBXInitData::ClearData();
    EXPECT_EQ(theInitData.m_strIniFilePath, "");
    EXPECT_EQ(GetLogLevel(), "");
    expectPageValuesEmpty();
}

TEST(InitDataTest, ProjectAccessors) {
    CMBXInitData::SetProjectDirectory(QStringLiteral("/work/プロジェクト"));
    CMBXInitData::SetProjectName(QStringLiteral("案件"));
    EXPECT_EQ(CMBXInitData::GetProjectDirectory(), "/work/プロジェクト");
    EXPECT_EQ(CMBXInitData::GetProjectName(), "案件");
    // The setter writes straight into the shared object's field, not into a copy.
    EXPECT_EQ(theInitData.m_strProjectName, "案件");
}

TEST(InitDataTest, LevelInForceDecidesAboutTraces) {
    loadSettings("[SetMOBRIX]\nLogLevel=ERROR\n");
    // The level read by the latest load decides: under "ERROR" this "F" trace is dropped, under
    // "FLOW" it is kept with a tab and "Success".
    WriteLog(QStringLiteral("F"), QStringLiteral("hidden"));
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n");
    WriteLog(QStringLiteral("F"), QStringLiteral("shown"));
    EXPECT_EQ(logMessages("F"), std::vector<std::string>{"shown\tSuccess"});
}

}  // namespace
