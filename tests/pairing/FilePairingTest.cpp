/*
 * Tests SearchFile, which pairs a source file with a row of a compare listing. The cases show
 * leading folder levels matched by their position key, deeper levels matched by folder name, and
 * the file name and depth required to agree exactly. A successful search writes the compare path
 * into the out-parameter and marks that row's key "DEL", so later searches skip it.
 * CompareOnlyPaths then reports the unmarked rows that pass a filter.
 */
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/pairing/FilePairing.h"

using VelmoraCOMMON::FileListing;
using VelmoraEngine::PairingFolders;
using VelmoraEngine::SearchFile;

namespace {

// Reads the engine's log file under XDG_DATA_HOME and keeps the third tab-separated field of each
// non-empty line.
QStringList logMessages() {
    const auto log = std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) /
                     "KORVANE/MO-BRIX/Log/KORVANE MO-BRIX.txt";
    QStringList messages;
    for (const QString& line : QString::fromUtf8(testsupport::readFile(log)).split(u'\n', Qt::SkipEmptyParts))
        messages << line.section(u'\t', 2, 2);
    return messages;
}

struct Case {
    const char* name;
    // Number of leading folder levels paired by position key rather than name; the cases treat 5
    // on a one-level path and -1 like their nearest valid count.
    SHORT dirHierarchyCount;
    QString sorPath;
    // Position keys, one "\N" per folder level, e.g. "\1\1" for two levels; empty at top level.
    QString sorKey;
    FileListing comRows;
    QString expected;  // the paired compare path, empty for none
};

}  // namespace

TEST(FilePairing, PairsByPositionForLeadingLevelsThenByName) {
    const Case cases[] = {
        {"by name at 0 levels", 0, "/s/A/x.txt", "\\1", {{"/c/B/x.txt", "\\1"}, {"/c/A/x.txt", "\\2"}}, "/c/A/x.txt"},
        {"first folder by position", 1, "/s/2023/x.txt", "\\1", {{"/c/r2/x.txt", "\\2"}, {"/c/r1/x.txt", "\\1"}},
         "/c/r1/x.txt"},
        {"second folder by position", 1, "/s/2024/x.txt", "\\2", {{"/c/r1/x.txt", "\\1"}, {"/c/r2/x.txt", "\\2"}},
         "/c/r2/x.txt"},
        {"first is not twelfth", 1, "/s/a/x.txt", "\\1", {{"/c/l/x.txt", "\\12"}}, ""},
        {"count beyond the depth", 5, "/s/a/x.txt", "\\1", {{"/c/b/x.txt", "\\1"}}, "/c/b/x.txt"},
        {"deeper levels by name", 1, "/s/a/d/x.txt", "\\1\\1", {{"/c/b/e/x.txt", "\\1\\1"}, {"/c/b/d/x.txt", "\\1\\2"}},
         "/c/b/d/x.txt"},
        {"file name must agree", 1, "/s/a/x.txt", "\\1", {{"/c/b/y.txt", "\\1"}}, ""},
        {"top level", 3, "/s/x.txt", "", {{"/c/sub/x.txt", "\\1"}, {"/c/x.txt", ""}}, "/c/x.txt"},
        {"case differs", 0, "/s/X.txt", "", {{"/c/x.txt", ""}}, ""},
        {"other depths", 0, "/s/a/x.txt", "\\1", {{"/c/x.txt", ""}, {"/c/a/b/x.txt", "\\1\\1"}}, ""},
        {"paired rows skipped", 0, "/s/x.txt", "", {{"/c/x.txt", "DEL"}}, ""},
        {"negative count by name", -1, "/s/a/x.txt", "\\1", {{"/c/b/x.txt", "\\1"}, {"/c/a/x.txt", "\\2"}},
         "/c/a/x.txt"},
    };
    for (const Case& c : cases) {
        FileListing rows = c.comRows;
        // Sentinel value proving that a failed search leaves the out-parameter untouched.
        QString found = "unchanged";
        const BOOL paired = SearchFile(found, c.sorPath, c.sorKey, rows, {"/s", "/c", c.dirHierarchyCount});
        EXPECT_EQ(paired, c.expected.isEmpty() ? FALSE : TRUE) << c.name;
        EXPECT_EQ(found, c.expected.isEmpty() ? QString("unchanged") : c.expected) << c.name;
        // Only the paired row should have its key replaced by "DEL"; every other row keeps its
        // original key.
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].Key, rows[i].Path == c.expected ? QString("DEL") : c.comRows[i].Key) << c.name;
    }
}

TEST(FilePairing, FoldersWithTrailingSeparatorPairLikeWithout) {
    FileListing rows{{"/c/a/x.txt", "\\1"}};
    QString found;
    EXPECT_TRUE(SearchFile(found, "/s/b/x.txt", "\\1", rows, {"/s/", "/c/", 1}));
    EXPECT_EQ(found, "/c/a/x.txt");
}

TEST(FilePairing, PairedCompareFileIsOfferedOnceAndIsNoCompareOnlyEntry) {
    FileListing rows{{"/c/x.txt", ""}, {"/c/y.bmp", ""}, {"/c/z.txt", ""}};
    const PairingFolders folders{"/s", "/c", 0};
    QString found;
    EXPECT_TRUE(SearchFile(found, "/s/x.txt", "", rows, folders));
    // The same source now fails because its only match was marked on the first call.
    EXPECT_FALSE(SearchFile(found, "/s/x.txt", "", rows, folders));
    // One log message is expected per call: the success entry, then the failure entry.
    EXPECT_EQ(logMessages(), QStringList({"CMBXCompare::SearchFile_OK", "CMBXCompare::SearchFile"}));

    const auto isText = [](const QString& path) { return path.endsWith(".txt"); };
    // x.txt is excluded because it is paired, and y.bmp because the filter rejects it.
    EXPECT_EQ(VelmoraEngine::CompareOnlyPaths(rows, isText), std::vector<QString>{"/c/z.txt"});
}
