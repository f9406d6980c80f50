// The grid's header rows and header columns, drawn by the table's two
// header views: the horizontal one paints the header rows (one band per
// header row, so it is as high as they are), the vertical one the header
// columns (as wide as they are). Both stay put while the data scrolls.
#pragma once

#include <QHeaderView>

class GridModel;

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(Qt::Orientation orientation, QWidget* parent);

    QSize sizeHint() const override;

    // Paints the header cell (row, col) of `model` into `rect` of `widget`:
    // a header bevel, the cell's back colour when it has one, its text.
    static void paintCell(QPainter* painter, const QRect& rect, const GridModel& model, int row, int col,
                          const QWidget* widget);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;

private:
    const GridModel* gridModel() const;
    int cellHeight() const;
    bool cellAt(const QPoint& pos, int& row, int& col, QRect& rect) const;
};
