// The workbook core and its Office Open XML package, checked through openpyxl.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <fstream>

#include "CheckerSupport.h"
#include "WorkbookTestSupport.h"

using namespace excel;
using namespace exceltest;
namespace fs = std::filesystem;

// Each case pairs an address with whether it parses and the range expected as row1, col1, row2,
// col2, all one-based. Whole columns run from row 1 to kMaxRows, and a reversed span comes back
// ordered, so "C:B" gives columns 2 to 3. Whitespace around an address is dropped but whitespace
// inside it is refused. Row-only spans, a leading "=", a dangling colon, five letters, a column
// past XFD, and a row of 0 or past 1048576 are all refused.
TEST(ExcelAddress, ParsesCellsSpansAndRangesWithinLimits) {
    struct Case {
        const char* text;
        bool ok;
        CellRange r;
    };
    const Case cases[] = {
        {"A1", true, {1, 1, 1, 1}},           {"$B$5", true, {5, 2, 5, 2}},
        {"b5:i5", true, {5, 2, 5, 9}},        {"A:A", true, {1, 1, kMaxRows, 1}},
        {"C:B", true, {1, 2, kMaxRows, 3}},   {"XFD1048576", true, {kMaxRows, kMaxColumns, kMaxRows, kMaxColumns}},
        {"XFE1", false, {}},                  {"A1048577", false, {}},
        {"A0", false, {}},                    {"", false, {}},
        {"1:1", false, {}},                   {"A1:", false, {}},
        {"=A1", false, {}},                   {"AAAAA1", false, {}},
        {" b5:i5\n", true, {5, 2, 5, 9}},    {"\tA1", true, {1, 1, 1, 1}},
        {"A1 :B2", false, {}},                {" ", false, {}},
    };
    for (const Case& c : cases) {
        auto r = parseAddress(QString::fromLatin1(c.text));
        // ASSERT stops at the first wrong parse, so the field check below never dereferences an
        // empty optional.
        ASSERT_EQ(r.has_value(), c.ok) << c.text;
        if (c.ok) {
            // Fields are compared one by one, so the test needs no equality operator on CellRange.
            EXPECT_TRUE(r->row1 == c.r.row1 && r->col1 == c.r.col1 && r->row2 == c.r.row2 && r->col2 == c.r.col2) << c.text;
        }
    }
}

// A change made through the table of transitions lands on the id the changed style has
// when built and interned by hand, the first time and when answered from the table.
TEST(ExcelStyles, ChangesReachTheIdsOfTheStylesBuiltByHand) {
    // The starts are id 0 and the ids interned for a red font and for the "@" format. Each change
    // is therefore tried from an untouched, a coloured and a formatted style, including changes
    // that leave a style as it was.
    StyleTable styles;
    Style red;
    red.fontColor = 255;
    Style text;
    text.numberFormat = QStringLiteral("@");
    const std::uint32_t starts[] = {0, styles.intern(red), styles.intern(text)};
    struct Change {
        StyleChange what;
        std::uint32_t value;  // for formats: index into kFormats
        void (*apply)(Style&, std::uint32_t);
    };
    // It is static so the lambdas in the table can read it without capturing; a lambda without
    // captures converts to the plain function pointer that apply holds.
    static const QString kFormats[] = {QStringLiteral("@"), QStringLiteral("0.00"), QString()};
    // Each change carries the argument for changed() and a function that makes the same change on
    // a copy of a Style. The expected id then comes from interning that hand-made copy.
    const Change changes[] = {
        {StyleChange::NumberFormat, 0, [](Style& s, std::uint32_t v) { s.numberFormat = kFormats[v]; }},
        {StyleChange::NumberFormat, 1, [](Style& s, std::uint32_t v) { s.numberFormat = kFormats[v]; }},
        {StyleChange::NumberFormat, 2, [](Style& s, std::uint32_t v) { s.numberFormat = kFormats[v]; }},
        {StyleChange::Bold, 1, [](Style& s, std::uint32_t v) { s.bold = v != 0; }},
        {StyleChange::Bold, 0, [](Style& s, std::uint32_t v) { s.bold = v != 0; }},
        {StyleChange::FontColor, 255, [](Style& s, std::uint32_t v) { s.fontColor = v; }},
        {StyleChange::FontColor, 0, [](Style& s, std::uint32_t v) { s.fontColor = v; }},
        {StyleChange::FillColor, 0xF1D9C5, [](Style& s, std::uint32_t v) { s.fillColor = v; }},
    };
    // Three starts times eight changes, run twice, give 48 checks; the second 24 repeat the first
    // ones exactly.
    for (int pass = 0; pass < 2; ++pass)
        for (std::uint32_t start : starts)
            for (const Change& c : changes) {
                // For the other changes the value goes to changed() as it stands. For formats it
                // is replaced by formatId of a fresh copy of the text, so the id must be found by
                // the text's content.
                std::uint32_t value = c.value;
                if (c.what == StyleChange::NumberFormat)  // the text in a buffer of its own
                    value = styles.formatId(QString(kFormats[c.value].constData(), kFormats[c.value].size()));
                // The expected style is the start's style changed by hand with the raw value,
                // never with the format id.
                Style expected = styles.at(start);
                c.apply(expected, c.value);
                EXPECT_EQ(styles.changed(start, c.what, value), styles.intern(expected))
                    << "pass " << pass << " start " << start << " change " << int(c.what) << " " << c.value;
            }
}

