#include "grid/GridCells.h"

#include <algorithm>

int GridCells::alignmentAt(int row, int col) const {
    const GridCell& cell = at(row, col);
    return cell.alignment ? *cell.alignment : colAlignment(col);
}

void GridCells::setRows(int count) {
    cells_.resize(size_t(count), std::vector<GridCell>(size_t(cols())));
    fixedRows_ = std::min(fixedRows_, count);
}

void GridCells::setCols(int count) {
    for (auto& row : cells_) row.resize(size_t(count));
    colWidths_.resize(size_t(count), kGridDefaultColWidth);
    colAlignments_.resize(size_t(count), kGridDefaultAlignment);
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
    std::vector<GridCell> row(static_cast<size_t>(cols()));
    for (int c = 0; c < cols() && c < texts.size(); ++c) row[size_t(c)].text = texts[c];
    cells_.insert(cells_.begin() + index, std::move(row));
}

void GridCells::removeRow(int index) { cells_.erase(cells_.begin() + index); }

void GridCells::clearScrollable(bool textOnly) {
    for (int r = fixedRows_; r < rows(); ++r) {
        for (int c = fixedCols_; c < cols(); ++c) {
            GridCell& cell = at(r, c);
            if (textOnly)
                cell.text.clear();
            else
                cell = GridCell();
        }
    }
}
