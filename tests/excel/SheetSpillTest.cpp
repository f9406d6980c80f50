// Sheets the writer has left are spilled to files and read back: nothing of them is lost,
// and no spill file outlives the workbook, whether its save succeeds or fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "core/SpillFolder.h"

#include "CheckerSupport.h"
#include "WorkbookTestSupport.h"

using namespace excel;
using namespace exceltest;
namespace fs = std::filesystem;

namespace {

QString lineText(int sheet, int row) { return QStringLiteral("行 %1-%2 & <x> ").arg(sheet).arg(row); }

// A detail-like sheet: narrow columns, a bold header, numbered lines in text format.
void fillSheet(Workbook& wb, Sheet& s, int number, int rows) {
    s.setColumnWidth(CellRange{1, 1, kMaxRows, kMaxColumns}, 3.0);
    s.setText(at("G1"), QStringLiteral("元"));
    s.restyle(at("G1"), wb.styles(), [](Style& st) { st.bold = true; });
    for (int r = 2; r <= rows; ++r) {
        const CellRange g{r, 7, r, 7};
        s.restyle(g, wb.styles(), [](Style& st) { st.numberFormat = QStringLiteral("@"); });
        s.setText(g, lineText(number, r));
    }
}

int filesIn(const QString& folder) { return folder.isEmpty() ? 0 : int(QDir(folder).entryList(QDir::Files).size()); }

}  // namespace

TEST(ExcelSheetSpill, ASheetWrittenAgainAfterTheWriterLeftItKeepsEveryCell) {
    const fs::path dir = testsupport::freshDir("spill-again");
    auto wb = Workbook::createNew();
    auto first = wb->sheet(0);
    fillSheet(*wb, *first, 1, 300);
    auto second = wb->addSheet(1);
    fillSheet(*wb, *second, 2, 300);
    EXPECT_TRUE(first->spilled());
    EXPECT_EQ(filesIn(wb->spillFolder()), 1);

    // Read while spilled, then written again: a cell changed, one added, the width of A changed.
    EXPECT_EQ(first->text(5, 7), lineText(1, 5));
    first->setText(at("G5"), QStringLiteral("changed"));
    first->setText(at("AG400"), QStringLiteral("added"));
    first->setColumnWidth(at("A:A"), 16.0);
    EXPECT_TRUE(second->spilled());
    auto third = wb->addSheet(2);
    third->setText(at("A1"), QStringLiteral("third"));
    EXPECT_TRUE(first->spilled() && second->spilled());
    wb->setActiveSheet(0);

    ASSERT_TRUE(wb->saveAs(q(dir / "out.xlsx")).ok());
    const QJsonObject d = dumpWorkbook(dir / "out.xlsx");
    ASSERT_FALSE(d.contains("error")) << d["error"].toString().toStdString();
    for (int n : {1, 2}) {
        const QJsonObject sheet = sheetNamed(d, QStringLiteral("Sheet%1").arg(n));
        const QJsonObject cells = sheet["cells"].toObject();
        EXPECT_TRUE(cells["G1"].toObject()["bold"].toBool()) << n;
        for (int r = 2; r <= 300; ++r) {
            const QJsonObject c = cells[QStringLiteral("G%1").arg(r)].toObject();
            const QString want = n == 1 && r == 5 ? QStringLiteral("changed") : lineText(n, r);
            ASSERT_EQ(c["value"].toString(), want) << n << " G" << r;
            ASSERT_EQ(c["format"].toString(), u"@") << n << " G" << r;
        }
        const QJsonObject cols = sheet["columns"].toObject();
        EXPECT_DOUBLE_EQ(cols["A"].toObject()["width"].toDouble(), n == 1 ? 16.7109375 : 3.7109375) << n;
        EXPECT_EQ(cols["A"].toObject()["max"].toInt(), n == 1 ? 1 : kMaxColumns) << n;
    }
    EXPECT_EQ(sheetNamed(d, QStringLiteral("Sheet1"))["cells"].toObject()["AG400"].toObject()["value"].toString(),
              u"added");
    EXPECT_EQ(sheetNamed(d, QStringLiteral("Sheet3"))["cells"].toObject()["A1"].toObject()["value"].toString(),
              u"third");
    EXPECT_EQ(d["active"].toInt(), 0);
}

// The temporary folder, pointed at a fresh folder of its own while it lives.
class OwnTempFolder {
public:
    explicit OwnTempFolder(const fs::path& dir) : dir_(dir), old_(qgetenv("TMPDIR")) {
        fs::create_directories(dir);
        qputenv("TMPDIR", QByteArray::fromStdString(dir.string()));
    }
    ~OwnTempFolder() { qputenv("TMPDIR", old_); }
    bool empty() const { return fs::is_empty(dir_); }

private:
    fs::path dir_;
    QByteArray old_;
};

