/*
 * Tests GetFilesWithDirectoryKaisou and ListFolderTree on real folders built under a fresh
 * directory: ordering, the per-row folder key, patterns, links, pipes, unreadable folders and the
 * log lines written. rowsOf reduces each row to "relative path|key", and logMessages reads the log
 * file back. Several tests count the log messages before a call and compare only those added after
 * it. The permission test needs the access override dropped, which WithoutFileAccessOverride does
 * for its scope.
 */
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <system_error>

#include "TestSupport.h"
#include "engine/listing/FolderListing.h"

namespace fs = std::filesystem;
using VelmoraCOMMON::FileListing;
using VelmoraCOMMON::GetFilesWithDirectoryKaisou;

namespace {

// QFile::decodeName turns the native path into the QString form the listing stores, so expected
// paths match byte for byte.
QString q(const fs::path& p) { return QFile::decodeName(p.c_str()); }

// "path relative to base|key" per row, to compare listings at a glance.
QStringList rowsOf(const FileListing& listing, const fs::path& base) {
    QStringList rows;
    // Only rows under base lose the prefix and the slash. Other rows, such as an entry added
    // before the call, keep their full path.
    const QString prefix = q(base) + u'/';
    for (const auto& row : listing) {
        QString path = row.Path;
        if (path.startsWith(prefix)) path = path.mid(prefix.size());
        rows << path + u'|' + row.Key;
    }
    return rows;
}

// The messages of the log lines written so far.
QStringList logMessages() {
    // The log file lives under XDG_DATA_HOME, which the test environment points at its own folder.
    const fs::path log = fs::path(qgetenv("XDG_DATA_HOME").toStdString()) / "KORVANE/MO-BRIX/Log/KORVANE MO-BRIX.txt";
    QStringList messages;
    for (const QString& line : QString::fromUtf8(testsupport::readFile(log)).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        // A line is tab-separated, and its third field is the message. Lines with fewer than three
        // fields are skipped.
        if (fields.size() >= 3) messages << fields[2];
    }
    return messages;
}

}  // namespace

// Files of the root come first, with an empty key. Each subfolder is keyed by its 1-based position
// among its siblings, ordered by code units, so "Zeta" (0x5A) comes before "alpha" (0x61). A
// nested folder appends its own position, as "\2\1" does.
TEST(FolderListing, SiblingFoldersByCodeUnitsFilesFirstDepthFirst) {
    const fs::path src = testsupport::freshDir("src");
    for (const char* f : {"a.txt", "b.txt", "Zeta/z.txt", "alpha/x.txt", "alpha/deep/y.txt"})
        testsupport::writeFile(src / f, "x");
    FileListing listing;
    const qsizetype before = logMessages().size();
    ASSERT_EQ(GetFilesWithDirectoryKaisou(q(src), "*.*", TRUE, listing), 1);
    EXPECT_EQ(rowsOf(listing, src),
              QStringList({"a.txt|", "b.txt|", "Zeta/z.txt|\\1", "alpha/x.txt|\\2", "alpha/deep/y.txt|\\2\\1"}));
    EXPECT_EQ(listing[2].Path, q(src) + "/Zeta/z.txt");

    // The log must gain exactly these eight messages in this order.
    QStringList expected(7, "VelmoraCOMMON::GetFilesWriteXML");
    expected << "VelmoraCOMMON::GetFilesWithDirectoryKaisou";
    EXPECT_EQ(logMessages().mid(before), expected);
}

// The expected order puts "_u" after "C", as comparing upper-cased names does ('_' is 0x5F, above
// 'Z'). The tie between "B" and "b" is broken by code units, so the upper-case name comes first.
TEST(FolderListing, FilesOfAFolderInCaseInsensitiveOrderTiesByCodeUnits) {
    const fs::path src = testsupport::freshDir("src");
    for (const char* f : {"b.txt", "_u.txt", "C.txt", "a.txt", "B.txt"}) testsupport::writeFile(src / f, "x");
    FileListing listing;
    ASSERT_EQ(GetFilesWithDirectoryKaisou(q(src), "*.*", TRUE, listing), 1);
    EXPECT_EQ(rowsOf(listing, src), QStringList({"a.txt|", "B.txt|", "b.txt|", "C.txt|", "_u.txt|"}));
}

