/*
 * Lays a cut sample into the grid: two fixed rows (headers and title), then one row per sample
 * line, each bound to its CSampleRow with PutRowSource.
 */
#include "textset/SampleGrid.h"

#include "common/IntegerValue.h"
#include "grid/GridControl.h"
#include "textset/MyTypedPtrArray.h"

namespace SampleGrid {

void Fill(GridControl& grid, const CMyTypedPtrArray& rows, const QString& titleRow)
{
    const int count = rows.GetSize();
    if (count == 0)
        return;
    // Drawing resumes however the fill ends.
    struct Redraw {
        GridControl& grid;
        ~Redraw() { grid.PutRedraw(1); }
    } redraw{grid};
    grid.PutRedraw(0);
    grid.PutRows(count + 2);
    grid.PutFixedRows(2);
    grid.PutFixedCols(0);
    // A titleRow of "3" binds the third sample row (i = 2) to row 1 as well; a title of 0 matches
    // no i + 1, so row 1 stays empty.
    const int title = titleRow.isEmpty() ? 0 : IntegerValue(titleRow);
    const int cols = grid.GetCols();
    for (int c = 0; c < cols; ++c) {
        grid.PutTextMatrix(0, c, QStringLiteral("%1列目").arg(c + 1));
        grid.Select(0, c);
        grid.PutCellAlignment(4);
    }
    // The grid shows the rows' cells as it draws them.
    for (int i = 0; i < count; ++i) {
        grid.PutRowSource(i + 2, rows.GetAt(i));
        if (title == i + 1)
            grid.PutRowSource(1, rows.GetAt(i));
    }
}

}  // namespace SampleGrid
