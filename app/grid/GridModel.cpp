/*
 * Shows the grid's cells as a flat Qt table model, in which each grid cell, header cells included,
 * keeps its row and column. Reads go through data and flags, which check the index with isCell
 * before touching cells_. Each cell setter changes cells_ and then calls cellsChanged, so the
 * views repaint. While holdChanges(true) is in force, cellsChanged only widens held_. Releasing
 * the hold emits one dataChanged over the part of it still inside the grid. Row and column count
 * changes use Qt's insert and remove brackets instead of dataChanged.
 */
#include "grid/GridModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

bool GridModel::isCell(const QModelIndex& index) const {
    // The model() check rejects an index from another model, such as a proxy, whose row and column
    // would otherwise be read as this grid's.
    return index.isValid() && index.model() == this && cells_.contains(index.row(), index.column());
}

// Only the invisible root has children in a table model, so any valid parent reports zero rows.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cells_.rows(); }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cells_.cols(); }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!isCell(index)) return {};
    const int row = index.row(), col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cells_.text(row, col);
    case Qt::BackgroundRole: {
        // With no stored colour the QVariant is invalid, so the view keeps its own background.
        const std::optional<unsigned> color = cells_.backColorAt(row, col);
        return color ? QVariant(QBrush(toQColor(*color))) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(toQtAlignment(cells_.alignmentAt(row, col)));
    case CheckRole:
        return cells_.check(row, col);
    case CheckAlignmentRole:
        // A cell without its own check alignment reports the grid's default code.
        return cells_.at(row, col).checkAlignment.value_or(kGridDefaultAlignment);
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only EditRole writes are accepted. They go through setText so that the change is signalled,
    // or held, like any other.
    if (role != Qt::EditRole || !isCell(index)) return false;
    setText(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!isCell(index)) return Qt::NoItemFlags;
    // Header cells stay enabled only: they are never selectable, nor editable even while editable_
    // is set.
    if (cells_.isFixed(index.row(), index.column())) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable_) flags |= Qt::ItemIsEditable;
    return flags;
}

void GridModel::setRows(int count) {
    // Both counts are read before the change; fixedChanged fires only if cells_.setRows moved the
    // fixed count.
    const int rows = cells_.rows();
    const int fixed = cells_.fixedRows();
    if (count > rows) {
        // Qt takes the first and last new row: growing from 3 to 5 rows announces rows 3 and 4.
        beginInsertRows(QModelIndex(), rows, count - 1);
        cells_.setRows(count);
        endInsertRows();
    } else if (count < rows) {
        // The bracket opens before cells_ shrinks: going from 5 to 2 rows removes rows 2..4.
        beginRemoveRows(QModelIndex(), count, rows - 1);
        cells_.setRows(count);
        endRemoveRows();
    }
    if (cells_.fixedRows() != fixed) emit fixedChanged();
}

void GridModel::setCols(int count) {
    const int cols = cells_.cols();
    const int fixed = cells_.fixedCols();
    if (count > cols) {
        beginInsertColumns(QModelIndex(), cols, count - 1);
        cells_.setCols(count);
        endInsertColumns();
    } else if (count < cols) {
        beginRemoveColumns(QModelIndex(), count, cols - 1);
        cells_.setCols(count);
        endRemoveColumns();
    }
    if (cells_.fixedCols() != fixed) emit fixedChanged();
}

void GridModel::setFixedRows(int count) {
    const int old = cells_.fixedRows();
    // Grows the grid first, so the new rows are announced as inserted before they become fixed.
    if (count > cells_.rows()) setRows(count);
    cells_.setFixedRows(count);
    // The rows between the old and the new count changed their flags.
    cellsChanged(std::min(old, count), 0, std::max(old, count) - 1, cells_.cols() - 1);
    // Emitted even when count equals the old count. In that case the range above is empty and no
    // dataChanged is sent.
    emit fixedChanged();
}

void GridModel::setFixedCols(int count) {
    const int old = cells_.fixedCols();
    if (count > cells_.cols()) setCols(count);
    cells_.setFixedCols(count);
    // Going from 2 fixed columns to 0 repaints columns 0..1 over all rows, because their flags
    // change.
    cellsChanged(0, std::min(old, count), cells_.rows() - 1, std::max(old, count) - 1);
    emit fixedChanged();
}

