// The settings-file writer: every key written back in place, everything
// else in the file kept, the folder made again, nothing without a path.
#include "ShellTest.h"
#include "common/InitData.h"

namespace shelltest {
namespace {

// The text mixes hand-written comment lines, a section the writer does not own ([Other]) and
// non-ASCII values, so an exact round trip shows that saving rewrites only its own keys and keeps
// every other line and their order.
const char* const kFull =
    "; written by hand\n"
    "[Other]\n"
    "Keep=me\n"
    "[SetMOBRIX]\n"
    "LogLevel=ERROR\n"
    "[ProjectDlg]\n"
    "ProjectDirectory=/old/folder\n"
    "ProjectName=旧案件\n"
    "[MaintenancePage]\n"
    "SearchDirectory=/m/dir\n"
    "SearchFile=m.txt\n"
    "[ComparePage]\n"
    "SourceDirectory=/c/src\n"
    "CopmareDirectory=/c/cmp\n"
    "ResultDirectory=/c/res\n"
    "EvidenceFileName=c.xlsx\n"
    "DirHierarchyCount=2\n"
    "; evidence page\n"
    "[CreateEvidencePage]\n"
    "SourceDirectory=/e/src\n"
    "ResultDirectory=/e/res\n"
    "EvidenceFileName=e.xlsx\n";

class InitDataWriterTest : public ShellTest {};

TEST_F(InitDataWriterTest, OnlyTheChangedValuesDiffer) {
    testsupport::writeFile(IniPath(), kFull);
    CMBXInitData::LoadFile();
    CMBXInitData::SaveFile();
    // Loading and then saving with nothing changed must give back the same text, character for
    // character.
    EXPECT_EQ(IniText(), QString::fromUtf8(kFull));

    theInitData.m_strLogLevel = u"FLOW"_qs;
    CMBXInitData::SetProjectDirectory(u"/new/folder"_qs);
    CMBXInitData::SetProjectName(u"新案件"_qs);
    CMBXInitData::SaveFile();
    // The expected text differs from the original only in the three replaced lines; every comment,
    // the [Other] section and the order of keys must stay as they were.
    QString expected = QString::fromUtf8(kFull);
    expected.replace(u"LogLevel=ERROR"_qs, u"LogLevel=FLOW"_qs);
    expected.replace(u"ProjectDirectory=/old/folder"_qs, u"ProjectDirectory=/new/folder"_qs);
    expected.replace(u"ProjectName=旧案件"_qs, u"ProjectName=新案件"_qs);
    EXPECT_EQ(IniText(), expected);
}

TEST_F(InitDataWriterTest, DeletedFolderIsMadeAgain) {
    CMBXInitData::LoadFile();
    // The folder is removed after loading, so SaveFile has to create it again before it can write.
    std::filesystem::remove_all(testsupport::dataFolder());
    CMBXInitData::SetProjectName(u"p"_qs);
    CMBXInitData::SaveFile();
    const QString ini = IniText();
    // The expected text shows the values held after loading with no settings file: LogLevel ERROR
    // and empty paths, with only the project name set afterwards.
    EXPECT_TRUE(ini.startsWith(u"[SetMOBRIX]\nLogLevel=ERROR\n[ProjectDlg]\nProjectDirectory=\nProjectName=p\n"_qs))
        << ini.toStdString();
    EXPECT_TRUE(ini.endsWith(u"[CreateEvidencePage]\nSourceDirectory=\nResultDirectory=\nEvidenceFileName=\n"_qs));
}

TEST_F(InitDataWriterTest, EmptyPathWritesNothing) {
    // ClearData leaves the writer with no file path, so SaveFile has nowhere to write.
    CMBXInitData::ClearData();
    CMBXInitData::SetProjectName(u"p"_qs);
    CMBXInitData::SaveFile();
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    // No folder made either: at most the log, which the library writes.
    std::error_code none;
    // The error_code overload turns a missing data folder into an empty loop instead of an
    // exception, so the check also passes when no folder exists at all.
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::dataFolder(), none))
        EXPECT_EQ(entry.path().filename(), "Log");
}

}  // namespace
}  // namespace shelltest