// The empty folder A still takes key \1, so B gets \2. A hidden file is listed, a name without a
// dot still matches "*.*", the pipe is left out, and new rows are appended after the existing
// "earlier" row.
TEST(FolderListing, EmptyFolderKeepsItsPositionHiddenFilesListedPipesNot) {
    const fs::path src = testsupport::freshDir("src");
    fs::create_directories(src / "A");
    testsupport::writeFile(src / "B/b.txt", "x");
    testsupport::writeFile(src / "B/.hidden", "x");
    testsupport::writeFile(src / "noext", "x");
    ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0600), 0);  // reading it would never end
    FileListing listing{{"earlier", ""}};
    ASSERT_EQ(GetFilesWithDirectoryKaisou(q(src), "*.*", TRUE, listing), 1);
    EXPECT_EQ(rowsOf(listing, src), QStringList({"earlier|", "noext|", "B/.hidden|\\2", "B/b.txt|\\2"}));

    FileListing flat;
    // FALSE lists only the top folder's files, with no keys.
    ASSERT_EQ(GetFilesWithDirectoryKaisou(q(src), "*.*", FALSE, flat), 1);
    EXPECT_EQ(rowsOf(flat, src), QStringList({"noext|"}));
}

TEST(FolderListing, EmptyAndMissingFolders) {
    const fs::path empty = testsupport::freshDir("empty");
    FileListing listing;
    // An empty folder succeeds with no rows.
    EXPECT_EQ(GetFilesWithDirectoryKaisou(q(empty), "*.*", TRUE, listing), 1);
    EXPECT_TRUE(listing.empty());

    testsupport::ModalRecorder recorder;
    testsupport::writeFile(empty / "file.txt", "x");
    const QStringList before = logMessages();
    // A missing folder, a plain file and an empty path each return 0. None of them shows a dialog,
    // and each writes one log message.
    for (const QString& folder : {q(empty / "missing"), q(empty / "file.txt"), QString()}) {
        EXPECT_EQ(GetFilesWithDirectoryKaisou(folder, "*.*", TRUE, listing), 0) << folder.toStdString();
    }
    EXPECT_TRUE(listing.empty());
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(logMessages().mid(before.size()),
              QStringList(3, "VelmoraCOMMON::GetFilesWithDirectoryKaisou_FindFile"));
}

// The loop through "back" is not followed again, "alias" does not list sub a second time, and
// "ext2" does not list out again. The keys \1 for ext and \2 for sub show that these skipped links
// take no sibling position, unlike the empty folder above.
TEST(FolderListing, LinksListEveryFolderOnceAndNeverLoop) {
    const fs::path src = testsupport::freshDir("src");
    const fs::path out = testsupport::freshDir("out");
    testsupport::writeFile(src / "a.txt", "x");
    testsupport::writeFile(src / "sub/s.txt", "x");
    testsupport::writeFile(out / "o.txt", "x");
    fs::create_directory_symlink(src, src / "sub/back");  // a loop
    fs::create_directory_symlink(src / "sub", src / "alias");  // a folder of the tree again
    fs::create_directory_symlink(out, src / "ext");            // a folder outside, twice
    fs::create_directory_symlink(out, src / "ext2");
    FileListing listing;
    ASSERT_EQ(GetFilesWithDirectoryKaisou(q(src), "*.*", TRUE, listing), 1);
    EXPECT_EQ(rowsOf(listing, src), QStringList({"a.txt|", "ext/o.txt|\\1", "sub/s.txt|\\2"}));
}

