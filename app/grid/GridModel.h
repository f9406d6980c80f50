// The item-model face of the grid's cells: every cell, header cells
// included, is the model's (row, column), so grid and model count alike.
// Header cells are enabled but never selectable or editable; data cells are
// editable while the grid is. Every change to the cells goes through here,
// so that the views hear of it: at once, or, while held, as one change over
// everything changed meanwhile when released (a bulk fill).
#pragma once

#include <QAbstractTableModel>
#include <QRect>
#include <memory>

#include "grid/GridCells.h"

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Roles beyond Qt's: the check-box state (GridCheck) and the check box's
    // alignment code.
    enum Role { CheckRole = Qt::UserRole, CheckAlignmentRole };

    explicit GridModel(QObject* parent = nullptr);

    const GridCells& cells() const { return cells_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setRows(int count);
    void setCols(int count);
    void setFixedRows(int count);
    void setFixedCols(int count);
    void insertRow(int index, const QStringList& texts);
    void removeRow(int index);
    void clearScrollable(bool textOnly);

    void setText(int row, int col, const QString& text);
    void setRowSource(int row, std::shared_ptr<const GridRowSource> source);
    // Over the cells row1 .. row2, col1 .. col2 (inclusive, in order).
    void setBackColor(int row1, int col1, int row2, int col2, unsigned color);
    void setAlignment(int row1, int col1, int row2, int col2, int code);
    void setCheck(int row, int col, int state);
    void setCheckAlignment(int row, int col, int code);
    // A width set (autoWidth false) or fitted to the column's content (true).
    void setColWidth(int col, int pixels, bool autoWidth = false);
    void setColAlignment(int col, int code);
    void setEditable(bool editable);
    bool editable() const { return editable_; }
    // Holds back the cell changes' signal until released.
    void holdChanges(bool hold);

    // An OLE colour 0x00BBGGRR as a QColor.
    static QColor toQColor(unsigned color);
    // An alignment code as Qt's alignment flags.
    static Qt::Alignment toQtAlignment(int code);

signals:
    // A column's width changed (the views size their sections from it).
    void colWidthChanged(int col);
    // The header-row or header-column count changed.
    void fixedChanged();

private:
    bool isCell(const QModelIndex& index) const;
    void cellsChanged(int row1, int col1, int row2, int col2);

    GridCells cells_;
    bool editable_ = false;
    bool holding_ = false;
    QRect held_;  // the cells changed while holding (x columns, y rows)
};