TEST(ExcelSheetSpill, NoSpillFileOutlivesTheWorkbookWhetherItsSaveSucceedsOrFails) {
    const fs::path dir = testsupport::freshDir("spill-clean");
    const OwnTempFolder temp(dir.parent_path() / "spill-clean-temp");
    {  // saved
        auto wb = Workbook::createNew();
        fillSheet(*wb, *wb->sheet(0), 1, 50);
        fillSheet(*wb, *wb->addSheet(1), 2, 50);
        const QString folder = wb->spillFolder();
        ASSERT_FALSE(folder.isEmpty());
        ASSERT_TRUE(wb->saveAs(q(dir / "saved.xlsx")).ok());
        wb.reset();
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(temp.empty());
    }
    {  // a run that fails midway: never saved
        auto wb = Workbook::createNew();
        fillSheet(*wb, *wb->sheet(0), 1, 50);
        fillSheet(*wb, *wb->addSheet(1), 2, 50);
        const QString folder = wb->spillFolder();
        wb.reset();
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(temp.empty());
    }
    {  // a save that fails: the old workbook stays byte for byte, no temporary beside it
        const std::string original = testsupport::readFile(dir / "saved.xlsx");
        auto wb = openOk(dir / "saved.xlsx");
        auto a = wb->addSheet(wb->sheetCount());
        for (int r = 1; r <= 20000; ++r) a->setText(CellRange{r, 1, r, 1}, QStringLiteral("row %1 %2").arg(r).arg(r * 7919));
        fillSheet(*wb, *wb->addSheet(wb->sheetCount()), 3, 50);
        const QString folder = wb->spillFolder();
        ASSERT_TRUE(a->spilled());
        const Status st = saveOnFullDisk(*wb);
        EXPECT_LT(st.hr, 0);
        EXPECT_EQ(testsupport::readFile(dir / "saved.xlsx"), original);
        EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"saved.xlsx"}));
        a.reset();
        wb.reset();
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(temp.empty());
        EXPECT_TRUE(temp.empty());
    }
}

TEST(ExcelSheetSpill, ASpillFileThatCannotBeReadBackFailsTheSaveInsteadOfDroppingCells) {
    const fs::path dir = testsupport::freshDir("spill-damaged");
    const OwnTempFolder temp(dir.parent_path() / "spill-damaged-temp");
    for (bool readFirst : {false, true}) {
        auto wb = Workbook::createNew();
        fillSheet(*wb, *wb->sheet(0), 1, 50);
        fillSheet(*wb, *wb->addSheet(1), 2, 50);
        const QDir folder(wb->spillFolder());
        const QStringList files = folder.entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        QFile f(folder.filePath(files[0]));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("garbage");
        f.close();
        if (readFirst) {
            EXPECT_TRUE(wb->sheet(0)->text(1, 1).isEmpty());  // read back now: found lost
        }
        const fs::path out = dir / (readFirst ? "read.xlsx" : "save.xlsx");
        const Status st = wb->saveAs(q(out));
        EXPECT_LT(st.hr, 0) << readFirst;
        if (readFirst) {
            EXPECT_TRUE(st.why.contains(u"Sheet1")) << st.why.toStdString();
        }
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_TRUE(folderEntries(dir).empty());
    EXPECT_TRUE(temp.empty());
}

// Sheets are spilled on a worker thread: one used again while its spill is under way, and
// several left in quick succession, still give every cell to the saved workbook.
TEST(ExcelSheetSpill, SheetsUsedAgainWhileTheirSpillIsUnderWayKeepEveryCell) {
    const fs::path dir = testsupport::freshDir("spill-under-way");
    auto wb = Workbook::createNew();
    std::vector<std::shared_ptr<Sheet>> sheets{wb->sheet(0)};
    for (int i = 1; i < 4; ++i) sheets.push_back(wb->addSheet(i));
    constexpr int kRows = 2000, kTurns = 30;
    for (int i = 0; i < 4; ++i) fillSheet(*wb, *sheets[i], i + 1, kRows);  // several left in quick succession
    // In turns: each sheet is used again right after it was left, read first, then written.
    for (int r = 1; r <= kTurns; ++r)
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(sheets[i]->text(r + 1, 7), lineText(i + 1, r + 1)) << i << " " << r;
            sheets[i]->setText(CellRange{r, 2, r, 2}, lineText(i + 1, -r));
        }

    ASSERT_TRUE(wb->saveAs(q(dir / "out.xlsx")).ok());
    const QJsonObject d = dumpWorkbook(dir / "out.xlsx");
    ASSERT_FALSE(d.contains("error")) << d["error"].toString().toStdString();
    for (int i = 0; i < 4; ++i) {
        const QJsonObject cells = sheetNamed(d, QStringLiteral("Sheet%1").arg(i + 1))["cells"].toObject();
        EXPECT_TRUE(cells["G1"].toObject()["bold"].toBool()) << i;
        for (int r = 2; r <= kRows; ++r) {
            const QJsonObject c = cells[QStringLiteral("G%1").arg(r)].toObject();
            ASSERT_EQ(c["value"].toString(), lineText(i + 1, r)) << i << " G" << r;
            ASSERT_EQ(c["format"].toString(), u"@") << i << " G" << r;
        }
        for (int r = 1; r <= kTurns; ++r)
            ASSERT_EQ(cells[QStringLiteral("B%1").arg(r)].toObject()["value"].toString(), lineText(i + 1, -r))
                << i << " B" << r;
    }
}

