/*
 * Replaces the table's header titles with the grid's own header cells. For each column, the
 * horizontal view paints one cell per header row, stacked; for each row, the vertical view paints
 * the header columns side by side at their widths. sizeHint gives each view the room those cells
 * take, cellAt maps a pointer position back to a header cell for the tooltip, and the static
 * paintCell draws one cell.
 */
#include "grid/GridHeader.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QToolTip>
#include <algorithm>

#include "grid/GridDelegate.h"
#include "grid/GridModel.h"

namespace {
constexpr int kTextMargin = 3;  // pixels between a cell's edge and its text
}

GridHeader::GridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    // Clicks on a header neither select a column or row, and the current cell is not highlighted
    // in it.
    setSectionsClickable(false);
    setHighlightSections(false);
    // The user drags a column's border; rows keep their height.
    setSectionResizeMode(orientation == Qt::Horizontal ? QHeaderView::Interactive : QHeaderView::Fixed);
    // Lets a dragged column shrink to 0 pixels.
    setMinimumSectionSize(0);
}

const GridModel* GridHeader::gridModel() const { return qobject_cast<const GridModel*>(model()); }

// The height of a row: the table's default row height.
int GridHeader::cellHeight() const {
    if (orientation() == Qt::Vertical) return defaultSectionSize();
    const auto* table = qobject_cast<const QTableView*>(parentWidget());
    // The horizontal header's own default size is a column width, so a header row's height comes
    // from the table's vertical header when the parent is a QTableView.
    return table ? table->verticalHeader()->defaultSectionSize() : defaultSectionSize();
}

QSize GridHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    const GridModel* model = gridModel();
    if (!model) return size;
    const GridCells& cells = model->cells();
    if (orientation() == Qt::Horizontal) {
        // Two header rows of 24 pixels make it 48 high; no header rows make it 0.
        size.setHeight(cells.fixedRows() * cellHeight());
    } else {
        int width = 0;
        for (int c = 0; c < cells.fixedCols(); ++c) width += cells.colWidth(c);
        size.setWidth(width);
    }
    return size;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const GridModel* model = gridModel();
    if (!model) return;
    const GridCells& cells = model->cells();
    if (orientation() == Qt::Horizontal) {
        const int height = cellHeight();
        // Row r is drawn r row heights below the section's top, so each band matches the height of
        // a data row.
        for (int r = 0; r < cells.fixedRows(); ++r)
            paintCell(painter, QRect(rect.x(), rect.y() + r * height, rect.width(), height), *model, r,
                      logicalIndex, this);
    } else {
        int x = rect.x();
        for (int c = 0; c < cells.fixedCols(); ++c) {
            paintCell(painter, QRect(x, rect.y(), cells.colWidth(c), rect.height()), *model, logicalIndex, c, this);
            x += cells.colWidth(c);
        }
    }
}

// The header cell under `pos` and its rectangle; false over none.
bool GridHeader::cellAt(const QPoint& pos, int& row, int& col, QRect& rect) const {
    const GridModel* model = gridModel();
    const int section = logicalIndexAt(pos);
    if (!model || section < 0) return false;
    const GridCells& cells = model->cells();
    const int start = sectionViewportPosition(section);
    if (orientation() == Qt::Horizontal) {
        const int height = cellHeight();
        // max(1, ...) keeps a row height of 0 from dividing by zero; a pointer 30 pixels down with
        // 24-pixel rows is in header row 1, and a row past the header rows gives false.
        row = pos.y() / std::max(1, height);
        col = section;
        rect = QRect(start, row * height, sectionSize(section), height);
        return row < cells.fixedRows() && col < cells.cols();
    }
    row = section;
    int x = 0;
    for (col = 0; col < cells.fixedCols(); ++col) {
        // The first header column whose right edge lies past the pointer holds it; past them all
        // there is none.
        if (pos.x() < x + cells.colWidth(col)) {
            rect = QRect(x, start, cells.colWidth(col), sectionSize(section));
            return row < cells.rows();
        }
        x += cells.colWidth(col);
    }
    return false;
}

// A header cell too narrow for its text shows it as a tooltip.
bool GridHeader::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    int row = 0, col = 0;
    QRect rect;
    if (!cellAt(help->pos(), row, col, rect)) {
        QToolTip::hideText();
        return true;
    }
    // The same margin paintCell leaves, so a text counts as cut exactly when it is drawn cut.
    const QRect textRect = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    GridDelegate::showCutText(help, viewport(), gridModel()->cells().text(row, col), textRect);
    return true;
}

void GridHeader::paintCell(QPainter* painter, const QRect& rect, const GridModel& model, int row, int col,
                           const QWidget* widget) {
    QStyleOptionHeader option;
    option.initFrom(widget);
    option.rect = rect;
    option.state |= QStyle::State_Raised | QStyle::State_Enabled;  // the corner's button is disabled, its cells are not
    option.position = QStyleOptionHeader::Middle;
    widget->style()->drawControl(QStyle::CE_HeaderSection, &option, painter, widget);
    const GridCells& cells = model.cells();
    const GridCell cell = cells.at(row, col);
    painter->save();
    // Inset by 1 pixel so the bevel's edges stay visible around the colour.
    if (cell.backColor) painter->fillRect(rect.adjusted(1, 1, -1, -1), GridModel::toQColor(*cell.backColor));
    // The active group's colour keeps the text from dimming while the window is inactive.
    painter->setPen(widget->palette().color(QPalette::Active, QPalette::ButtonText));
    // Clipping keeps a long text from spilling into the next cell; save and restore hand the
    // caller back its pen and clip.
    painter->setClipRect(rect);
    painter->drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                      int(GridModel::toQtAlignment(cells.alignmentAt(row, col))), cell.text);
    painter->restore();
}