void GridModel::insertRow(int index, const QStringList& texts) {
    beginInsertRows(QModelIndex(), index, index);
    cells_.insertRow(index, texts);
    endInsertRows();
}

void GridModel::removeRow(int index) {
    beginRemoveRows(QModelIndex(), index, index);
    cells_.removeRow(index);
    endRemoveRows();
}

void GridModel::clearScrollable(bool textOnly) {
    cells_.clearScrollable(textOnly);
    // Covers everything right of and below the header cells. With no scrollable cells the range is
    // empty and nothing is signalled.
    cellsChanged(cells_.fixedRows(), cells_.fixedCols(), cells_.rows() - 1, cells_.cols() - 1);
}

void GridModel::setText(int row, int col, const QString& text) {
    cells_.setText(row, col, text);
    cellsChanged(row, col, row, col);
}

void GridModel::setRowSource(int row, std::shared_ptr<const GridRowSource> source) {
    cells_.setRowSource(row, std::move(source));
    // A row source can change the text of every column in the row.
    cellsChanged(row, 0, row, cells_.cols() - 1);
}

void GridModel::setBackColor(int row1, int col1, int row2, int col2, unsigned color) {
    cells_.setBackColor(row1, col1, row2, col2, color);
    cellsChanged(row1, col1, row2, col2);
}

void GridModel::setAlignment(int row1, int col1, int row2, int col2, int code) {
    cells_.setAlignment(row1, col1, row2, col2, code);
    cellsChanged(row1, col1, row2, col2);
}

void GridModel::setCheck(int row, int col, int state) {
    cells_.setCheck(row, col, state);
    cellsChanged(row, col, row, col);
}

void GridModel::setCheckAlignment(int row, int col, int code) {
    cells_.setCheckAlignment(row, col, code);
    cellsChanged(row, col, row, col);
}

void GridModel::setColWidth(int col, int pixels, bool autoWidth) {
    // Compared before the change, so a call that only switches autoWidth emits nothing.
    const bool changed = cells_.colWidth(col) != pixels;
    cells_.setColWidth(col, pixels, autoWidth);
    if (changed) emit colWidthChanged(col);
}

void GridModel::setColAlignment(int col, int code) {
    cells_.setColAlignment(col, code);
    // The whole column, header rows included.
    cellsChanged(0, col, cells_.rows() - 1, col);
}

void GridModel::setEditable(bool editable) {
    editable_ = editable;
    // Every data cell's flags depend on editable_, so the whole grid is repainted.
    cellsChanged(0, 0, cells_.rows() - 1, cells_.cols() - 1);
}

void GridModel::holdChanges(bool hold) {
    holding_ = hold;
    // Nothing is emitted while holding, or when nothing was held (held_ is still a null QRect).
    if (hold || held_.isNull()) return;
    // What was changed and is still there, as one change.
    const QRect changed = held_.intersected(QRect(0, 0, cells_.cols(), cells_.rows()));
    // Cleared before the emit, so the next hold starts empty.
    held_ = QRect();
    // For example, if held columns 0..9 and rows 0..99 but the grid has shrunk to 50 rows, only
    // rows 0..49 are signalled.
    if (!changed.isEmpty()) emit dataChanged(index(changed.top(), changed.left()), index(changed.bottom(), changed.right()));
}

void GridModel::cellsChanged(int row1, int col1, int row2, int col2) {
    // Such a range comes from a grid with no rows or columns (rows() - 1 is -1) or from an
    // unchanged fixed count.
    if (row1 > row2 || col1 > col2) return;  // an empty range
    if (holding_) {
        // In held_, x holds columns and y holds rows. Uniting a null QRect with a rectangle gives
        // that rectangle.
        held_ = held_.united(QRect(QPoint(col1, row1), QPoint(col2, row2)));
        return;
    }
    emit dataChanged(index(row1, col1), index(row2, col2));
}

QColor GridModel::toQColor(unsigned color) {
    // The low byte is red: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF. The top byte is
    // ignored.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

Qt::Alignment GridModel::toQtAlignment(int code) {
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // An out-of-range code falls back to the default instead of indexing past the tables.
    if (code < 0 || code >= kGridAlignmentCount) code = kGridDefaultAlignment;
    // code / 3 picks the horizontal part and code % 3 the vertical part: code 5 gives AlignHCenter
    // | AlignBottom.
    return horizontal[code / 3] | vertical[code % 3];
}
