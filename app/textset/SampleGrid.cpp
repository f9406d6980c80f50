#include "textset/SampleGrid.h"

#include <algorithm>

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
    const int title = titleRow.isEmpty() ? 0 : IntegerValue(titleRow);
    const int cols = grid.GetCols();
    for (int c = 0; c < cols; ++c) {
        grid.PutTextMatrix(0, c, QStringLiteral("%1列目").arg(c + 1));
        grid.Select(0, c);
        grid.PutCellAlignment(4);
    }
    for (int i = 0; i < count; ++i) {
        const QStringList& cells = *rows.GetAt(i);
        const int shown = std::min<int>(static_cast<int>(cells.size()), cols);
        for (int j = 0; j < shown; ++j) {
            grid.PutTextMatrix(i + 2, j, cells.at(j));
            if (title == i + 1)
                grid.PutTextMatrix(1, j, cells.at(j));
        }
    }
}

}  // namespace SampleGrid
