/*
 * Holds a sparse grid in which each row stores cells only up to the highest column written, plus
 * an optional shared text source and whole-row background and alignment formats. Reads resolve a
 * value from the cell's own setting first, then the row's, and for alignment finally the column's.
 * Writes go through store, which grows a row's cell vector on demand. Shrinking the column count
 * clamps every row-level end, so columns added later start blank. Clearing first copies row-level
 * values of the header columns into their stored cells, so only the scrollable part loses them.
 */
#include "grid/GridCells.h"

#include <algorithm>

// The row must be in range; a column past the row's stored cells yields null, which callers treat
// as a cell with nothing of its own.
const GridCells::StoredCell* GridCells::stored(int row, int col) const {
    const std::vector<StoredCell>& cells = rows_[size_t(row)].cells;
    return size_t(col) < cells.size() ? &cells[size_t(col)] : nullptr;
}

// Grows the row to col + 1 default cells; for example, writing column 5 of a row holding 2 cells
// leaves columns 2 to 4 empty. A reference from an earlier store into the same row can dangle
// after such growth.
GridCells::StoredCell& GridCells::store(int row, int col) {
    std::vector<StoredCell>& cells = rows_[size_t(row)].cells;
    if (size_t(col) >= cells.size()) cells.resize(size_t(col) + 1);
    return cells[size_t(col)];
}

GridCell GridCells::at(int row, int col) const {
    GridCell cell;
    cell.text = text(row, col);
    cell.backColor = backColorAt(row, col);
    const StoredCell* own = stored(row, col);
    // The alignment stays empty when neither the cell nor its row sets one, so the column's
    // alignment is left to the reader. Check state and check alignment come only from a stored
    // cell.
    cell.alignment = own && own->alignment ? own->alignment : rows_[size_t(row)].alignment.at(col);
    if (own) {
        cell.check = own->check;
        cell.checkAlignment = own->checkAlignment;
    }
    return cell;
}

QStringView GridCells::textView(int row, int col) const {
    // An own text wins even when it is an empty string, so it hides the source's text for that
    // column.
    if (const StoredCell* own = stored(row, col); own && own->text) return *own->text;
    const Row& r = rows_[size_t(row)];
    // The source is read only before sourceEnd, which was capped when the source was set and is
    // clamped by setCols.
    if (r.source && col < r.sourceEnd) return r.source->text(col);
    return {};
}

std::optional<unsigned> GridCells::backColorAt(int row, int col) const {
    const StoredCell* own = stored(row, col);
    return own && own->backColor ? own->backColor : rows_[size_t(row)].backColor.at(col);
}

int GridCells::alignmentAt(int row, int col) const {
    const StoredCell* own = stored(row, col);
    const std::optional<int> code = own && own->alignment ? own->alignment : rows_[size_t(row)].alignment.at(col);
    // For example, with no cell or row alignment on a column whose code is 4, this returns 4.
    return code ? *code : colAlignment(col);
}

int GridCells::check(int row, int col) const {
    const StoredCell* own = stored(row, col);
    return own ? own->check : GridNoCheckBox;
}

void GridCells::setText(int row, int col, const QString& text) { store(row, col).text = text; }

void GridCells::setRowSource(int row, std::shared_ptr<const GridRowSource> source) {
    Row& r = rows_[size_t(row)];
    // A source of 10 texts in a 6-column table gives sourceEnd 6, and later growth does not extend
    // it. A null source gives 0.
    r.sourceEnd = source ? std::min(source->count(), cols()) : 0;
    r.source = std::move(source);
}

template <class T>
void GridCells::format(int row1, int col1, int row2, int col2, T value, RowFormat<T> Row::*rowFormat,
                       std::optional<T> StoredCell::*own) {
    // A range spanning every column replaces the row format, with end set to the current column
    // count, and resets each cell's own value so the row value shows. A narrower range writes each
    // cell's own value, which wins.
    for (int r = row1; r <= row2; ++r) {
        Row& row = rows_[size_t(r)];
        if (wholeRows(col1, col2)) {
            row.*rowFormat = {value, cols()};
            for (StoredCell& cell : row.cells) (cell.*own).reset();
        } else {
            for (int c = col1; c <= col2; ++c) store(r, c).*own = value;
        }
    }
}