namespace {

// Texts the part must escape or keep as they are, and styles whose cell formats coincide
// ("General", "G/標準" and the default all save as the default format).
const QString kTrickyTexts[] = {
    QStringLiteral("_x0041_ stays literal"), QStringLiteral("a_x005F_b"), QStringLiteral("\u0001 control"),
    QStringLiteral(" leading space"), QStringLiteral("trailing tab\t"), QStringLiteral("two\nlines"),
    QStringLiteral("<tag> & \"q\" 'a'"), QStringLiteral("日本語の行 ␊ ␍"), QStringLiteral("\uFFFE odd"),
    QStringLiteral("😀 pair"), QString(5000, u'x'), QStringLiteral("=SUM(A1)"),
};
const QString kFormats[] = {QString(), QStringLiteral("General"), QStringLiteral("G/標準"), QStringLiteral("@")};

void fillTricky(Workbook& wb, Sheet& s) {
    s.setColumnWidth(at("A:A"), 16.0);
    s.restyle(at("C:D"), wb.styles(), [](Style& st) { st.bold = true; });
    for (int r = 1; r <= 400; ++r) {
        const int k = r % int(std::size(kTrickyTexts));
        const CellRange b{r, 2, r, 2}, e{r, 5, r, 5};
        s.restyle(b, wb.styles(), [&](Style& st) { st.numberFormat = kFormats[r % 4]; });
        s.setText(b, kTrickyTexts[k]);
        if (r % 7 == 0) s.restyle(e, wb.styles(), [](Style& st) { st.fontColor = 255; });  // styled, no text
        if (r % 5 == 0) s.setText(CellRange{r, 4, r, 4}, QStringLiteral("bold column %1").arg(r));
    }
    s.setText(at("XFD1048576"), QStringLiteral("last cell"));
}

}  // namespace

