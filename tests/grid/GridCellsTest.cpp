// The grid's table: header titles and widths from the format string,
// clearing, adding and removing rows, sizes, and calls outside the table.
// Every case runs with QAbstractItemModelTester watching the model.
#include <QBrush>
#include <QFontMetrics>
#include <QHeaderView>

#include "GridFixture.h"
#include "TestSupport.h"

namespace {

using GridCellsTest = GridFixture;

// A title's expected column width is its advance in the header font plus 8 pixels of margin, so a
// title 20 pixels wide gives 28.
int titleWidth(const GridControl& grid, const QString& title) {
    return QFontMetrics(grid.horizontalHeader()->font()).horizontalAdvance(title) + 8;
}

// Reads one column from row 0 downwards, so the header row's text always comes first in the list.
QStringList column(const GridControl& grid, int col) {
    QStringList texts;
    for (int r = 0; r < grid.GetRows(); ++r) texts << grid.GetTextMatrix(r, col);
    return texts;
}

// Each case's titles and centred lists need one entry per column the format string makes, since
// the test indexes both by column.
struct FormatCase {
    const char* name;
    QString format;
    QStringList titles;     // header row 0, spaces kept
    QList<bool> centred;
};

// The cases run one after another on the same grid, so each PutFormatString must replace the
// previous case's columns rather than add to them. Each '|'-separated title is expected to become
// one column, and a leading caret centres that column without appearing in the title.
TEST_F(GridCellsTest, FormatStringFillsHeaderRowAlignmentAndWidths) {
    const FormatCase cases[] = {
        {"caret centres the first title only", QStringLiteral("^a|b"), {"a", "b"}, {true, false}},
        {"leading spaces stay in the title", QStringLiteral("  a|b "), {"  a", "b "}, {false, false}},
        {"blank header-column title", QStringLiteral("   |^x"), {"   ", "x"}, {false, true}},
        {"maintenance header",
         QStringLiteral("^　　　　比較ファイル名　　　　|^エビデンス埋込文字第1|^エビデンス埋込文字第2|^      比較設定      |^共通設定適用"),
         {"　　　　比較ファイル名　　　　", "エビデンス埋込文字第1", "エビデンス埋込文字第2", "      比較設定      ", "共通設定適用"},
         {true, true, true, true, true}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        grid->PutFormatString(c.format);
        EXPECT_EQ(grid->GetFormatString(), c.format);
        // ASSERT rather than EXPECT, so a wrong column count ends the case before titles[col] or
        // centred[col] is read out of range.
        ASSERT_EQ(grid->GetCols(), c.titles.size());
        for (int col = 0; col < c.titles.size(); ++col) {
            EXPECT_EQ(grid->GetTextMatrix(0, col), c.titles[col]);
            EXPECT_EQ(grid->GetColWidth(col), titleWidth(*grid, c.titles[col]));
            EXPECT_EQ(grid->horizontalHeader()->sectionSize(col), grid->GetColWidth(col));
            // Only the AlignHCenter bit of header row 0's alignment is compared, so other
            // alignment bits do not affect the result.
            const Qt::Alignment align =
                grid->gridModel()->index(0, col).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            EXPECT_EQ(bool(align & Qt::AlignHCenter), c.centred[col]) << col;
        }
    }
}

// The ASCII spaces around the second title count towards its measured width, so that column comes
// out wider than the first, which has the same title without padding.
TEST_F(GridCellsTest, PaddedTitlesMakeWiderColumns) {
    grid->PutFormatString(QStringLiteral("^比較設定|^      比較設定      "));
    EXPECT_GT(grid->GetColWidth(1), grid->GetColWidth(0));
}

// A data cell with text, colour, alignment and a check box, and a header cell.
void formatCells(GridControl& grid) {
    // Builds two centred columns, a header row and data rows 1 and 2, so that each Clear case
    // below starts from the same state.
    grid.PutFormatString(QStringLiteral("^a|^b"));
    grid.PutRows(3);
    for (int r = 1; r < 3; ++r) {
        grid.PutTextMatrix(r, 0, QStringLiteral("t"));
        // PutCellChecked takes no coordinates and acts on the selected cell, so each data row's
        // column 1 is selected first.
        grid.Select(r, 1);
        grid.PutCellChecked(2);
    }
    // Colour and alignment go over rows 1 to 2 and columns 0 to 1; the test later reads both back
    // at (1, 0).
    grid.PutCell(GridControl::CellBackColor, 1, 0, 2, 1, 0xDCDCDC);
    grid.PutCell(GridControl::CellAlignment, 1, 0, 2, 1, 7);
}

// formatCells is called again in every case, so each clear starts from fresh texts and formats.
// Clear(1) must behave like Clear(1, 0).
TEST_F(GridCellsTest, ClearEmptiesDataCellsWithOrWithoutFormatting) {
    struct Case {
        const char* name;
        std::function<void(GridControl&)> clear;
        bool keepsFormatting;
    } cases[] = {
        {"(1, 0): text and formatting", [](GridControl& g) { g.Clear(1, 0); }, false},
        {"1 alone: as (1, 0)", [](GridControl& g) { g.Clear(1); }, false},
        {"(1, 1): text only", [](GridControl& g) { g.Clear(1, 1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        formatCells(*grid);
        c.clear(*grid);
        // Clearing keeps the row count and header title "a"; only the data texts go.
        EXPECT_EQ(grid->GetRows(), 3);
        EXPECT_EQ(column(*grid, 0), QStringList({"a", "", ""}));
        const QModelIndex cell = grid->gridModel()->index(1, 0);
        EXPECT_EQ(cell.data(Qt::BackgroundRole).isValid(), c.keepsFormatting);
        EXPECT_EQ(bool(cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight), c.keepsFormatting);
        // The check state counts as formatting: it survives as 2 only when formatting is kept, and
        // reads as 0 otherwise.
        EXPECT_EQ(grid->GetCell(GridControl::CellChecked, 2, 1).toInt(), c.keepsFormatting ? 2 : 0);
        // The header row keeps its title and the column its alignment.
        EXPECT_TRUE(grid->gridModel()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHCenter);
    }
}

// Column 0 of every added item is empty because each text starts with a tab. Trace: after "b1"
// there are 2 rows, so index 2 appends "b3", index 2 again inserts "b2" before it with no column-2
// text, and index 1 puts "b0" first. Removing rows 4, 2 and 1 then leaves only "b2".
TEST_F(GridCellsTest, AddItemAndRemoveItemAtEndsAndInside) {
    grid->PutFormatString(QStringLiteral("   |x|y"));
    grid->AddItem(QStringLiteral("\tb1\tc1"));         // at the end
    grid->AddItem(QStringLiteral("\tb3\tc3\textra"), 2);  // at the end by index; the extra text is dropped
    grid->AddItem(QStringLiteral("\tb2"), 2);          // inside
    grid->AddItem(QStringLiteral("\tb0\tc0"), 1);      // first data row
    EXPECT_EQ(column(*grid, 1), QStringList({"x", "b0", "b1", "b2", "b3"}));
    EXPECT_EQ(column(*grid, 2), QStringList({"y", "c0", "c1", "", "c3"}));
    grid->RemoveItem(4);  // last
    grid->RemoveItem(2);  // inside
    grid->RemoveItem(1);  // first data row
    EXPECT_EQ(column(*grid, 1), QStringList({"x", "b2"}));
}

// fill(3, 2) gives 4 rows and 2 columns; growing keeps existing texts and adds empty cells, and
// shrinking to 2 rows and 1 column leaves the empty header text and "10".
TEST_F(GridCellsTest, SizesKeepTextsAndHeaderCounts) {
    fill(3, 2);
    grid->PutCols(3);
    grid->PutRows(6);
    EXPECT_EQ(grid->GetTextMatrix(3, 1), "31");
    EXPECT_EQ(grid->GetTextMatrix(5, 2), "");
    grid->PutRows(2);
    grid->PutCols(1);
    EXPECT_EQ(column(*grid, 0), QStringList({"", "10"}));

    // With no rows left the header-row count cannot stay above 0, so it drops to 0 and is set
    // again after rows are added back.
    grid->PutRows(0);  // fewer rows than header rows lowers the header-row count
    EXPECT_EQ(grid->GetFixedRows(), 0);
    grid->PutRows(4);
    grid->PutFixedRows(2);
    grid->PutFixedCols(1);
    EXPECT_EQ(grid->GetFixedRows(), 2);
    EXPECT_EQ(grid->GetFixedCols(), 1);
    // With two header rows, the second one is hidden in the table because the header draws it, and
    // its cells are not selectable.
    EXPECT_TRUE(grid->isRowHidden(1));   // drawn by the header
    EXPECT_FALSE(grid->isRowHidden(2));
    EXPECT_FALSE(grid->gridModel()->flags(grid->gridModel()->index(1, 0)) & Qt::ItemIsSelectable);
}

// Widths put into another grid read back exactly, so putting a width does not refit the column to
// its content. The titles mix ASCII and ideographic spaces.
TEST_F(GridCellsTest, ColumnWidthsCopyUnchanged) {
    GridControl other;
    grid->PutFormatString(QStringLiteral("^  開始位置 |^　　　文字数  　"));
    other.PutCols(2);
    for (int c = 0; c < 2; ++c) other.PutColWidth(c, grid->GetColWidth(c));
    for (int c = 0; c < 2; ++c) EXPECT_EQ(other.GetColWidth(c), grid->GetColWidth(c));
}

// A row's texts as a source gives them.
class Texts : public GridRowSource {
public:
    explicit Texts(QStringList texts) : texts_(std::move(texts)) {}
    int count() const override { return int(texts_.size()); }
    // Indexes the list directly, so it relies on the grid to ask only for col below count().
    QStringView text(int col) const override { return texts_[col]; }

private:
    QStringList texts_;
};

// The source has four texts but the grid has three columns. Rows 0 and 2 use the source while row
// 1 has none, which gives column 1 as "s1", "", "s1".
TEST_F(GridCellsTest, RowsTakeTheirTextsFromASourceUnlessACellHasItsOwn) {
    grid->PutCols(3);
    grid->PutRows(3);
    const auto source = std::make_shared<Texts>(QStringList{"s0", "s1", "s2", "s3"});
    grid->PutRowSource(0, source);  // a header row
    grid->PutRowSource(2, source);
    EXPECT_EQ(column(*grid, 1), QStringList({"s1", "", "s1"}));
    EXPECT_EQ(grid->gridModel()->index(2, 2).data().toString(), "s2");
    grid->PutTextMatrix(2, 1, QStringLiteral("own"));
    // An empty own text still takes precedence, so (2, 2) reads "" rather than the source's "s2".
    grid->PutTextMatrix(2, 2, QString());
    EXPECT_EQ(column(*grid, 1), QStringList({"s1", "", "own"}));
    EXPECT_EQ(grid->GetTextMatrix(2, 2), "");
    // A cell beyond the columns the grid had is not shown, also when they grow.
    grid->PutCols(2);
    grid->PutCols(4);
    EXPECT_EQ(grid->GetTextMatrix(0, 2), "");
    EXPECT_EQ(grid->GetTextMatrix(0, 3), "");
    EXPECT_EQ(grid->GetTextMatrix(0, 0), "s0");
    grid->Clear(1, 1);  // the data rows' texts go, the header row keeps its own
    EXPECT_EQ(column(*grid, 0), QStringList({"s0", "", ""}));
    // Setting a source and then nullptr on row 1 leaves no text behind.
    grid->PutRowSource(1, source);
    grid->PutRowSource(1, nullptr);
    EXPECT_EQ(grid->GetTextMatrix(1, 0), "");
}

// With three columns, the range over columns 0 to 2 covers whole rows. The rule under test is that
// the format put last at a cell wins, whether it was put on a cell or on whole rows.
TEST_F(GridCellsTest, FormatsOverWholeRowsYieldToCellsFormattedLater) {
    fill(2, 3);
    // Returns the colour name, or an empty string when the cell has no BackgroundRole value.
    auto colour = [&](int row, int col) {
        const QVariant back = grid->gridModel()->index(row, col).data(Qt::BackgroundRole);
        return back.isValid() ? back.value<QBrush>().color().name() : QString();
    };
    grid->Select(1, 1);
    grid->PutCellBackColor(0x0000FF);
    grid->PutCell(GridControl::CellBackColor, 1, 0, 2, 2, 0xDCDCDC);  // whole rows: over the red cell too
    EXPECT_EQ(colour(1, 1), "#dcdcdc");
    grid->Select(2, 2);
    grid->PutCellBackColor(0xFFFFFF);
    EXPECT_EQ(colour(2, 2), "#ffffff");
    EXPECT_EQ(colour(2, 0), "#dcdcdc");
    grid->PutCell(GridControl::CellAlignment, 1, 0, 2, 2, 7);
    EXPECT_TRUE(grid->gridModel()->index(2, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    grid->PutCols(4);  // a new column has none of the rows' formats
    EXPECT_EQ(colour(1, 3), "");
    EXPECT_FALSE(grid->gridModel()->index(1, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    grid->Clear(1, 0);
    EXPECT_EQ(colour(1, 0), "");
}

// While drawing is off, the getters already report the new cell and text; the view's current index
// is expected to catch up only when drawing is switched back on.
TEST_F(GridCellsTest, WhileDrawingIsOffTheCurrentCellIsShownWhenItIsOnAgain) {
    fill(3, 2);
    grid->Select(1, 0);
    grid->PutRedraw(0);
    grid->Select(3, 1);
    grid->PutTextMatrix(3, 1, QStringLiteral("new"));
    EXPECT_EQ(grid->GetRow(), 3);
    EXPECT_EQ(grid->GetCol(), 1);
    EXPECT_EQ(grid->GetTextMatrix(3, 1), "new");
    grid->PutRedraw(1);
    EXPECT_EQ(grid->currentIndex(), grid->gridModel()->index(3, 1));
    EXPECT_EQ(grid->gridModel()->index(3, 1).data().toString(), "new");
}

// Each call is outside the 3 rows and 2 columns, names a header row or passes a value the test
// treats as not accepted. AddItem at 4 lies past the end, since 3 rows allow appending only at
// index 3.
TEST_F(GridCellsTest, CallsOutsideTheTableLogAndChangeNothing) {
    fill(2, 2);  // rows 0 .. 2, columns 0 .. 1
    grid->PutRow(1);
    struct Case {
        const char* member;
        std::function<QVariant()> call;  // the answer, where the member has one
    } cases[] = {
        {"GetTextMatrix", [&] { return QVariant(grid->GetTextMatrix(3, 0)); }},
        {"PutTextMatrix", [&] { grid->PutTextMatrix(0, 2, QStringLiteral("x")); return QVariant(); }},
        {"PutRowSource", [&] { grid->PutRowSource(3, std::make_shared<Texts>(QStringList{"x"})); return QVariant(); }},
        {"Select", [&] { grid->Select(-1, 0); return QVariant(); }},
        {"PutRow", [&] { grid->PutRow(3); return QVariant(); }},
        {"PutCol", [&] { grid->PutCol(2); return QVariant(); }},
        {"GetCell", [&] { return grid->GetCell(GridControl::CellChecked, 9, 9); }},
        {"PutCell", [&] { grid->PutCell(GridControl::CellBackColor, 1, 0, 3, 1, 0xDCDCDC); return QVariant(); }},
        {"PutCellAlignment", [&] { grid->PutCellAlignment(12); return QVariant(); }},
        {"PutCellChecked", [&] { grid->PutCellChecked(3); return QVariant(); }},
        {"AddItem", [&] { grid->AddItem(QStringLiteral("a"), 4); return QVariant(); }},
        {"AddItem", [&] { grid->AddItem(QStringLiteral("a"), 0); return QVariant(); }},
        {"RemoveItem", [&] { grid->RemoveItem(0); return QVariant(); }},
        {"RemoveItem", [&] { grid->RemoveItem(3); return QVariant(); }},
        {"GetColWidth", [&] { return QVariant(grid->GetColWidth(2)); }},
        {"PutColWidth", [&] { grid->PutColWidth(5, 10); return QVariant(); }},
        {"PutRows", [&] { grid->PutRows(-1); return QVariant(); }},
        {"Clear", [&] { grid->Clear(2); return QVariant(); }},
    };
    // logMessages returns every GridControl message logged so far, so the expected count grows by
    // one per case, meaning each bad call logs exactly one "E" line.
    int lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const QVariant answer = c.call();
        if (answer.isValid()) {
            // A getter called outside the table may answer only empty or "0".
            EXPECT_TRUE(answer.toString().isEmpty() || answer.toString() == "0");
        }
        const QStringList log = testsupport::logMessages(QStringLiteral("GridControl::"));
        // ASSERT stops at the first miscount so log.last() is never compared against another
        // case's message.
        ASSERT_EQ(log.size(), ++lines);
        EXPECT_EQ(log.last(), QStringLiteral("E GridControl::") + c.member);
    }
    // Nothing changed, and the grid still works.
    EXPECT_EQ(grid->GetRows(), 3);
    EXPECT_EQ(grid->GetCols(), 2);
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_EQ(column(*grid, 0), QStringList({"", "10", "20"}));
    // The rejected PutCell coloured none of its range, not even rows 1 and 2, which exist.
    EXPECT_FALSE(grid->gridModel()->index(1, 0).data(Qt::BackgroundRole).isValid());
    // An in-range put after all the rejected calls shows that the grid still accepts edits.
    grid->PutTextMatrix(2, 1, QStringLiteral("ok"));
    EXPECT_EQ(grid->GetTextMatrix(2, 1), "ok");
}

}  // namespace
