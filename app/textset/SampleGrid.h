// The sample grid both layout pages show their cut in: row 0 the column
// headers "1列目", "2列目", …, row 1 the cells of the title line (empty when
// there is none), rows 2 onward the sample's lines. A cell beyond the grid's
// columns is not shown (an empty line's single empty cell when every line is
// empty and the grid has no columns).
#pragma once

#include <QString>

class CMyTypedPtrArray;
class GridControl;

namespace SampleGrid {

// Fills the grid, whose Cols the page has set, from the rows; the title is
// the integer value of titleRow (0 when empty). No rows: the grid stays as it is.
void Fill(GridControl& grid, const CMyTypedPtrArray& rows, const QString& titleRow);

}  // namespace SampleGrid