// A row keeps its first cells in place and the rest on the heap: whatever order the cells
// are written in, and however many, they stay sorted by column and keep their texts, and a
// row copied or moved is the same row.
TEST(ExcelSheet, ARowsCellsStaySortedWhateverTheOrderTheyAreWrittenIn) {
    // The orders cover one cell, ascending and descending writes, interleaved writes, and columns
    // far apart. The last order has nine cells, starting with column 16384.
    const std::vector<std::vector<int>> orders = {
        {1}, {3, 1, 2}, {33, 7, 1}, {1, 2, 3, 4}, {4, 3, 2, 1}, {5, 1, 4, 2, 3}, {16384, 1, 100, 2, 50, 3, 7, 8, 9}};
    for (const auto& order : orders) {
        auto wb = Workbook::createNew();
        Sheet& s = *wb->sheet(0);
        for (int col : order) s.setText(CellRange{2, col, 2, col}, QString::number(col));
        // Writing the first column again must replace its text, not add a cell, so the row still
        // has exactly order.size() cells.
        s.setText(CellRange{2, order.front(), 2, order.front()}, QStringLiteral("again"));
        // rows() is indexed from zero, so row 2 is at index 1.
        const CellRow& row = s.rows()[1];
        ASSERT_EQ(row.size(), order.size());
        // Strict less-than between neighbours checks the sorting and also that no column appears
        // twice.
        for (std::size_t i = 1; i < row.size(); ++i) ASSERT_LT(row.begin()[i - 1].col0, row.begin()[i].col0);
        for (int col : order) EXPECT_EQ(s.text(2, col), col == order.front() ? QStringLiteral("again") : QString::number(col));

        const auto cols = [](const CellRow& r) {
            std::vector<int> c;
            for (const Cell& cell : r) c.push_back(cell.col0);
            return c;
        };
        // The copy, the move and both assignments must each reproduce the column list, and the
        // moved-from row must be left empty.
        CellRow copy(row);
        EXPECT_EQ(cols(copy), cols(row));
        CellRow moved(std::move(copy));
        EXPECT_EQ(cols(moved), cols(row));
        EXPECT_TRUE(copy.empty());
        CellRow assigned;
        // assigned already holds a cell, so copy assignment must replace its contents rather than
        // add to them.
        assigned.push_back(Cell{{}, 0, 0, false});
        assigned = moved;
        EXPECT_EQ(cols(assigned), cols(row));
        assigned = std::move(moved);
        EXPECT_EQ(cols(assigned), cols(row));
    }
}

