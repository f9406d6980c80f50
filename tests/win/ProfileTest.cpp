// The private-profile functions: Windows lookup and buffer rules, and
// rewrites that keep every other line and replace the file atomically.
#include <gtest/gtest.h>

#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "win/profile.h"

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Converts a filesystem path to a QString through its narrow string form, since the profile
// functions take file names as QString.
QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Reads one value through the QString overload. The default size of 261 is the buffer whose limit
// the ABufferOf261 test checks, so longer values come back cut to 260 characters.
QString get(const QString& file, win::ProfileText section, win::ProfileText key,
            win::ProfileText def = u"", DWORD size = 261) {
    QString value;
    GetPrivateProfileStringW(section, key, def, value, size, file);
    return value;
}

class ProfileTest : public ::testing::Test {
protected:
    // Members initialize in declaration order, so ini and file are derived from dir after it has
    // been made for this fixture.
    std::filesystem::path dir = testsupport::freshDir("profile");
    std::filesystem::path ini = dir / "MOBRIX.INI";
    QString file = q(ini);
};

TEST_F(ProfileTest, MissingFileAnswersTheDefaultWithoutTrailingBlanks) {
    QString value;
    // Both the returned count and the text show the default's trailing blanks removed: "dflt  "
    // answers 4 characters, "dflt".
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", u"dflt  ", value, 261, file), 4u);
    EXPECT_EQ(value, "dflt");
    // A null default answers an empty string.
    EXPECT_EQ(get(file, u"S", u"K", nullptr), "");
    // Reading never creates the profile.
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(ProfileTest, SectionsAndKeysMatchIgnoringCase) {
    writeFile(ini, "[SetMOBRIX]\nLogLevel=FLOW\n");
    EXPECT_EQ(get(file, u"setmobrix", u"LOGLEVEL"), "FLOW");
    EXPECT_EQ(get(file, u"SETMOBRIX", u"loglevel"), "FLOW");
}

TEST_F(ProfileTest, ValuesAreTrimmedAndLoseOnePairOfQuotes) {
    // Key and value are trimmed before one pair of quotes is taken off. So b keeps the blank
    // inside its quotes, c loses single quotes as well, and d, with only an opening quote, keeps
    // it.
    writeFile(ini, "[S]\n  a  =  one two  \nb=\"quoted \"\nc='x'\nd=\"half\n");
    EXPECT_EQ(get(file, u"S", u"a"), "one two");
    EXPECT_EQ(get(file, u"S", u"b"), "quoted ");
    EXPECT_EQ(get(file, u"S", u"c"), "x");
    EXPECT_EQ(get(file, u"S", u"d"), "\"half");
}

TEST_F(ProfileTest, MissingSectionOrKeyAnswersTheDefault) {
    writeFile(ini, "[A]\nk=1\n[B]\n");
    EXPECT_EQ(get(file, u"C", u"k", u"none"), "none");
    EXPECT_EQ(get(file, u"B", u"k", u"none"), "none");
    EXPECT_EQ(get(file, u"A", u"k", u"none"), "1");
}

TEST_F(ProfileTest, KeysOfOneSectionDoNotLeakIntoTheNext) {
    // Section A is empty: the lookup for k stops at the next header instead of reading on into B.
    writeFile(ini, "[A]\n[B]\nk=fromB\n");
    EXPECT_EQ(get(file, u"A", u"k"), "");
    EXPECT_EQ(get(file, u"B", u"k"), "fromB");
}

TEST_F(ProfileTest, ABufferOf261KeepsAtMost260Characters) {
    const std::string value(300, 'v');
    writeFile(ini, "[S]\nk=" + value + "\n");
    WCHAR buffer[261];
    // Filling with '#' makes a missing terminator or an overrun visible at index 260.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // 300 characters into 261 units: 260 are copied, index 260 gets the null, and the answer is
    // size - 1.
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buffer, 261, file), 260u);
    EXPECT_EQ(buffer[259], u'v');
    EXPECT_EQ(buffer[260], 0);
    EXPECT_EQ(QString::fromUtf16(buffer), QString(260, u'v'));
    EXPECT_EQ(get(file, u"S", u"k"), QString(260, u'v'));
    // A size of zero answers 0.
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buffer, 0, file), 0u);
}

