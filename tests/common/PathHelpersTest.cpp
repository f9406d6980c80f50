// The four path helpers over one table of paths.
#include <gtest/gtest.h>

#include "CommonTest.h"
#include "common/PathHelpers.h"

namespace {

// Each row holds one path and what each of the four helpers is expected to return for it, all as
// UTF-8 text.
struct PathCase {
    const char* path;
    const char* dir;
    const char* fileName;
    const char* title;
    const char* extension;
};

// Only the path is printed, so a failing row is named by its input.
void PrintTo(const PathCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class PathHelpersTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathHelpersTest, SplitsThePath) {
    const PathCase& c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(VelmoraCOMMON::GetDirPath(path), QString::fromUtf8(c.dir));
    EXPECT_EQ(VelmoraCOMMON::GetFileName(path), QString::fromUtf8(c.fileName));
    EXPECT_EQ(VelmoraCOMMON::GetFileTitle(path), QString::fromUtf8(c.title));
    EXPECT_EQ(VelmoraCOMMON::GetExtension(path), QString::fromUtf8(c.extension));
}

// A slash or a backslash ends the folder part, and so does the first colon ("x:y:z.q" splits after
// "x:"). The folder keeps its separator. The extension starts at the last dot of the file name
// only, so "C:\a.b\c" has none, and ".bashrc" is all extension with an empty title.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathHelpersTest,
    ::testing::Values(
        PathCase{R"(C:\data\in\report.old.txt)", R"(C:\data\in\)", "report.old.txt", "report.old", ".txt"},
        PathCase{R"(C:\a.b\c)", R"(C:\a.b\)", "c", "c", ""},
        PathCase{"readme", "", "readme", "readme", ""},
        PathCase{R"(C:\work\)", R"(C:\work\)", "", "", ""},
        PathCase{"D:file.txt", "D:", "file.txt", "file", ".txt"},
        PathCase{R"(\\server\share\x.png)", R"(\\server\share\)", "x.png", "x", ".png"},
        PathCase{R"(a/b\c.TXT)", R"(a/b\)", "c.TXT", "c", ".TXT"},
        PathCase{"", "", "", "", ""},
        PathCase{"/home/u/.bashrc", "/home/u/", ".bashrc", "", ".bashrc"},
        PathCase{"/tmp/name.", "/tmp/", "name.", "name", "."},
        PathCase{"/tmp/pictures.png/readme", "/tmp/pictures.png/", "readme", "readme", ""},
        PathCase{"/データ/比較結果.xlsx", "/データ/", "比較結果.xlsx", "比較結果", ".xlsx"},
        PathCase{"C:", "C:", "", "", ""},
        PathCase{"x:y:z.q", "x:", "y:z.q", "y:z", ".q"}));

// With the settings cleared there is no log level, so each helper writes one "Success" line under
// its own name, in call order.
TEST(PathHelpersTraceTest, EachWritesItsTraceLine) {
    CMBXInitData::ClearData();  // no settings read: traces are written
    VelmoraCOMMON::GetExtension(QStringLiteral("a.b"));
    VelmoraCOMMON::GetFileTitle(QStringLiteral("a.b"));
    VelmoraCOMMON::GetFileName(QStringLiteral("a.b"));
    VelmoraCOMMON::GetDirPath(QStringLiteral("a.b"));
    EXPECT_EQ(commontest::logMessages("F"),
              (std::vector<std::string>{"VelmoraCOMMON::GetExtension\tSuccess", "VelmoraCOMMON::GetFileTitle\tSuccess",
                                        "VelmoraCOMMON::GetFileName\tSuccess", "VelmoraCOMMON::GetDirPath\tSuccess"}));
}

// A 300-character folder and a 300-character title come back whole, cut at no fixed length.
TEST(PathHelpersTraceTest, LongPiecesAreKeptWhole) {
    const QString title(300, u't');
    const QString folder = u'/' + QString(300, u'd') + u'/';
    EXPECT_EQ(VelmoraCOMMON::GetFileName(folder + title + QStringLiteral(".x")), title + QStringLiteral(".x"));
    EXPECT_EQ(VelmoraCOMMON::GetDirPath(folder + title), folder);
}

}  // namespace