// Texts are kept as UTF-8, ASCII ones copied straight, eight characters at a time: a text
// comes back as it was whatever its length and wherever its first non-ASCII character
// (a broken surrogate as Qt's own encoding of it reads back).
TEST(ExcelSheet, TextsComeBackAsWrittenWhateverTheirLengthAndCharacters) {
    auto wb = Workbook::createNew();
    Sheet& s = *wb->sheet(0);
    std::vector<QString> texts;
    // Lengths run from 0 to 40, with one character swapped at 0, 7, 8, 15, 16 and the last
    // position, on both sides of each eight-character step. A position outside the text is
    // skipped, so short texts get fewer variants.
    for (int length = 0; length <= 40; ++length) {
        const QString ascii = QString(length, u'x');
        texts.push_back(ascii);
        for (int at : {0, 7, 8, 15, 16, length - 1})
            if (at >= 0 && at < length) {
                // The replacements are a two-byte, a three-byte and a four-byte UTF-8 character,
                // DEL as the highest ASCII one, and a lone high and a lone low surrogate.
                for (const char16_t* other : {u"\u00e9", u"比", u"\U0001F600", u"\x7f", u"\xD800", u"\xDC00"}) {
                    QString t = ascii;
                    // replace(at, 1, ...) swaps a single x. The four-byte character is a surrogate
                    // pair in UTF-16, so that text grows by one unit.
                    t.replace(at, 1, QString::fromUtf16(other));
                    texts.push_back(t);
                }
            }
    }
    // Text i goes into column A of row i+1, one row per text.
    for (int i = 0; i < int(texts.size()); ++i) s.setText(CellRange{i + 1, 1, i + 1, 1}, texts[i]);
    for (int i = 0; i < int(texts.size()); ++i) {
        // The expectation is the original passed through Qt's own UTF-8 round trip. Lone
        // surrogates are therefore compared as Qt decodes them, and every other text compares
        // unchanged.
        ASSERT_EQ(s.text(i + 1, 1), QString::fromUtf8(texts[i].toUtf8())) << i;
        // An empty text is checked only through text() above.
        if (texts[i].isEmpty()) continue;
        // The cell's text is a handle into the sheet's arena, and the bytes it views must equal
        // Qt's UTF-8 encoding exactly.
        const std::string_view kept = s.arena().view(s.rows()[std::size_t(i)].front().text);
        ASSERT_EQ(QByteArray(kept.data(), qsizetype(kept.size())), texts[i].toUtf8()) << i;
    }
}

// A new workbook has one sheet, Sheet1, and added sheets take the next numbers. Every rename
// targets the third sheet in turn, so a case that passes sets `before` for the next one. "SHEET1"
// is refused because it matches the first sheet's name regardless of case.
TEST(ExcelWorkbook, NewSheetsAreNumberedAndNamesFollowExcelRules) {
    auto wb = Workbook::createNew();
    ASSERT_EQ(wb->sheetCount(), 1);
    EXPECT_EQ(wb->sheet(0)->name(), u"Sheet1");
    EXPECT_EQ(wb->addSheet(1)->name(), u"Sheet2");
    EXPECT_EQ(wb->addSheet(2)->name(), u"Sheet3");
    Sheet& s = *wb->sheet(2);

    struct Case {
        QString name;
        bool ok;
    };
    const Case cases[] = {
        {QString(), false}, {QString(31, u'x'), true}, {QString(32, u'x'), false},
        {"a:b", false}, {"a\\b", false}, {"a/b", false}, {"a?b", false}, {"a*b", false}, {"a[b", false},
        {"a]b", false}, {"'ab", false}, {"ab'", false}, {"a'b", true}, {"SHEET1", false}, {"sheet3", true},
        {"比較結果一覧(2)", true}, {"=cmd|' /C calc'!A0", false},
    };
    for (const Case& c : cases) {
        const QString before = s.name();
        const Status st = wb->rename(s, c.name);
        EXPECT_EQ(st.ok(), c.ok) << c.name.toStdString();
        // A refused rename must report a negative hr and leave the name as it was.
        if (!c.ok) {
            EXPECT_LT(st.hr, 0);
            EXPECT_EQ(s.name(), before) << c.name.toStdString();
        }
    }
}