TEST_F(ProfileTest, NullSectionListsSectionsAndNullKeyListsKeys) {
    writeFile(ini, "; comment\n[One]\na=1\nB=2\n[Two]\n");
    // The comment line is skipped. Each name is followed by a null, and the expected string of 8
    // units holds both of those nulls.
    EXPECT_EQ(get(file, nullptr, nullptr), QString::fromUtf16(u"One\0Two\0", 8));
    // The section matches ignoring case, while key names come back in the file's own case.
    EXPECT_EQ(get(file, u"one", nullptr), QString::fromUtf16(u"a\0B\0", 4));
    WCHAR buffer[6];
    // "One\0Two\0\0" does not fit in 6: cut, ended by two nulls, answer size - 2.
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 6, file), 4u);
    // 6 - 2 = 4: "One" and its null fit, then come the list's closing nulls.
    EXPECT_EQ(QString::fromUtf16(buffer, 6), QString::fromUtf16(u"One\0\0\0", 6));
}

TEST_F(ProfileTest, FirstWriteCreatesTheFile) {
    // Writing to a missing file creates it with the header and the entry, each line ended by "\n".
    EXPECT_TRUE(WritePrivateProfileStringW(u"SetMOBRIX", u"LogLevel", u"ERROR", file));
    EXPECT_EQ(readFile(ini), "[SetMOBRIX]\nLogLevel=ERROR\n");
    // An empty QString is a value and writes "ProjectName=", whereas a null value in the NullValue
    // test deletes the key.
    EXPECT_TRUE(WritePrivateProfileStringW(u"ProjectDlg", u"ProjectName", QString(), file));
    EXPECT_EQ(readFile(ini), "[SetMOBRIX]\nLogLevel=ERROR\n[ProjectDlg]\nProjectName=\n");
}

TEST_F(ProfileTest, WriteReplacesTheKeyAndKeepsEveryOtherLine) {
    // The text has no final line end, a spaced "x = 1 ", blank lines, and a lower-case section and
    // key. Only the matched key's line changes, and it takes the key's case as passed.
    const std::string before = "; kept comment\n[Other]\nx = 1 \n\n[setmobrix]\nloglevel=ERROR\nKeep=me\n\n[Last]\ny=2";
    writeFile(ini, before);
    EXPECT_TRUE(WritePrivateProfileStringW(u"SetMOBRIX", u"LogLevel", u"FLOW", file));
    EXPECT_EQ(readFile(ini),
              "; kept comment\n[Other]\nx = 1 \n\n[setmobrix]\nLogLevel=FLOW\nKeep=me\n\n[Last]\ny=2");
}

TEST_F(ProfileTest, NewKeyGoesAfterTheSectionsLastEntry) {
    writeFile(ini, "[A]\nk=1\n\n[B]\nz=9\n");
    // A new key lands after k=1, before the blank line that separates A from B. In the last
    // section, B, it goes at the end.
    EXPECT_TRUE(WritePrivateProfileStringW(u"a", u"New", u"v", file));
    EXPECT_EQ(readFile(ini), "[A]\nk=1\nNew=v\n\n[B]\nz=9\n");
    EXPECT_TRUE(WritePrivateProfileStringW(u"B", u"w", u"8", file));
    EXPECT_EQ(readFile(ini), "[A]\nk=1\nNew=v\n\n[B]\nz=9\nw=8\n");
}

TEST_F(ProfileTest, NewSectionAfterALastLineWithoutLineEnd) {
    // The last line gets its missing line end before the new section header is appended.
    writeFile(ini, "[A]\nk=1");
    EXPECT_TRUE(WritePrivateProfileStringW(u"B", u"k", u"2", file));
    EXPECT_EQ(readFile(ini), "[A]\nk=1\n[B]\nk=2\n");
}

