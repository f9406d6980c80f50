// The grid's cells as plain data: a table of rows x columns, the first
// fixedRows rows and fixedCols columns of which are header cells, each cell
// with its text and its own formatting, and per column a width and an
// alignment. Knows nothing of Qt's item views; GridModel adapts it.
//
// Only what was set is stored, so a large table costs what it holds: a cell
// has its own text only once one was put into it, else its row's source
// gives it (GridRowSource), else it is empty; a format put over whole rows
// is kept once per row. A cell's own format, put later, wins over its row's.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "grid/GridRowSource.h"

// Alignment codes: horizontal = code / 3 (left, centre, right), vertical =
// code % 3 (top, centre, bottom); so 1 is left, 4 centred, 7 right.
constexpr int kGridAlignmentCount = 9;
constexpr int kGridDefaultAlignment = 1;   // left, vertically centred
constexpr int kGridDefaultColWidth = 64;   // pixels

// Check-box states of a cell.
enum GridCheck { GridNoCheckBox = 0, GridChecked = 1, GridUnchecked = 2 };

// A cell as shown.
struct GridCell {
    QString text;
    std::optional<unsigned> backColor;  // OLE colour 0x00BBGGRR; none: the view's base colour
    std::optional<int> alignment;       // none: the column's alignment
    int check = GridNoCheckBox;
    std::optional<int> checkAlignment;  // where the check box sits; none: left
};

class GridCells {
public:
    int rows() const { return int(rows_.size()); }
    int cols() const { return int(cols_.size()); }
    int fixedRows() const { return fixedRows_; }
    int fixedCols() const { return fixedCols_; }
    bool contains(int row, int col) const { return row >= 0 && row < rows() && col >= 0 && col < cols(); }
    bool isFixed(int row, int col) const { return row < fixedRows_ || col < fixedCols_; }

    // The cell (row, col), which the table contains.
    GridCell at(int row, int col) const;
    QString text(int row, int col) const { return textView(row, col).toString(); }
    // Valid until the cells change.
    QStringView textView(int row, int col) const;
    // The cell's own colour, else its row's.
    std::optional<unsigned> backColorAt(int row, int col) const;
    // The cell's own alignment, else its row's, else its column's.
    int alignmentAt(int row, int col) const;
    int check(int row, int col) const;

    void setText(int row, int col, const QString& text);
    // The row's texts come from `source` where a cell has none of its own.
    void setRowSource(int row, std::shared_ptr<const GridRowSource> source);
    // Over the cells row1 .. row2, col1 .. col2 (inclusive, in order).
    void setBackColor(int row1, int col1, int row2, int col2, unsigned color);
    void setAlignment(int row1, int col1, int row2, int col2, int code);
    void setCheck(int row, int col, int state);
    void setCheckAlignment(int row, int col, int code);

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

    // Column widths in pixels: set (by the page or the user), or following
    // the column's content (autoWidth; a new column's is, at the default).
    int colWidth(int col) const { return cols_[size_t(col)].width; }
    bool autoWidth(int col) const { return cols_[size_t(col)].autoWidth; }
    void setColWidth(int col, int pixels, bool autoWidth);
    int colAlignment(int col) const { return cols_[size_t(col)].alignment; }
    void setColAlignment(int col, int code) { cols_[size_t(col)].alignment = code; }

private:
    // A format put over whole rows: it holds for the columns that existed
    // then (before `end`).
    template <class T>
    struct RowFormat {
        std::optional<T> value;
        int end = 0;
        std::optional<T> at(int col) const { return col < end ? value : std::nullopt; }
    };
    struct StoredCell {
        std::optional<QString> text;
        std::optional<unsigned> backColor;
        std::optional<int> alignment;
        int check = GridNoCheckBox;
        std::optional<int> checkAlignment;
    };
    struct Row {
        std::vector<StoredCell> cells;  // from column 0 up to the last one set
        std::shared_ptr<const GridRowSource> source;
        int sourceEnd = 0;  // the source gives the texts of the columns before it
        RowFormat<unsigned> backColor;
        RowFormat<int> alignment;
    };
    struct Column {
        int width = kGridDefaultColWidth;
        int alignment = kGridDefaultAlignment;
        bool autoWidth = true;
    };

    const StoredCell* stored(int row, int col) const;
    StoredCell& store(int row, int col);
    // Turns the row's source and row formats into stored cells before `end`.
    void keepOwnCells(Row& row, int end);
    // Whether the range spans whole rows (every column).
    bool wholeRows(int col1, int col2) const { return col1 == 0 && col2 == cols() - 1; }
    // A format put over a range: once per row when it spans whole rows (the
    // cells' own give way), else into each cell.
    template <class T>
    void format(int row1, int col1, int row2, int col2, T value, RowFormat<T> Row::*rowFormat,
                std::optional<T> StoredCell::*own);

    std::vector<Row> rows_;
    std::vector<Column> cols_;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
};
