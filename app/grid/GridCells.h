// The grid's cells as plain data: a table of rows x columns, the first
// fixedRows rows and fixedCols columns of which are header cells, each cell
// with its text and its own formatting, and per column a width and an
// alignment. Knows nothing of Qt's item views; GridModel adapts it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Alignment codes: horizontal = code / 3 (left, centre, right), vertical =
// code % 3 (top, centre, bottom); so 1 is left, 4 centred, 7 right.
constexpr int kGridAlignmentCount = 9;
constexpr int kGridDefaultAlignment = 1;   // left, vertically centred
constexpr int kGridDefaultColWidth = 64;   // pixels

// Check-box states of a cell.
enum GridCheck { GridNoCheckBox = 0, GridChecked = 1, GridUnchecked = 2 };

struct GridCell {
    QString text;
    std::optional<unsigned> backColor;  // OLE colour 0x00BBGGRR; none: the view's base colour
    std::optional<int> alignment;       // none: the column's alignment
    int check = GridNoCheckBox;
    std::optional<int> checkAlignment;  // where the check box sits; none: left
};

class GridCells {
public:
    int rows() const { return int(cells_.size()); }
    int cols() const { return int(colWidths_.size()); }
    int fixedRows() const { return fixedRows_; }
    int fixedCols() const { return fixedCols_; }
    bool contains(int row, int col) const { return row >= 0 && row < rows() && col >= 0 && col < cols(); }
    bool isFixed(int row, int col) const { return row < fixedRows_ || col < fixedCols_; }

    const GridCell& at(int row, int col) const { return cells_[size_t(row)][size_t(col)]; }
    GridCell& at(int row, int col) { return cells_[size_t(row)][size_t(col)]; }
    // The cell's own alignment, else its column's.
    int alignmentAt(int row, int col) const;

    // Grow with empty rows or drop rows from the end; the other cells keep
    // their texts. Fewer rows than header rows lowers the header-row count.
    void setRows(int count);
    void setCols(int count);
    // More header rows than rows grows the table to hold them.
    void setFixedRows(int count);
    void setFixedCols(int count);

    // A new row at `index` (0 .. rows()), its cells filled from `texts` in
    // column order; texts beyond the last column are dropped.
    void insertRow(int index, const QStringList& texts);
    void removeRow(int index);

    // Empties every non-header cell: the text alone, or also its formatting
    // (colour, alignment, check box).
    void clearScrollable(bool textOnly);

    int colWidth(int col) const { return colWidths_[size_t(col)]; }
    void setColWidth(int col, int pixels) { colWidths_[size_t(col)] = pixels; }
    int colAlignment(int col) const { return colAlignments_[size_t(col)]; }
    void setColAlignment(int col, int code) { colAlignments_[size_t(col)] = code; }

private:
    std::vector<std::vector<GridCell>> cells_;  // rows of cols() cells
    std::vector<int> colWidths_;
    std::vector<int> colAlignments_;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
};
