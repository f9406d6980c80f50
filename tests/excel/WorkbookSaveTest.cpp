// Saving over a workbook's file: through links, after killed saves, under the longest names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "CheckerSupport.h"
#include "WorkbookTestSupport.h"
#include "xlsx/SheetSelection.h"

using namespace excel;
using namespace exceltest;
namespace fs = std::filesystem;

namespace {

// Writes a fresh one-sheet workbook with "original" in A1. saveAs refuses an existing file, so
// each path given must be new.
void saveNew(const fs::path& file) {
    auto wb = Workbook::createNew();
    wb->sheet(0)->setText(at("A1"), QStringLiteral("original"));
    ASSERT_TRUE(wb->saveAs(q(file)).ok()) << file;
}

// Opens the workbook, adds a sheet of that name and saves it in place.
void addSheetAndSave(const fs::path& file, const QString& name) {
    auto wb = openOk(file);
    ASSERT_TRUE(wb);
    auto s = wb->addSheet(wb->sheetCount());
    ASSERT_TRUE(wb->rename(*s, name).ok());
    s->setText(at("A1"), name);
    // save() writes back to the path the workbook was opened from, which for the link tests is the
    // link itself.
    const Status st = wb->save();
    ASSERT_TRUE(st.ok()) << file << ": " << st.why.toStdString();
}

// Compares the sheet names in the order openpyxl reads them.
void expectSheets(const fs::path& file, const QStringList& names) {
    const QJsonObject d = dumpWorkbook(file);
    ASSERT_FALSE(d.contains("error")) << d["error"].toString().toStdString();
    EXPECT_EQ(sheetNames(d), names) << file;
}

// Returns folderEntries as a set, so the litter checks can compare and subtract names in any
// order.
std::set<std::string> entrySet(const fs::path& dir) {
    const auto v = folderEntries(dir);
    return {v.begin(), v.end()};
}

// A save of a large sheet killed while it writes (the file size limit's signal ends it).
void killedSave(const fs::path& file) {
    // The save runs in a child process so that killing it does not end the test. The child
    // restores SIGXFSZ's default action, so crossing the 64 KiB file-size limit ends it by that
    // signal rather than by a failed write. _exit(2) is reached only if save() returns, and the
    // parent counts that as a failure, as it does the open's _exit(1).
    const pid_t pid = fork();
    if (pid == 0) {
        std::shared_ptr<Workbook> wb;
        if (!Workbook::open(q(file), wb).ok()) _exit(1);
        auto s = wb->addSheet(1);
        for (int r = 1; r <= 20000; ++r) s->setText(CellRange{r, 1, r, 1}, QStringLiteral("row %1 %2").arg(r).arg(r * 7919));
        signal(SIGXFSZ, SIG_DFL);
        const rlimit lim{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        wb->save();
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Only a death by SIGXFSZ passes; a normal exit or any other signal fails the test.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
}

}  // namespace

// links/book.xlsx leads to ../real/book.xlsx, and links/chain.xlsx leads to book.xlsx beside it,
// which is the first link. Each save through a link must add a sheet to the real file, keep both
// links and their targets, and create nothing new in either folder.
TEST(ExcelWorkbookSave, SavingThroughALinkReplacesTheFileItLeadsToAndKeepsTheLink) {
    const fs::path dir = testsupport::freshDir("links");
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    saveNew(dir / "real" / "book.xlsx");
    struct Case {
        const char* link;
        const char* leadsTo;
        const char* sheet;
    };
    const Case cases[] = {
        {"book.xlsx", "../real/book.xlsx", "ViaLink"},  // into another folder
        {"chain.xlsx", "book.xlsx", "ViaChain"},         // a link to that link
    };
    QStringList sheets = {"Sheet1"};
    // Both links exist before any save, so every save is checked against both.
    for (const Case& c : cases) fs::create_symlink(c.leadsTo, dir / "links" / c.link);
    for (const Case& c : cases) {
        addSheetAndSave(dir / "links" / c.link, QString::fromLatin1(c.sheet));
        for (const Case& l : cases) {
            EXPECT_TRUE(fs::is_symlink(dir / "links" / l.link)) << l.link;
            EXPECT_EQ(fs::read_symlink(dir / "links" / l.link), l.leadsTo);
        }
        // `sheets << ...` appends to the kept list, so the second case expects Sheet1, ViaLink and
        // ViaChain.
        expectSheets(dir / "real" / "book.xlsx", sheets << QString::fromLatin1(c.sheet));
        EXPECT_EQ(folderEntries(dir / "real"), std::vector<std::string>{"book.xlsx"});
        EXPECT_EQ(folderEntries(dir / "links"), (std::vector<std::string>{"book.xlsx", "chain.xlsx"}));
    }
}

// clean is the folder before any kill. withBookLitter adds book's two killed saves and two names
// written by hand, and litter adds other's killed save. Saving book must remove exactly what
// withBookLitter added to clean and keep other's files; saving other then restores clean. The two
// hidden files must survive both saves.
TEST(ExcelWorkbookSave, TemporariesOfKilledSavesAreRemovedByTheWorkbooksNextSave) {
    const fs::path dir = testsupport::freshDir("killed");
    saveNew(dir / "book.xlsx");
    saveNew(dir / "other.xlsx");
    testsupport::writeFile(dir / ".notes", "the user's own hidden file");
    testsupport::writeFile(dir / ".~book.xlsx.notes", "not a temporary");
    const auto clean = entrySet(dir);
    killedSave(dir / "book.xlsx");
    killedSave(dir / "book.xlsx");
    for (const char* earlier : {".~book.xlsx.0123abcd.tmp", ".~book.xlsx.0123abcd.tmp.Ab12Cd"})  // an earlier version's
        testsupport::writeFile(dir / earlier, "PK");
    const auto withBookLitter = entrySet(dir);
    killedSave(dir / "other.xlsx");
    auto litter = entrySet(dir);
    // Strict growth proves that each stage left at least one new file.
    ASSERT_GT(withBookLitter.size(), clean.size());  // the kills did leave temporaries
    ASSERT_GT(litter.size(), withBookLitter.size());

    addSheetAndSave(dir / "book.xlsx", QStringLiteral("Next"));  // removes book's, keeps other's
    // The expectation is clean plus the names that first appear in litter, which are other's
    // temporaries only.
    std::set<std::string> expected = clean;
    for (const auto& name : litter)
        if (!withBookLitter.count(name)) expected.insert(name);
    EXPECT_EQ(entrySet(dir), expected);
    addSheetAndSave(dir / "other.xlsx", QStringLiteral("Next"));
    EXPECT_EQ(entrySet(dir), clean);
    expectSheets(dir / "book.xlsx", {"Sheet1", "Next"});
    EXPECT_EQ(testsupport::readFile(dir / ".notes"), "the user's own hidden file");
}

// The names are 234, 255 and 255 bytes long: 229 x's plus ".xlsx", 250 y's plus ".xlsx", and 83
// three-byte characters (249 bytes) plus "a.xlsx". Each must be saved new and then saved again in
// place, leaving only the three workbooks.
TEST(ExcelWorkbookSave, NamesAsLongAsTheFolderAllowsAreSaved) {
    const fs::path dir = testsupport::freshDir("long");
    std::string japanese;  // 83 three-byte characters
    for (int i = 0; i < 83; ++i) japanese += "あ";
    for (const std::string& name : {std::string(229, 'x') + ".xlsx", std::string(250, 'y') + ".xlsx",
                                    japanese + "a.xlsx"}) {
        ASSERT_LE(name.size(), 255u);
        ASSERT_GE(name.size(), 234u);
        saveNew(dir / name);
        addSheetAndSave(dir / name, QStringLiteral("Added"));
        expectSheets(dir / name, {"Sheet1", "Added"});
    }
    EXPECT_EQ(folderEntries(dir).size(), 3u);  // nothing left beside them
}

namespace {

// Opens the workbook, adds a sheet of that name at the end, activates it (as a run's
// Sheets.Add does) and saves it in place.
void addActiveSheetAndSave(const fs::path& file, const QString& name) {
    auto wb = openOk(file);
    ASSERT_TRUE(wb);
    auto s = wb->addSheet(wb->sheetCount());
    ASSERT_TRUE(wb->rename(*s, name).ok());
    s->setText(at("A1"), name);
    // indexOf turns the new sheet into the position that setActiveSheet takes.
    wb->setActiveSheet(wb->indexOf(s.get()));
    const Status st = wb->save();
    ASSERT_TRUE(st.ok()) << file << ": " << st.why.toStdString();
}

// The names of the sheets a reader shows selected, and the active one's.
std::pair<std::vector<std::string>, std::string> selection(const fs::path& file) {
    // Collects, in sheet order, the names whose "selected" flag is set. The active name is found
    // by indexing the sheets array with "active".
    const QJsonObject d = dumpWorkbook(file);
    std::vector<std::string> selected;
    const QJsonArray sheets = d["sheets"].toArray();
    for (const QJsonValue sheet : sheets)
        if (sheet["selected"].toBool()) selected.push_back(sheet["name"].toString().toStdString());
    return {selected, sheets[d["active"].toInt()]["name"].toString().toStdString()};
}

// A missing part yields "(none)", so a comparison fails with readable output instead of
// dereferencing null.
QByteArray partOf(const fs::path& file, const QString& name) {
    const Package parts = partsOf(file);
    const QByteArray* bytes = parts.find(name);
    return bytes ? *bytes : QByteArray("(none)");
}

}  // namespace

// A sheet added and activated is the only one selected: the user's own selected sheet and
// the sheets of earlier runs are deselected, their parts otherwise kept byte for byte.
TEST(ExcelWorkbookSave, OnlyTheSheetAddedLastIsSelected) {
    // The base workbook puts a cell on 表紙, adds データ after it, and makes 表紙 active.
    const fs::path dir = testsupport::freshDir("selection");
    {
        auto wb = Workbook::createNew();
        ASSERT_TRUE(wb->rename(*wb->sheet(0), QStringLiteral("表紙")).ok());
        wb->sheet(0)->setText(at("B2"), QStringLiteral("user"));
        auto other = wb->addSheet(1);
        ASSERT_TRUE(wb->rename(*other, QStringLiteral("データ")).ok());
        wb->setActiveSheet(0);
        ASSERT_TRUE(wb->saveAs(q(dir / "base.xlsx")).ok());
    }
    // As Excel and LibreOffice save it: the user's sheet selected, with views of its own.
    const QString userPart = QStringLiteral("xl/worksheets/sheet1.xml");
    // The edit swaps the plain selected view for one with extra attributes and a child selection.
    // The later byte checks can then show that only tabSelected was taken out.
    writeEdited(dir / "base.xlsx", dir / "book.xlsx", userPart,
                QStringLiteral("<sheetView tabSelected=\"1\" workbookViewId=\"0\"/>"),
                QStringLiteral("<sheetView showGridLines=\"0\" tabSelected=\"1\" zoomScale=\"85\" "
                               "workbookViewId=\"0\"><selection activeCell=\"B2\" sqref=\"B2\"/></sheetView>"));
    const QByteArray userBefore = partOf(dir / "book.xlsx", userPart);
    const QByteArray otherBefore = partOf(dir / "book.xlsx", QStringLiteral("xl/worksheets/sheet2.xml"));
    // Before any run, only the user's sheet is selected and active.
    ASSERT_EQ(selection(dir / "book.xlsx"), (std::pair<std::vector<std::string>, std::string>{{"表紙"}, "表紙"}));

    addActiveSheetAndSave(dir / "book.xlsx", QStringLiteral("比較結果1"));
    EXPECT_EQ(selection(dir / "book.xlsx"),
              (std::pair<std::vector<std::string>, std::string>{{"比較結果1"}, "比較結果1"}));
    // The user's part differs only by the removed attribute, and sheet2, which was never selected,
    // is kept byte for byte.
    EXPECT_EQ(partOf(dir / "book.xlsx", userPart), QByteArray(userBefore).replace(" tabSelected=\"1\"", ""));
    EXPECT_EQ(partOf(dir / "book.xlsx", QStringLiteral("xl/worksheets/sheet2.xml")), otherBefore);
    const QByteArray firstRun = partOf(dir / "book.xlsx", QStringLiteral("xl/worksheets/sheet3.xml"));
    // The first run's sheet is written selected; its bytes are kept to check how the next run
    // deselects it.
    ASSERT_TRUE(firstRun.contains("tabSelected=\"1\""));

    addActiveSheetAndSave(dir / "book.xlsx", QStringLiteral("比較結果2"));
    EXPECT_EQ(selection(dir / "book.xlsx"),
              (std::pair<std::vector<std::string>, std::string>{{"比較結果2"}, "比較結果2"}));
    EXPECT_EQ(partOf(dir / "book.xlsx", QStringLiteral("xl/worksheets/sheet3.xml")),
              QByteArray(firstRun).replace(" tabSelected=\"1\"", ""));
    // activeTab is zero-based, so 3 is the fourth sheet, 比較結果2.
    EXPECT_TRUE(partOf(dir / "book.xlsx", QStringLiteral("xl/workbook.xml")).contains("activeTab=\"3\""));

    // A workbook only opened and saved keeps the selection it had.
    {
        // No sheet is added or activated here.
        auto wb = openOk(dir / "book.xlsx");
        ASSERT_TRUE(wb && wb->save().ok());
    }
    EXPECT_EQ(selection(dir / "book.xlsx"),
              (std::pair<std::vector<std::string>, std::string>{{"比較結果2"}, "比較結果2"}));
}

// The tab selection of a kept part changes in its attribute only, whatever the views look like.
TEST(ExcelWorkbookSave, TabSelectionChangesOnlyItsAttribute) {
    // When clearing, every tabSelected on the sheetView elements is removed with the whitespace
    // before it, whatever the prefix, quotes, spacing or value ("true" as well as "1"). When
    // setting, tabSelected="1" goes right after the element name and replaces a "0". A view
    // already selected, sheetViewsExtra's attribute and a part without views stay as they are.
    struct Case {
        const char* part;
        bool selected;
        const char* expected;
    };
    const Case cases[] = {
        {"<x:sheetViews><x:sheetView tabSelected='1' workbookViewId='0'/></x:sheetViews>", false,
         "<x:sheetViews><x:sheetView workbookViewId='0'/></x:sheetViews>"},
        {"<sheetViews><sheetView\n tabSelected = \"true\"\tworkbookViewId=\"0\"/><sheetView tabSelected=\"1\" "
         "workbookViewId=\"1\"></sheetView></sheetViews>",
         false, "<sheetViews><sheetView\tworkbookViewId=\"0\"/><sheetView workbookViewId=\"1\"></sheetView></sheetViews>"},
        {"<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>", false,
         "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"},
        {"<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>", true,
         "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"},
        {"<sheetViews><sheetView zoomScale=\"85\" tabSelected=\"0\"/></sheetViews>", true,
         "<sheetViews><sheetView tabSelected=\"1\" zoomScale=\"85\"/></sheetViews>"},
        {"<sheetViews><sheetView tabSelected=\"1\"/></sheetViews><sheetViewsExtra tabSelected=\"1\"/>", true,
         "<sheetViews><sheetView tabSelected=\"1\"/></sheetViews><sheetViewsExtra tabSelected=\"1\"/>"},
        {"<sheetData/>", true, "<sheetData/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xlsx::withTabSelected(QByteArray(c.part), c.selected), QByteArray(c.expected)) << c.part;
}