// Brackets match literally, "*.txt" matches "B.TXT" regardless of case but not "c.txt.bak", and
// "?" stands for exactly one character.
TEST(FolderListing, PatternFindsNamesAsTheFileSearchDoes) {
    const fs::path src = testsupport::freshDir("src");
    for (const char* f : {"[1].txt", "1.txt", "B.TXT", "c.txt.bak"}) testsupport::writeFile(src / f, "x");
    const struct {
        const char* pattern;
        QStringList rows;
    } cases[] = {
        {"[1].txt", {"[1].txt|"}},
        {"*.txt", {"1.txt|", "B.TXT|", "[1].txt|"}},
        {"?.txt", {"1.txt|", "B.TXT|"}},
    };
    for (const auto& c : cases) {
        FileListing listing;
        ASSERT_EQ(GetFilesWithDirectoryKaisou(q(src), c.pattern, FALSE, listing), 1);
        EXPECT_EQ(rowsOf(listing, src), c.rows) << c.pattern;
    }
}

// A folder that exists but cannot be read (mode 0 to a thread without root's
// access override) is named with the system's reason: below the listed
// folder it keeps its position and adds no rows; the listed folder itself
// gives 0. A missing path or a file is no such folder.
TEST(FolderListing, FoldersThatCannotBeReadAreNamedWithTheReason) {
    const fs::path src = testsupport::freshDir("src");
    for (const char* f : {"a.txt", "A/x.txt", "B/locked/y.txt", "C/z.txt"}) testsupport::writeFile(src / f, "x");
    const QString denied = QStringLiteral("アクセス権がありません");  // the system reason in the program's wording
    const auto lock = [](const fs::path& folder, bool locked) {
        fs::permissions(folder, locked ? fs::perms::none : fs::perms::owner_all);
    };

    // Only the nested folder is locked. B keeps its position \2 without rows, which is why C's key
    // is \3.
    lock(src / "B/locked", true);
    FileListing listing;
    std::vector<VelmoraCOMMON::UnreadableFolder> unreadable;
    {
        // The scope limits the dropped access override to this call, so the lock is actually
        // enforced only here.
        testsupport::WithoutFileAccessOverride unprivileged;
        ASSERT_EQ(GetFilesWithDirectoryKaisou(q(src), "*.*", TRUE, listing, &unreadable), 1);
    }
    EXPECT_EQ(rowsOf(listing, src), QStringList({"a.txt|", "A/x.txt|\\1", "C/z.txt|\\3"}));
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].Path, q(src / "B/locked"));
    EXPECT_EQ(unreadable[0].Reason, denied);
    {
        testsupport::WithoutFileAccessOverride unprivileged;
        FileListing rows;
        // ListFolderTree reports the first unreadable folder as a message built from the label,
        // the folder and the reason. It still fills the same rows as the listing.
        EXPECT_EQ(VelmoraCOMMON::ListFolderTree(q(src), QStringLiteral("比較元フォルダ"), rows),
                  QStringLiteral("比較元フォルダ(%1)を読み込めません(%2)").arg(q(src / "B/locked"), denied));
        EXPECT_EQ(rows.size(), listing.size());
    }
    lock(src / "B/locked", false);

    // With the root itself locked, the call returns 0, adds no rows and names the root as the
    // unreadable folder.
    lock(src, true);
    {
        testsupport::WithoutFileAccessOverride unprivileged;
        FileListing rows;
        unreadable.clear();
        EXPECT_EQ(GetFilesWithDirectoryKaisou(q(src), "*.*", TRUE, rows, &unreadable), 0);
        EXPECT_TRUE(rows.empty());
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0].Path, q(src));
    }
    lock(src, false);
    // The last log message after that failed root listing is the same find-file message as for
    // missing folders.
    EXPECT_EQ(logMessages().last(), QStringLiteral("VelmoraCOMMON::GetFilesWithDirectoryKaisou_FindFile"));

    // A missing path or a plain file is not an unreadable folder, so ListFolderTree returns an
    // empty message and no rows.
    for (const fs::path& path : {src / "missing", src / "a.txt"}) {
        FileListing rows;
        EXPECT_EQ(VelmoraCOMMON::ListFolderTree(q(path), QStringLiteral("フォルダ"), rows), QString());
        EXPECT_TRUE(rows.empty());
    }
}