// A sheet left untouched after its spill goes into the package as its spill file holds it:
// the very bytes of a sheet saved from memory. Read back, it gives every cell and style.
TEST(ExcelSheetSpill, ASpilledSheetIsStoredAsItsPartAndReadsBackCellForCell) {
    const fs::path dir = testsupport::freshDir("spill-stored");
    auto spilled = Workbook::createNew();
    fillTricky(*spilled, *spilled->sheet(0));
    spilled->addSheet(1)->setText(at("A1"), QStringLiteral("second"));
    ASSERT_TRUE(spilled->sheet(0)->spilled());
    spilled->spillFolder();  // settled
    ASSERT_TRUE(spilled->sheet(0)->spilledRows());
    ASSERT_TRUE(spilled->saveAs(q(dir / "spilled.xlsx")).ok());

    auto inMemory = Workbook::createNew();
    fillTricky(*inMemory, *inMemory->sheet(0));
    ASSERT_TRUE(inMemory->saveAs(q(dir / "memory.xlsx")).ok());
    const Package fromSpill = partsOf(dir / "spilled.xlsx"), fromMemory = partsOf(dir / "memory.xlsx");
    const QByteArray* a = fromSpill.find(QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray* b = fromMemory.find(QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);

    Sheet& back = *spilled->sheet(0);  // read back now
    const Sheet& want = *inMemory->sheet(0);
    for (int r = 1; r <= 400; ++r)
        for (int c = 1; c <= 5; ++c) {
            ASSERT_EQ(back.text(r, c), want.text(r, c)) << r << "," << c;
            const Style& got = spilled->styles().at(back.styleAt(r, c));
            const Style& expected = inMemory->styles().at(want.styleAt(r, c));
            ASSERT_TRUE(got == expected) << r << "," << c << " " << got.numberFormat.toStdString();
        }
    EXPECT_EQ(back.text(kMaxRows, kMaxColumns), u"last cell");
    EXPECT_EQ(back.columnChars(1), 16.0);
    EXPECT_TRUE(spilled->styles().at(back.styleAt(2000, 3)).bold);
    EXPECT_FALSE(back.lost());
}

namespace {

// The compressed bytes of a package's entry, as the file holds them.
QByteArray storedBytesOf(const fs::path& file, const QString& name) {
    const QByteArray zip = QByteArray::fromStdString(testsupport::readFile(file));
    const auto u16 = [&](qsizetype at) { return qsizetype(quint8(zip[at])) | qsizetype(quint8(zip[at + 1])) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0) return {};
    for (qsizetype at = u32(end + 16), i = 0; i < u16(end + 10); ++i) {
        const qsizetype nameLength = u16(at + 28);
        if (zip.mid(at + 46, nameLength) == name.toUtf8()) {
            const qsizetype local = u32(at + 42);
            return zip.mid(local + 30 + u16(local + 26) + u16(local + 28), u32(at + 20));
        }
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    return {};
}

}  // namespace

// A sheet of several megabytes of markup is spilled and made at save in runs on several threads
// at once: its part is the very same compressed bytes either way.
TEST(ExcelSheetSpill, ALargeSheetMadeInRunsAtSaveEqualsItsSpilledPart) {
    const fs::path dir = testsupport::freshDir("spill-runs");
    const auto fill = [](Workbook& wb) {
        Sheet& s = *wb.sheet(0);
        fillSheet(wb, s, 1, 40000);
        for (int r = 1; r <= 40000; r += 7) s.setText(CellRange{r, 33, r, 33}, QStringLiteral("先 ") + lineText(2, r));
    };
    auto spilled = Workbook::createNew();
    fill(*spilled);
    spilled->addSheet(1)->setText(at("A1"), QStringLiteral("second"));
    spilled->spillFolder();  // settled
    ASSERT_TRUE(spilled->sheet(0)->spilledRows());
    ASSERT_TRUE(spilled->saveAs(q(dir / "spilled.xlsx")).ok());

    auto inMemory = Workbook::createNew();
    fill(*inMemory);
    ASSERT_FALSE(inMemory->sheet(0)->spilled());
    ASSERT_TRUE(inMemory->saveAs(q(dir / "memory.xlsx")).ok());
    const Package fromSpill = partsOf(dir / "spilled.xlsx"), fromMemory = partsOf(dir / "memory.xlsx");
    const QByteArray* a = fromSpill.find(QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray* b = fromMemory.find(QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(a && b);
    EXPECT_GT(b->size(), 3 << 20);
    EXPECT_EQ(*a, *b);
    const QByteArray packed = storedBytesOf(dir / "spilled.xlsx", QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_GT(packed.size(), 0);
    EXPECT_TRUE(packed == storedBytesOf(dir / "memory.xlsx", QStringLiteral("xl/worksheets/sheet1.xml")));
}

namespace {

// A child process that makes a spill folder and holds it until it is killed.
struct FolderHolder {
    pid_t pid = -1;
    fs::path folder;

    FolderHolder() {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            const SpillFolder held;
            const QByteArray path = QFile::encodeName(held.path()) + '\n';
            if (::write(pipeFds[1], path.constData(), std::size_t(path.size())) != path.size()) ::_exit(1);
            for (;;) ::pause();
        }
        // The child draws the parent's next random numbers: move them on, so that the
        // next folder named here is not named as the child's.
        for (int i = 0; i < 1000; ++i) QRandomGenerator::global()->generate();
        ::close(pipeFds[1]);
        std::string path;
        char c;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') path += c;
        ::close(pipeFds[0]);
        folder = path;
    }
    void kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~FolderHolder() { kill(); }
};

}  // namespace

// The spill folder of a run killed mid-way is removed when the next workbook makes its own;
// one a live process holds is kept, whatever it holds.
TEST(ExcelSheetSpill, AKilledRunsFolderGoesAtTheNextRunALiveOnesStays) {
    const fs::path tempDir = testsupport::freshDir("spill-stale") / "temp";
    const OwnTempFolder temp(tempDir);
    FolderHolder killed, live;
    ASSERT_FALSE(killed.folder.empty());
    ASSERT_FALSE(live.folder.empty());
    testsupport::writeFile(killed.folder / "0", "spilled rows");
    testsupport::writeFile(live.folder / "0", "spilled rows");
    killed.kill();
    ASSERT_TRUE(fs::exists(killed.folder));

    auto wb = Workbook::createNew();
    fillSheet(*wb, *wb->sheet(0), 1, 50);
    fillSheet(*wb, *wb->addSheet(1), 2, 50);  // the first sheet is spilled: the folder is made
    const fs::path own = wb->spillFolder().toStdString();
    ASSERT_FALSE(own.empty());
    EXPECT_FALSE(fs::exists(killed.folder));
    EXPECT_TRUE(fs::exists(live.folder / "0"));
    EXPECT_TRUE(fs::exists(own));

    live.kill();
    {
        const SpillFolder next;
        EXPECT_FALSE(fs::exists(live.folder));
    }
    EXPECT_TRUE(fs::exists(own));
    wb.reset();
    EXPECT_TRUE(temp.empty());
}