// With default metrics, column B starts at 48 pt and row 6 at 75 pt, which is five rows of 15 pt.
// After the two width settings, A is 117 px, or 87.75 pt at the 0.75 pt per px that 64 px to 48 pt
// shows. B to J are nine columns of 26 px (19.5 pt each), which puts K at 87.75 + 175.5.
TEST(ExcelWorkbook, LeftAndTopFollowDefaultMetricsAndColumnWidths) {
    auto wb = Workbook::createNew();
    Sheet& s = *wb->sheet(0);
    EXPECT_DOUBLE_EQ(s.leftOf(2), 48.0);  // 64 px
    EXPECT_DOUBLE_EQ(s.topOf(6), 75.0);
    s.setColumnWidth(CellRange{1, 1, kMaxRows, kMaxColumns}, 3.0);  // 26 px
    // This runs after the whole-sheet width, so it overrides column A only.
    s.setColumnWidth(at("A:A"), 16.0);                              // 117 px
    EXPECT_DOUBLE_EQ(s.leftOf(2), 87.75);
    EXPECT_DOUBLE_EQ(s.leftOf(11), 87.75 + 9 * 19.5);
}

// The sheet name is not ASCII. The texts look like a formula, a number with leading zeros and a
// date, or contain XML-special characters, edge spaces, a tab and backslashes; each must read back
// unchanged.
TEST(ExcelWorkbook, WrittenWorkbookReadsBackWithTextsStylesWidthsAndPictures) {
    const fs::path dir = testsupport::freshDir("write");
    auto wb = Workbook::createNew();
    Sheet& s = *wb->sheet(0);
    ASSERT_TRUE(wb->rename(s, QStringLiteral("比較結果一覧")).ok());
    s.setColumnWidth(CellRange{1, 1, kMaxRows, kMaxColumns}, 3.0);
    s.setColumnWidth(at("A:A"), 16.0);
    const QString texts[] = {QStringLiteral("=cmd|' /C calc'!A0"), QStringLiteral("00123"), QStringLiteral("2024/01/01"),
                             QStringLiteral("  spaced & <tagged> \"q\"  "), QStringLiteral("tab\there"),
                             QStringLiteral("比較元 C:\\src\\")};
    for (int i = 0; i < 6; ++i) s.setText(CellRange{i + 1, 2, i + 1, 2}, texts[i]);
    // The two restyles of B1 stack, because the second starts from the style the first produced.
    // B1 therefore ends up both red and bold.
    s.restyle(at("B1"), wb->styles(), [](Style& st) { st.fontColor = 255; });
    s.restyle(at("B1"), wb->styles(), [](Style& st) { st.bold = true; });
    // Colours are given with red in the low byte: 0xF1D9C5 reads back as FFC5D9F1, just as the
    // font colour 255 reads back as FFFF0000.
    s.restyle(at("B5:I5"), wb->styles(), [](Style& st) { st.fillColor = 0xF1D9C5; });
    // The "@" format is set before the text is written into the cell.
    s.restyle(at("G8"), wb->styles(), [](Style& st) { st.numberFormat = QStringLiteral("@"); });
    s.setText(at("G8"), QStringLiteral("12.50"));

    auto second = wb->addSheet(1);
    second->setText(at("A1"), QStringLiteral("second"));
    // makePng writes a 200 x 100 PNG, but the picture is placed at its own size of 150 x 75 pt.
    const fs::path png = makePng(dir / "p.png", 200, 100);
    QFile f(q(png));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Picture pic;
    pic.stored.bytes = f.readAll();
    pic.extension = QStringLiteral("png");
    pic.left = second->leftOf(2) + 3;  // 3 pt into B
    pic.top = second->topOf(8);
    pic.width = 150;
    pic.height = 75;
    pic.name = QStringLiteral("Picture 1");
    second->pictures().push_back(pic);
    wb->setActiveSheet(0);

    // The name has no extension here, and the file is looked for as out.xlsx.
    ASSERT_TRUE(wb->saveAs(q(dir / "out")).ok());
    ASSERT_TRUE(fs::exists(dir / "out.xlsx"));
    const QJsonObject d = dumpWorkbook(dir / "out.xlsx");
    ASSERT_FALSE(d.contains("error")) << d["error"].toString().toStdString();
    EXPECT_EQ(sheetNames(d), (QStringList{QStringLiteral("比較結果一覧"), QStringLiteral("Sheet2")}));
    EXPECT_EQ(d["active"].toInt(), 0);
    const QJsonObject cells = sheetNamed(d, QStringLiteral("比較結果一覧"))["cells"].toObject();
    for (int i = 0; i < 6; ++i) {
        const QJsonObject c = cells[QStringLiteral("B%1").arg(i + 1)].toObject();
        EXPECT_EQ(c["value"].toString(), texts[i]) << i;
        EXPECT_EQ(c["type"].toString(), u"s") << i;  // never a formula, number or date
    }
    EXPECT_TRUE(cells["B1"].toObject()["bold"].toBool());
    EXPECT_EQ(cells["B1"].toObject()["color"].toString(), u"FFFF0000");
    EXPECT_FALSE(cells["B2"].toObject()["bold"].toBool());
    // B5, E5 and I5 sample the two ends and the middle of the range; J5, just past it, must have
    // no fill.
    for (const char* a : {"B5", "E5", "I5"}) EXPECT_EQ(cells[a].toObject()["fill"].toString(), u"FFC5D9F1") << a;
    EXPECT_TRUE(cells["J5"].toObject()["fill"].isNull());
    EXPECT_EQ(cells["G8"].toObject()["format"].toString(), u"@");
    EXPECT_EQ(cells["G8"].toObject()["value"].toString(), u"12.50");

    const QJsonObject cols = sheetNamed(d, QStringLiteral("比較結果一覧"))["columns"].toObject();
    // Widths come back 0.7109375 wider than set, so 16 becomes 16.7109375 and 3 becomes 3.7109375.
    // The entry starting at B runs to the last column, because the whole-sheet setting still holds
    // for every column after A.
    EXPECT_DOUBLE_EQ(cols["A"].toObject()["width"].toDouble(), 16.7109375);
    EXPECT_DOUBLE_EQ(cols["B"].toObject()["width"].toDouble(), 3.7109375);
    EXPECT_EQ(cols["B"].toObject()["max"].toInt(), kMaxColumns);

    const QJsonArray images = sheetNamed(d, QStringLiteral("Sheet2"))["images"].toArray();
    ASSERT_EQ(images.size(), 1);
    const QJsonObject img = images[0].toObject();
    // The file holds zero-based cell anchors and offsets in EMU at 12700 per point. Column B, 3 pt
    // in, at the top of row 8 therefore reads back as col 1, row 7, colOff 38100 and rowOff 0.
    EXPECT_EQ(img["col"].toInt(), 1);
    EXPECT_EQ(img["row"].toInt(), 7);
    EXPECT_EQ(img["colOff"].toInt(), 3 * 12700);
    EXPECT_EQ(img["rowOff"].toInt(), 0);
    EXPECT_EQ(img["cx"].toInt(), 150 * 12700);
    EXPECT_EQ(img["cy"].toInt(), 75 * 12700);
    EXPECT_EQ(img["format"].toString(), u"png");
}