TEST_F(ProfileTest, CrLfFilesGetCrLfLines) {
    writeFile(ini, "[A]\r\nk=1\r\n");
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"j", u"2", file));
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"k", u"3", file));
    // j is appended after k=1, then k is replaced in place. Both new lines end with "\r\n" like
    // the file's own lines.
    EXPECT_EQ(readFile(ini), "[A]\r\nk=3\r\nj=2\r\n");
    EXPECT_EQ(get(file, u"A", u"k"), "3");
}

TEST_F(ProfileTest, NullValueDeletesTheKeyAndNullKeyTheSection) {
    writeFile(ini, "[A]\nk=1\nj=2\n[B]\nx=1\n; about C\n[C]\ny=3\n");
    // The key match ignores case. Deleting section b removes every line up to the next header, the
    // "; about C" comment included.
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"K", nullptr, file));
    EXPECT_EQ(readFile(ini), "[A]\nj=2\n[B]\nx=1\n; about C\n[C]\ny=3\n");
    EXPECT_TRUE(WritePrivateProfileStringW(u"b", nullptr, nullptr, file));
    EXPECT_EQ(readFile(ini), "[A]\nj=2\n[C]\ny=3\n");
    // Deleting from a missing section succeeds and leaves the file as it was.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Missing", u"k", nullptr, file));
    EXPECT_EQ(readFile(ini), "[A]\nj=2\n[C]\ny=3\n");
}

TEST_F(ProfileTest, DeletingFromAMissingFileCreatesNothing) {
    // Deleting a key or a section of a missing file succeeds without creating the file.
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"k", nullptr, file));
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", nullptr, nullptr, file));
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(ProfileTest, NullSectionAndLineBreaksAreRefused) {
    writeFile(ini, "[A]\nk=1\n");
    // A null section, a line break in the value, a ']' in the section or an '=' in the key would
    // give lines that read back differently. Each such write answers FALSE and the file stays as
    // it was.
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", file));
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"x\n[A]\nk=evil", file));
    EXPECT_FALSE(WritePrivateProfileStringW(u"A]", u"k", u"v", file));
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k=j", u"v", file));
    EXPECT_EQ(readFile(ini), "[A]\nk=1\n");
}

TEST_F(ProfileTest, TextIsUtf8AndABomIsKept) {
    // The byte-order mark stays at the start on rewrite, and the new non-ASCII value is written as
    // UTF-8.
    writeFile(ini, "\xEF\xBB\xBF[A]\nname=\xE6\x97\xA5\xE6\x9C\xAC\n");
    EXPECT_EQ(get(file, u"A", u"name"), QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"dir", QString::fromUtf8("/home/\xE5\xA4\xAA\xE9\x83\x8E"), file));
    EXPECT_EQ(readFile(ini), "\xEF\xBB\xBF[A]\nname=\xE6\x97\xA5\xE6\x9C\xAC\ndir=/home/\xE5\xA4\xAA\xE9\x83\x8E\n");
}

TEST_F(ProfileTest, RewriteReplacesTheFileAtomically) {
    writeFile(ini, "[A]\nk=1\n");
    // A second name for the old file: an in-place rewrite would change it too.
    const auto old = dir / "old.ini";
    // A hard link gives the same file a second name.
    ASSERT_EQ(::link(ini.c_str(), old.c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"k", u"2", file));
    EXPECT_EQ(readFile(old), "[A]\nk=1\n");
    // The old name still holds the old text, so the rewrite put a new file under the profile's
    // name rather than changing the existing file in place.
    EXPECT_EQ(readFile(ini), "[A]\nk=2\n");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(q(dir)).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ProfileTest, NewFileGetsTheUsualPermissions) {
    // umask answers the old mask, which is put back right after the write so later tests see the
    // process's own. With 022 the new file ends at 0644.
    const mode_t previous = ::umask(022);
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"k", u"1", file));
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ProfileTest, MissingFolderIsNotCreated) {
    const QString inMissing = q(dir / "missing" / "MOBRIX.INI");
    // The write fails when the profile's folder does not exist, and the folder is not made.
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"1", inMissing));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