void GridCells::setBackColor(int row1, int col1, int row2, int col2, unsigned color) {
    format(row1, col1, row2, col2, color, &Row::backColor, &StoredCell::backColor);
}

void GridCells::setAlignment(int row1, int col1, int row2, int col2, int code) {
    format(row1, col1, row2, col2, code, &Row::alignment, &StoredCell::alignment);
}

void GridCells::setCheck(int row, int col, int state) { store(row, col).check = state; }

void GridCells::setCheckAlignment(int row, int col, int code) { store(row, col).checkAlignment = code; }

void GridCells::setRows(int count) {
    rows_.resize(size_t(count));
    fixedRows_ = std::min(fixedRows_, count);
}

void GridCells::setCols(int count) {
    for (Row& row : rows_) {
        // Clamping the ends means columns added again after a shrink come back without old texts
        // or formats; for example, a row format ending at 5, shrunk to 3 and grown back to 5,
        // covers only columns 0 to 2.
        if (row.cells.size() > size_t(count)) row.cells.resize(size_t(count));
        row.sourceEnd = std::min(row.sourceEnd, count);
        row.backColor.end = std::min(row.backColor.end, count);
        row.alignment.end = std::min(row.alignment.end, count);
    }
    cols_.resize(size_t(count));
    fixedCols_ = std::min(fixedCols_, count);
}

void GridCells::setFixedRows(int count) {
    if (count > rows()) setRows(count);
    fixedRows_ = count;
}

void GridCells::setFixedCols(int count) {
    if (count > cols()) setCols(count);
    fixedCols_ = count;
}

void GridCells::insertRow(int index, const QStringList& texts) {
    Row row;
    // A new row has no source and no row formats, and it stores only as many cells as there are
    // texts, up to the column count.
    row.cells.resize(size_t(std::min<qsizetype>(cols(), texts.size())));
    for (size_t c = 0; c < row.cells.size(); ++c) row.cells[c].text = texts[qsizetype(c)];
    rows_.insert(rows_.begin() + index, std::move(row));
}

void GridCells::removeRow(int index) { rows_.erase(rows_.begin() + index); }

void GridCells::keepOwnCells(Row& row, int end) {
    // Only columns that have a source text or a row format are stored; values the cell already
    // holds stay untouched.
    for (int c = 0; c < end; ++c) {
        const bool fromSource = row.source && c < row.sourceEnd;
        const std::optional<unsigned> back = row.backColor.at(c);
        const std::optional<int> align = row.alignment.at(c);
        if (!fromSource && !back && !align) continue;
        if (size_t(c) >= row.cells.size()) row.cells.resize(size_t(c) + 1);
        StoredCell& cell = row.cells[size_t(c)];
        if (!cell.text && fromSource) cell.text = row.source->text(c).toString();
        if (!cell.backColor) cell.backColor = back;
        if (!cell.alignment) cell.alignment = align;
    }
}

void GridCells::clearScrollable(bool textOnly) {
    // Header rows are skipped entirely; in the other rows only columns from fixedCols_ on are
    // emptied.
    for (int r = fixedRows_; r < rows(); ++r) {
        Row& row = rows_[size_t(r)];
        keepOwnCells(row, fixedCols_);  // the header columns keep what they show
        row.source.reset();
        row.sourceEnd = 0;
        if (!textOnly) {
            // Row formats are dropped for header columns too, which is why keepOwnCells ran first.
            row.backColor = {};
            row.alignment = {};
        }
        for (size_t c = size_t(fixedCols_); c < row.cells.size(); ++c) {
            if (textOnly)
                row.cells[c].text.reset();
            else
                row.cells[c] = StoredCell();
        }
    }
}

void GridCells::setColWidth(int col, int pixels, bool autoWidth) {
    cols_[size_t(col)].width = pixels;
    cols_[size_t(col)].autoWidth = autoWidth;
}