// The workbook is made by the checker. Package bytes are taken before and after the open, add,
// rename, restyle, picture and save. Only the four listed parts may differ, and every earlier part
// must still exist; new parts are allowed because only the earlier names are looked up.
TEST(ExcelWorkbook, OpenedWorkbookKeepsEveryPartItDoesNotChange) {
    const fs::path dir = testsupport::freshDir("keep");
    const fs::path file = dir / "rich.xlsx";
    const QJsonObject made = runChecker({"make-rich", q(file), q(makePng(dir / "p.png", 40, 30))});
    ASSERT_FALSE(made.contains("error")) << made["error"].toString().toStdString();
    const Package before = partsOf(file);

    auto wb = openOk(file);
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheetCount(), 2);
    EXPECT_FALSE(wb->readOnly());
    // The added sheet gets Sheet3 even though neither existing name is numbered.
    auto added = wb->addSheet(wb->sheetCount());
    EXPECT_EQ(added->name(), u"Sheet3");
    ASSERT_TRUE(wb->rename(*added, QStringLiteral("エビデンス")).ok());
    added->setText(at("A1"), QStringLiteral("new"));
    added->restyle(at("A1"), wb->styles(), [](Style& s) { s.bold = true; });
    Picture pic;
    QFile f(q(dir / "p.png"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    pic.stored.bytes = f.readAll();
    pic.extension = QStringLiteral("png");
    // At 30 x 22.5 pt the picture keeps the 40 x 30 image's proportions; no position is set.
    pic.width = 30;
    pic.height = 22.5;
    added->pictures().push_back(pic);
    wb->setActiveSheet(2);
    ASSERT_TRUE(wb->save().ok());

    const Package after = partsOf(file);
    const QStringList edited = {"[Content_Types].xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml"};
    for (const auto& [name, bytes] : before.parts) {
        const QByteArray* now = after.find(name);
        ASSERT_TRUE(now) << name.toStdString();
        if (!edited.contains(name)) {
            EXPECT_TRUE(*now == bytes) << name.toStdString();
        }
    }
    const QJsonObject d = dumpWorkbook(file);
    ASSERT_FALSE(d.contains("error")) << d["error"].toString().toStdString();
    // The content checks confirm that the kept parts still read as before: the defined name, the
    // formula text in A2, B1's bold and Data's picture.
    EXPECT_EQ(sheetNames(d), (QStringList{"Data", "Notes", QStringLiteral("エビデンス")}));
    EXPECT_EQ(d["active"].toInt(), 2);
    EXPECT_EQ(d["definedNames"].toArray().size(), 1);
    const QJsonObject data = sheetNamed(d, "Data");
    EXPECT_EQ(data["cells"].toObject()["A2"].toObject()["value"].toString(), u"=A1*21");
    EXPECT_TRUE(data["cells"].toObject()["B1"].toObject()["bold"].toBool());
    EXPECT_EQ(data["images"].toArray().size(), 1);
    const QJsonObject ours = sheetNamed(d, QStringLiteral("エビデンス"));
    EXPECT_EQ(ours["cells"].toObject()["A1"].toObject()["value"].toString(), u"new");
    EXPECT_TRUE(ours["cells"].toObject()["A1"].toObject()["bold"].toBool());
    EXPECT_EQ(ours["images"].toArray().size(), 1);
}

// Both lock-file forms must make an opened workbook read-only and make save() return a negative
// hr. Each lock is removed before the next case, which then starts unlocked.
TEST(ExcelWorkbook, LockFileOfAnotherProgramMakesItReadOnly) {
    const fs::path dir = testsupport::freshDir("lock");
    auto wb = Workbook::createNew();
    ASSERT_TRUE(wb->saveAs(q(dir / "book.xlsx")).ok());
    EXPECT_FALSE(openOk(dir / "book.xlsx")->readOnly());
    for (const char* lock : {"~$book.xlsx", ".~lock.book.xlsx#"}) {
        testsupport::writeFile(dir / lock, "owner");
        auto opened = openOk(dir / "book.xlsx");
        EXPECT_TRUE(opened->readOnly()) << lock;
        EXPECT_LT(opened->save().hr, 0) << lock;
        fs::remove(dir / lock);
    }
}

TEST(ExcelWorkbook, FailedSaveLeavesTheOldWorkbookByteForByte) {
    const fs::path dir = testsupport::freshDir("fail");
    auto first = Workbook::createNew();
    first->sheet(0)->setText(at("A1"), QStringLiteral("original"));
    ASSERT_TRUE(first->saveAs(q(dir / "book.xlsx")).ok());
    const std::string original = testsupport::readFile(dir / "book.xlsx");

    auto wb = openOk(dir / "book.xlsx");
    auto s = wb->addSheet(1);
    // After the failed save, the file must match the first save byte for byte and the folder must
    // hold nothing else.
    for (int r = 1; r <= 20000; ++r) s->setText(CellRange{r, 1, r, 1}, QStringLiteral("row %1 %2").arg(r).arg(r * 7919));
    const Status st = saveOnFullDisk(*wb);
    EXPECT_LT(st.hr, 0);
    EXPECT_EQ(testsupport::readFile(dir / "book.xlsx"), original);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST(ExcelWorkbook, SaveAsNeverReplacesAnExistingFile) {
    const fs::path dir = testsupport::freshDir("saveas");
    testsupport::writeFile(dir / "taken.xlsx", "someone's file");
    auto wb = Workbook::createNew();
    // An existing file is refused with STG_E_FILEALREADYEXISTS and a reason, and its bytes are
    // left untouched.
    const Status st = wb->saveAs(q(dir / "taken.xlsx"));
    EXPECT_EQ(st.hr, STG_E_FILEALREADYEXISTS);
    EXPECT_FALSE(st.why.isEmpty());
    EXPECT_EQ(testsupport::readFile(dir / "taken.xlsx"), "someone's file");
    EXPECT_EQ(wb->saveAs(q(dir / "taken")).hr, STG_E_FILEALREADYEXISTS);  // ".xlsx" is added first
    EXPECT_TRUE(wb->saveAs(q(dir / "result.xls")).ok());                    // OOXML under the name given
    EXPECT_TRUE(openOk(dir / "result.xls"));
}

// Each file must fail to open with a negative hr and leave the out-parameter empty. They are a
// non-zip file with a compound-file header, an inflating zip, a workbook.xml declaring entities,
// plain text, and a path that does not exist.
TEST(ExcelWorkbook, HostileOrForeignFilesAreRefusedOnOpen) {
    const fs::path dir = testsupport::freshDir("hostile");
    // A legacy binary workbook: a compound file, not a zip.
    testsupport::writeFile(dir / "legacy.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0'));
    // A zip bomb: a sheet part of 72 MiB that inflates a thousandfold.
    const QJsonObject bomb = runChecker({"make-bomb", q(dir / "bomb.xlsx")});
    ASSERT_FALSE(bomb.contains("error")) << bomb["error"].toString().toStdString();
    // A part declaring entities.
    {
        auto wb = Workbook::createNew();
        ASSERT_TRUE(wb->saveAs(q(dir / "dtd.xlsx")).ok());
        // The edit puts a DOCTYPE with nested entities before the workbook element of a freshly
        // saved workbook.
        writeEdited(dir / "dtd.xlsx", dir / "entity.xlsx", "xl/workbook.xml", "<workbook ",
                    "<!DOCTYPE workbook [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><workbook ");
    }
    testsupport::writeFile(dir / "text.xlsx", "just text");
    for (const char* name : {"legacy.xls", "bomb.xlsx", "entity.xlsx", "text.xlsx", "missing.xlsx"}) {
        std::shared_ptr<Workbook> wb;
        EXPECT_LT(Workbook::open(q(dir / name), wb).hr, 0) << name;
        EXPECT_FALSE(wb) << name;
    }
    // An oversized part is refused by the caps before it is inflated.
    struct KeepLimits {
        // The limits are saved on entry and restored by the destructor, which also runs when an
        // ASSERT below returns early.
        xlsx::ZipLimits kept = xlsx::zipLimits();
        ~KeepLimits() { xlsx::zipLimits() = kept; }
    } keepLimits;  // the process's other tests open with the shipped limits
    // With a 1 MiB cap per part, saving still succeeds, but opening the 50000-row sheet must fail
    // with E_OUTOFMEMORY.
    xlsx::zipLimits().maxPart = 1 << 20;
    auto big = Workbook::createNew();
    for (int r = 1; r <= 50000; ++r) big->sheet(0)->setText(CellRange{r, 1, r, 1}, QStringLiteral("%1").arg(r * 7919));
    ASSERT_TRUE(big->saveAs(q(dir / "big.xlsx")).ok());
    std::shared_ptr<Workbook> wb;
    EXPECT_EQ(Workbook::open(q(dir / "big.xlsx"), wb).hr, E_OUTOFMEMORY);
}
