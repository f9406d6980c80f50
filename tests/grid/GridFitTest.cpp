// Column widths and cut cells: columns fit their content (header texts whole,
// data texts up to a maximum), a width put or dragged stays, a double click
// on a border fits the column again, and a cut cell shows its text as a
// tooltip.
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include "GridFixture.h"

namespace {

using GridFitTest = GridFixture;

int fitted(const GridControl& grid, const QString& text) {
    return QFontMetrics(grid.font()).horizontalAdvance(text) + 8;
}

// The most a data text widens its column.
int widest(const GridControl& grid) { return 40 * QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('0')) + 8; }

TEST_F(GridFitTest, ColumnsFitHeaderTextsWholeAndDataTextsUpToAMaximum) {
    const QString stamp = QStringLiteral("2024-01-01 12:34:56.789");
    const QString longData(300, QLatin1Char('x'));
    const QString longTitle(120, QLatin1Char('t'));
    grid->PutFormatString(QStringLiteral("^a|^b|^c|") + longTitle + QStringLiteral("|^e"));
    grid->PutRows(3);
    grid->PutTextMatrix(1, 0, QStringLiteral("x"));
    grid->PutTextMatrix(1, 1, stamp);
    grid->PutTextMatrix(2, 1, QStringLiteral("2024"));
    grid->PutTextMatrix(2, 2, longData);
    grid->PutTextMatrix(1, 3, QStringLiteral("y"));
    struct Case {
        int col;
        int width;
    } const cases[] = {
        {0, fitted(*grid, QStringLiteral("a"))},   // the title is the widest
        {1, fitted(*grid, stamp)},                 // the widest data text
        {2, widest(*grid)},                        // data past the maximum: cut
        {3, fitted(*grid, longTitle)},             // a title past it: whole
        {4, fitted(*grid, QStringLiteral("e"))},  // no data
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid->GetColWidth(c.col), c.width) << c.col;
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(c.col), c.width) << c.col;
    }
    // New content fits again; the header cells count too.
    grid->PutFixedRows(2);
    grid->PutTextMatrix(1, 0, QStringLiteral("タイムスタンプ"));
    EXPECT_EQ(grid->GetColWidth(0), fitted(*grid, QStringLiteral("タイムスタンプ")));
    grid->PutRows(1);
    EXPECT_EQ(grid->GetColWidth(1), fitted(*grid, QStringLiteral("b")));
}

TEST_F(GridFitTest, AWideGridLooksAtItsFirstAndLastRowsOnly) {
    // 2,000 columns: the fit looks at the first 100 data rows and the last 20.
    grid->PutCols(2000);
    grid->PutRows(301);
    const QString wide = QStringLiteral("a wide text of many characters");
    grid->PutTextMatrix(300, 0, wide);  // the last row
    grid->PutTextMatrix(200, 1, wide);  // a row in the middle
    grid->PutTextMatrix(5, 2, wide);    // one of the first
    EXPECT_EQ(grid->GetColWidth(0), fitted(*grid, wide));
    EXPECT_EQ(grid->GetColWidth(1), kGridDefaultColWidth);  // no text looked at
    EXPECT_EQ(grid->GetColWidth(2), fitted(*grid, wide));
    EXPECT_EQ(grid->GetColWidth(1999), kGridDefaultColWidth);
}

TEST_F(GridFitTest, WidthPutOrDraggedStaysAndADoubleClickOnTheBorderFitsAgain) {
    grid->PutFormatString(QStringLiteral("a|b"));
    grid->PutRows(2);
    grid->PutColWidth(1, 30);
    grid->PutTextMatrix(1, 1, QStringLiteral("a longer text than thirty pixels"));
    EXPECT_EQ(grid->GetColWidth(1), 30);

    // The border after column 0, dragged 40 pixels to the right.
    QHeaderView* header = grid->horizontalHeader();
    const int before = grid->GetColWidth(0);
    const QPoint border(header->sectionViewportPosition(0) + before - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(header->viewport(), border + QPoint(40, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, border + QPoint(40, 0));
    EXPECT_EQ(grid->GetColWidth(0), before + 40);
    grid->PutTextMatrix(1, 0, QStringLiteral("x"));
    EXPECT_EQ(grid->GetColWidth(0), before + 40);

    const QPoint moved(header->sectionViewportPosition(0) + grid->GetColWidth(0) - 1, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, moved);
    EXPECT_EQ(grid->GetColWidth(0), fitted(*grid, QStringLiteral("x")));
    grid->PutTextMatrix(1, 0, QStringLiteral("xxxxxxxxxxxxxxxxxxxx"));
    EXPECT_EQ(grid->GetColWidth(0), fitted(*grid, QStringLiteral("xxxxxxxxxxxxxxxxxxxx")));
}

// The tooltip a hover over `pos` of `widget` shows; empty for none.
QString tooltipAt(QWidget* widget, const QPoint& pos) {
    QToolTip::hideText();
    QTest::qWait(600);  // until a tooltip shown before has gone
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(GridFitTest, CutCellsShowTheirTextAsATooltip) {
    const QString stamp = QStringLiteral("2024-01-01 12:34:56.789");
    grid->PutFormatString(QStringLiteral("a|b"));
    grid->PutRows(3);
    grid->PutFixedRows(2);
    grid->PutTextMatrix(1, 0, stamp);  // a header cell
    grid->PutTextMatrix(2, 0, stamp);
    grid->PutTextMatrix(2, 1, QStringLiteral("ok"));
    grid->GetColWidth(0);
    QTest::qWait(1);  // the fitted widths drawn
    auto centre = [&](int row, int col) { return grid->visualRect(grid->gridModel()->index(row, col)).center(); };
    EXPECT_EQ(tooltipAt(grid->viewport(), centre(2, 0)), QString());  // fitted: whole
    EXPECT_EQ(tooltipAt(grid->viewport(), centre(2, 1)), QString());

    grid->PutColWidth(0, 40);
    QTest::qWait(1);
    EXPECT_EQ(tooltipAt(grid->viewport(), centre(2, 0)), stamp);
    QHeaderView* header = grid->horizontalHeader();
    const QPoint titleCell(header->sectionViewportPosition(0) + 20, header->height() * 3 / 4);
    EXPECT_EQ(tooltipAt(header->viewport(), titleCell), stamp);
    const QPoint headerCell(header->sectionViewportPosition(1) + 5, header->height() / 4);
    EXPECT_EQ(tooltipAt(header->viewport(), headerCell), QString());
}

}  // namespace
