#include "grid/GridModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

bool GridModel::isCell(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && cells_.contains(index.row(), index.column());
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cells_.rows(); }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cells_.cols(); }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!isCell(index)) return {};
    const GridCell& cell = cells_.at(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell.text;
    case Qt::BackgroundRole:
        return cell.backColor ? QVariant(QBrush(toQColor(*cell.backColor))) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(toQtAlignment(cells_.alignmentAt(index.row(), index.column())));
    case CheckRole:
        return cell.check;
    case CheckAlignmentRole:
        return cell.checkAlignment.value_or(kGridDefaultAlignment);
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !isCell(index)) return false;
    setText(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!isCell(index)) return Qt::NoItemFlags;
    if (cells_.isFixed(index.row(), index.column())) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable_) flags |= Qt::ItemIsEditable;
    return flags;
}

void GridModel::setRows(int count) {
    const int rows = cells_.rows();
    const int fixed = cells_.fixedRows();
    if (count > rows) {
        beginInsertRows(QModelIndex(), rows, count - 1);
        cells_.setRows(count);
        endInsertRows();
    } else if (count < rows) {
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
    if (count > cells_.rows()) setRows(count);
    cells_.setFixedRows(count);
    // The rows between the old and the new count changed their flags.
    cellsChanged(std::min(old, count), 0, std::max(old, count) - 1, cells_.cols() - 1);
    emit fixedChanged();
}

void GridModel::setFixedCols(int count) {
    const int old = cells_.fixedCols();
    if (count > cells_.cols()) setCols(count);
    cells_.setFixedCols(count);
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
    cellsChanged(cells_.fixedRows(), cells_.fixedCols(), cells_.rows() - 1, cells_.cols() - 1);
}

void GridModel::setText(int row, int col, const QString& text) {
    cells_.at(row, col).text = text;
    cellsChanged(row, col, row, col);
}

void GridModel::setBackColor(int row1, int col1, int row2, int col2, unsigned color) {
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c) cells_.at(r, c).backColor = color;
    cellsChanged(row1, col1, row2, col2);
}

void GridModel::setAlignment(int row1, int col1, int row2, int col2, int code) {
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c) cells_.at(r, c).alignment = code;
    cellsChanged(row1, col1, row2, col2);
}

void GridModel::setCheck(int row, int col, int state) {
    cells_.at(row, col).check = state;
    cellsChanged(row, col, row, col);
}

void GridModel::setCheckAlignment(int row, int col, int code) {
    cells_.at(row, col).checkAlignment = code;
    cellsChanged(row, col, row, col);
}

void GridModel::setColWidth(int col, int pixels) {
    cells_.setColWidth(col, pixels);
    emit colWidthChanged(col);
}

void GridModel::setColAlignment(int col, int code) {
    cells_.setColAlignment(col, code);
    cellsChanged(0, col, cells_.rows() - 1, col);
}

void GridModel::setEditable(bool editable) {
    editable_ = editable;
    cellsChanged(0, 0, cells_.rows() - 1, cells_.cols() - 1);
}

void GridModel::cellsChanged(int row1, int col1, int row2, int col2) {
    if (row1 > row2 || col1 > col2) return;  // an empty range
    emit dataChanged(index(row1, col1), index(row2, col2));
}

QColor GridModel::toQColor(unsigned color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

Qt::Alignment GridModel::toQtAlignment(int code) {
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    if (code < 0 || code >= kGridAlignmentCount) code = kGridDefaultAlignment;
    return horizontal[code / 3] | vertical[code % 3];
}
