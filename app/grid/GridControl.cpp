/*
 * Implements a table widget on QTableView that shows GridCells through GridModel and exposes
 * property-style Get and Put methods. Each method checks its arguments and logs an error through
 * writeError instead of acting on bad input. Header rows and columns are hidden in the body and
 * drawn by the GridHeader views and the corner button. The current cell lives in row_ and col_ and
 * is mirrored to the view's current index, deferred while drawing is off. Auto-width columns are
 * marked in unfitted_ and fitted by GridFit later, and editing raises BeforeEdit, ValidateEdit and
 * AfterEdit through edit, commitData and closeEditor.
 */
#include "grid/GridControl.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "common/Log.h"
#include "grid/GridDelegate.h"
#include "grid/GridFit.h"
#include "grid/GridHeader.h"
#include "grid/GridKeys.h"
#include "grid/GridModel.h"

namespace {

// A row's height is the font height plus this padding on both sides, set here and again on a font
// change.
constexpr int kCellPadding = GridFit::kPadding;  // pixels above and below a row's text
// Per the header's alignment codes, 4 gives 4 / 3 = 1 and 4 % 3 = 1: centred both horizontally and
// vertically.
constexpr int kCentred = 4;

// Logs under the tag "E" with the member name prefixed by the class name and a tab before the
// message; callers then return without acting.
void writeError(const char* member, const QString& message) {
    WriteLog(QStringLiteral("E"), QStringLiteral("GridControl::") + QLatin1String(member) + QLatin1Char('\t') + message);
}

}  // namespace

GridControl::GridControl(QWidget* parent)
    : QTableView(parent), model_(new GridModel(this)), delegate_(new GridDelegate(this)), fitTimer_(new QTimer(this)) {
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setVerticalHeader(new GridHeader(Qt::Vertical, this));
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setTabKeyNavigation(false);  // Tab leaves the grid, as a dialog's Tab does
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2 * kCellPadding);
    // The corner over the header columns shows the header cells there.
    corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Without a corner button the header cells over the header columns are not painted, and the
    // dataChanged handler skips the corner.
    if (corner_) corner_->installEventFilter(this);

    horizontalHeader()->setDefaultSectionSize(kGridDefaultColWidth);
    // A column's border the user dragged keeps its place; a double click on
    // it fits the column again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int size) { onSectionResized(col, size); });
    // Drops every connection the view already had to this signal, so a double click refits only
    // through GridFit below.
    disconnect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, [this](int col) {
        if (col >= GetCols()) return;
        // Keeps the current width but turns auto width back on, then fits at once rather than
        // waiting for the timer.
        model_->setColWidth(col, model_->cells().colWidth(col), true);
        markUnfitted(col, col);
        fitColumns();
    });
    // A zero-interval single-shot timer merges the marks made during one pass of the event loop
    // into one fitColumns call.
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(0);
    connect(fitTimer_, &QTimer::timeout, this, &GridControl::fitColumns);

    // New header counts change which rows and columns are hidden and which rows the fit measures,
    // so every column is refitted.
    connect(model_, &GridModel::fixedChanged, this, [this] {
        applyLayout();
        markUnfitted(0, GetCols() - 1);
    });
    connect(model_, &GridModel::colWidthChanged, this, &GridControl::applyColWidth);
    // Rows added or removed change the last rows the fit looks at.
    for (auto rowsChanged : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, rowsChanged, this, [this] {
            applyLayout();
            markUnfitted(0, GetCols() - 1);
        });
    connect(model_, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        applyLayout();
        markUnfitted(first, last);
    });
    // Removed columns need no refit; unfitted_ is resized to the column count on its next use.
    connect(model_, &QAbstractItemModel::columnsRemoved, this, &GridControl::applyLayout);
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Header cells are painted by the header views and the corner, so those repaint
                // along with the body.
                horizontalHeader()->viewport()->update();
                verticalHeader()->viewport()->update();
                if (corner_) corner_->update();
                // Refits only when GridFit measures any of the changed rows.
                if (GridFit::looksAt(model_->cells(), topLeft.row(), bottomRight.row()))
                    markUnfitted(topLeft.column(), bottomRight.column());
            });
    // The grid starts with one row, which is a header row, and no columns.
    model_->setRows(1);
    model_->setFixedRows(1);
}

// ---- checks ---------------------------------------------------------------

bool GridControl::inTable(int row, int col) const { return model_->cells().contains(row, col); }

bool GridControl::checkCell(const char* member, int row, int col) const {
    if (inTable(row, col)) return true;
    writeError(member, QStringLiteral("row ") + QString::number(row) + QStringLiteral(", column ") +
                           QString::number(col) + QStringLiteral(" is outside the table of ") +
                           QString::number(GetRows()) + QStringLiteral(" rows and ") + QString::number(GetCols()) +
                           QStringLiteral(" columns"));
    return false;
}

// Returns ok unchanged, so callers chain checks with || and return on the first failure.
bool GridControl::checkValue(const char* member, bool ok, int value) const {
    if (!ok) writeError(member, QStringLiteral("value ") + QString::number(value) + QStringLiteral(" is not taken"));
    return ok;
}

// ---- table size -----------------------------------------------------------

int GridControl::GetRows() const { return model_->cells().rows(); }

void GridControl::PutRows(int rows) {
    if (!checkValue("PutRows", rows >= 0, rows)) return;
    model_->setRows(rows);
}

int GridControl::GetCols() const { return model_->cells().cols(); }

void GridControl::PutCols(int cols) {
    if (!checkValue("PutCols", cols >= 0, cols)) return;
    model_->setCols(cols);
}

int GridControl::GetFixedRows() const { return model_->cells().fixedRows(); }

void GridControl::PutFixedRows(int rows) {
    if (!checkValue("PutFixedRows", rows >= 0, rows)) return;
    model_->setFixedRows(rows);
}

int GridControl::GetFixedCols() const { return model_->cells().fixedCols(); }

void GridControl::PutFixedCols(int cols) {
    if (!checkValue("PutFixedCols", cols >= 0, cols)) return;
    model_->setFixedCols(cols);
}

// ---- the current cell -----------------------------------------------------

int GridControl::GetRow() const {
    const QModelIndex current = currentIndex();
    // While a move is pending under redraw-off, or while the view has no current cell (a header
    // cell or none), the stored row_ is the answer.
    return current.isValid() && !cursorPending_ ? current.row() : row_;
}

int GridControl::GetCol() const {
    const QModelIndex current = currentIndex();
    return current.isValid() && !cursorPending_ ? current.column() : col_;
}

void GridControl::PutRow(int row) {
    if (!checkValue("PutRow", row >= 0 && row < GetRows(), row)) return;
    setCursorCell(row, GetCol());
}

void GridControl::PutCol(int col) {
    if (!checkValue("PutCol", col >= 0 && col < GetCols(), col)) return;
    setCursorCell(GetRow(), col);
}

void GridControl::Select(int row, int col) {
    if (!checkCell("Select", row, col)) return;
    setCursorCell(row, col);
}

// An open editor ends first (its handlers may move the cursor; the put wins).
void GridControl::setCursorCell(int row, int col) {
    // Forced, so a ValidateEdit cancel cannot keep the editor open; the edit then closes without
    // committing.
    endEdit(true);
    row_ = row;
    col_ = col;
    // With drawing off only the position is kept; PutRedraw shows it when drawing resumes.
    if (redrawOff_)
        cursorPending_ = true;
    else
        showCursor();
}

// The view's current cell follows row_/col_; a header cell shows none.
void GridControl::showCursor() {
    const GridCells& cells = model_->cells();
    if (cells.contains(row_, col_) && !cells.isFixed(row_, col_)) {
        // ClearAndSelect leaves just this cell selected, which matches single selection.
        selectionModel()->setCurrentIndex(model_->index(row_, col_), QItemSelectionModel::ClearAndSelect);
    } else {
        // For a header cell the view shows no current cell, while row_ and col_ still hold the
        // position that was put.
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    }
}

void GridControl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // A cleared current index leaves row_ and col_ as they were, so GetRow and GetCol keep the
    // last cell.
    if (current.isValid()) {
        row_ = current.row();
        col_ = current.column();
    }
}

// ---- cells ----------------------------------------------------------------

QString GridControl::GetTextMatrix(int row, int col) const {
    if (!checkCell("GetTextMatrix", row, col)) return {};
    return model_->cells().text(row, col);
}

void GridControl::PutTextMatrix(int row, int col, const QString& text) {
    if (!checkCell("PutTextMatrix", row, col)) return;
    model_->setText(row, col, text);
}

void GridControl::PutRowSource(int row, std::shared_ptr<const GridRowSource> source) {
    if (!checkValue("PutRowSource", row >= 0 && row < GetRows(), row)) return;
    model_->setRowSource(row, std::move(source));
}

void GridControl::PutCellBackColor(unsigned color) {
    const int row = GetRow(), col = GetCol();
    // The current cell may be a header cell; checkCell only tests that it lies inside the table.
    if (!checkCell("PutCellBackColor", row, col)) return;
    model_->setBackColor(row, col, row, col, color);
}

void GridControl::PutCellAlignment(int code) {
    const int row = GetRow(), col = GetCol();
    if (!checkCell("PutCellAlignment", row, col) ||
        !checkValue("PutCellAlignment", code >= 0 && code < kGridAlignmentCount, code))
        return;
    model_->setAlignment(row, col, row, col, code);
}

void GridControl::PutCellChecked(int state) {
    const int row = GetRow(), col = GetCol();
    if (!checkCell("PutCellChecked", row, col) ||
        !checkValue("PutCellChecked", state >= GridNoCheckBox && state <= GridUnchecked, state))
        return;
    model_->setCheck(row, col, state);
}

void GridControl::PutCellPictureAlignment(int code) {
    const int row = GetRow(), col = GetCol();
    if (!checkCell("PutCellPictureAlignment", row, col) ||
        !checkValue("PutCellPictureAlignment", code >= 0 && code < kGridAlignmentCount, code))
        return;
    model_->setCheckAlignment(row, col, code);
}

QVariant GridControl::GetCell(int setting, int row, int col) const {
    // Only CellChecked is read; any other setting or a cell outside the table logs an error and
    // returns 0.
    if (!checkCell("GetCell", row, col) || !checkValue("GetCell", setting == CellChecked, setting)) return 0;
    return model_->cells().check(row, col);
}

void GridControl::PutCell(int setting, int row1, int col1, int row2, int col2, const QVariant& value) {
    if (!checkCell("PutCell", row1, col1) || !checkCell("PutCell", row2, col2)) return;
    // Both corners are checked, then ordered as GridCells requires; for example, (5, 3) to (2, 1)
    // becomes (2, 1) to (5, 3).
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    if (setting == CellBackColor) {
        model_->setBackColor(row1, col1, row2, col2, value.toUInt());
    } else if (setting == CellAlignment) {
        const int code = value.toInt();
        if (!checkValue("PutCell", code >= 0 && code < kGridAlignmentCount, code)) return;
        model_->setAlignment(row1, col1, row2, col2, code);
    } else {
        // Logs the unknown setting itself as the rejected value.
        checkValue("PutCell", false, setting);
    }
}

void GridControl::Clear(int where, int what) {
    // Only where 1 is taken; what 1 clears text alone, and what 0 also clears formatting.
    if (!checkValue("Clear", where == 1, where) || !checkValue("Clear", what == 0 || what == 1, what)) return;
    model_->clearScrollable(what == 1);
}

void GridControl::AddItem(const QString& item, int index) {
    // -1 appends. Rows cannot go above the header rows, and "a\tb\tc" into a 2-column table drops
    // "c".
    if (index == -1) index = GetRows();
    if (!checkValue("AddItem", index >= GetFixedRows() && index <= GetRows(), index)) return;
    model_->insertRow(index, item.split(QLatin1Char('\t')));
}

void GridControl::RemoveItem(int row) {
    // Header rows cannot be removed.
    if (!checkValue("RemoveItem", row >= GetFixedRows() && row < GetRows(), row)) return;
    model_->removeRow(row);
}

void GridControl::PutFormatString(const QString& format) {
    // Each piece between '|' becomes a column title in row 0; a leading '^' is stripped and
    // centres the column. "Name|^Qty" gives two columns, the second titled "Qty" and centred. An
    // empty string still yields one column.
    const QStringList titles = format.split(QLatin1Char('|'));
    model_->setCols(int(titles.size()));
    // Row 0 has to exist to hold the titles.
    if (GetRows() == 0) model_->setRows(1);
    for (int c = 0; c < titles.size(); ++c) {
        const bool centred = titles[c].startsWith(QLatin1Char('^'));
        const QString title = centred ? titles[c].mid(1) : titles[c];
        model_->setText(0, c, title);
        model_->setColAlignment(c, centred ? kCentred : kGridDefaultAlignment);
        // Turns auto width back on, at the current width, so the new titles get fitted.
        model_->setColWidth(c, model_->cells().colWidth(c), true);
    }
    markUnfitted(0, int(titles.size()) - 1);
    formatString_ = format;
}

// ---- grid-wide ------------------------------------------------------------

QString GridControl::GetEditText() const {
    QWidget* editor = openEditor();
    // Gives an empty string when no editor is open.
    return editor ? GridDelegate::editorText(editor) : QString();
}

// While drawing is off, moving the current cell does not scroll the view
// either: a bulk fill that visits every row costs no scrolling.
void GridControl::PutRedraw(int redraw) {
    // Only 0 turns drawing off; any other value turns it back on.
    redrawOff_ = redraw == 0;
    model_->holdChanges(redrawOff_);
    setUpdatesEnabled(!redrawOff_);
    setAutoScroll(!redrawOff_);
    // A cursor put while drawing was off is shown once, now.
    if (!redrawOff_ && cursorPending_) {
        cursorPending_ = false;
        showCursor();
    }
}

int GridControl::GetColWidth(int col) const {
    if (!checkValue("GetColWidth", col >= 0 && col < GetCols(), col)) return 0;
    // The width asked for is the fitted one, also before the grid fits on its own.
    if (size_t(col) < unfitted_.size() && unfitted_[size_t(col)]) const_cast<GridControl*>(this)->fitColumns();
    return model_->cells().colWidth(col);
}

void GridControl::PutColWidth(int col, int pixels) {
    if (!checkValue("PutColWidth", col >= 0 && col < GetCols(), col) || !checkValue("PutColWidth", pixels >= 0, pixels))
        return;
    model_->setColWidth(col, pixels);
}

bool GridControl::GetEditable() const { return model_->editable(); }

void GridControl::PutEditable(bool editable) { model_->setEditable(editable); }

// StrongFocus lets Tab reach the grid; ClickFocus leaves it out of the Tab order.
bool GridControl::GetTabStop() const { return focusPolicy() == Qt::StrongFocus; }

void GridControl::PutTabStop(bool tabStop) { setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); }

// ---- layout ---------------------------------------------------------------

// Header rows and columns are hidden in the body (the header views draw
// them): always the first rows and columns, so only those are looked at.
void GridControl::applyLayout() {
    const GridCells& cells = model_->cells();
    layingOut_ = true;
    // Walks up to the larger of the old and new header counts, so rows that stop being headers are
    // shown again; for example, going from 3 header rows to 1 unhides rows 1 and 2.
    const int rowEnd = std::min(cells.rows(), std::max(hiddenRows_, cells.fixedRows()));
    for (int r = 0; r < rowEnd; ++r)
        if (isRowHidden(r) != (r < cells.fixedRows())) setRowHidden(r, r < cells.fixedRows());
    const int colEnd = std::min(cells.cols(), std::max(hiddenCols_, cells.fixedCols()));
    for (int c = 0; c < colEnd; ++c) {
        if (isColumnHidden(c) == (c < cells.fixedCols())) continue;
        setColumnHidden(c, c < cells.fixedCols());
        applyColWidth(c);  // a column shown again takes its width now
    }
    hiddenRows_ = cells.fixedRows();
    hiddenCols_ = cells.fixedCols();
    layingOut_ = false;
    horizontalHeader()->setVisible(cells.fixedRows() > 0);
    verticalHeader()->setVisible(cells.fixedCols() > 0);
    if (currentIndex().isValid() && cells.isFixed(currentIndex().row(), currentIndex().column()))
        selectionModel()->clearCurrentIndex();  // a cell that became a header cell
    // Keeps the stored cursor inside the table; an empty table gives 0.
    row_ = std::clamp(row_, 0, std::max(0, cells.rows() - 1));
    col_ = std::clamp(col_, 0, std::max(0, cells.cols() - 1));
    updateGeometries();
    viewport()->update();
}

void GridControl::applyColWidth(int col) {
    const GridCells& cells = model_->cells();
    if (col >= cells.cols()) return;
    if (col >= cells.fixedCols()) {
        if (horizontalHeader()->sectionSize(col) != cells.colWidth(col)) {
            // Marks the resize as programmatic so onSectionResized does not take it for a user
            // drag and turn auto width off; the previous flag is restored for nested calls from
            // applyLayout.
            const bool wasLayingOut = std::exchange(layingOut_, true);
            horizontalHeader()->resizeSection(col, cells.colWidth(col));
            layingOut_ = wasLayingOut;
        }
    } else {
        // A header column's width is drawn by the vertical header, so its geometry is recomputed
        // instead of a section being resized.
        verticalHeader()->updateGeometry();
        updateGeometries();
    }
}

// A border the user dragged: the column keeps that width.
void GridControl::onSectionResized(int col, int size) {
    // Header columns and programmatic resizes are ignored.
    if (layingOut_ || col >= GetCols() || col < GetFixedCols()) return;
    model_->setColWidth(col, size, false);
}

void GridControl::markUnfitted(int col1, int col2) {
    const int cols = GetCols();
    // Follows the current column count on each call; new entries start unmarked.
    unfitted_.resize(size_t(cols));
    col1 = std::max(col1, 0);
    col2 = std::min(col2, cols - 1);
    // With no columns col2 is -1 and nothing is marked.
    if (col1 > col2) return;
    std::fill(unfitted_.begin() + col1, unfitted_.begin() + col2 + 1, char(1));
    anyUnfitted_ = true;
    // Started only when idle, so marks made before it fires share one fit.
    if (!fitTimer_->isActive()) fitTimer_->start();
}

void GridControl::fitColumns() {
    // A direct call from show, GetColWidth or a double click does the pending work now, so the
    // queued run is not needed.
    fitTimer_->stop();
    if (!anyUnfitted_) return;
    anyUnfitted_ = false;
    const GridCells& cells = model_->cells();
    unfitted_.resize(size_t(cells.cols()));
    GridFit fit(font());
    // Sections resized one by one repaint the header once, at the end.
    QHeaderView* header = horizontalHeader();
    // Re-enabled afterwards only if it was enabled before, so a header held off by redraw-off
    // stays off.
    const bool repaint = header->updatesEnabled();
    if (repaint) header->setUpdatesEnabled(false);
    for (int c = 0; c < cells.cols(); ++c) {
        // The mark is cleared either way, so a column with a width the user set drops its mark
        // without being changed.
        if (!std::exchange(unfitted_[size_t(c)], char(0)) || !cells.autoWidth(c)) continue;
        // The model's colWidthChanged reaches applyColWidth, which resizes the section.
        model_->setColWidth(c, fit.width(cells, c), true);
    }
    if (repaint) header->setUpdatesEnabled(true);
}

void GridControl::showEvent(QShowEvent* event) {
    // Fits before the first show, so the first layout already has fitted widths.
    fitColumns();
    QTableView::showEvent(event);
}

void GridControl::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2 * kCellPadding);
        updateGeometries();
        markUnfitted(0, GetCols() - 1);
    }
}

// The header cells over the header columns: rows of the header rows,
// columns of the header columns.
void GridControl::paintCorner() {
    QPainter painter(corner_);
    const GridCells& cells = model_->cells();
    // Every header row takes the default row height and x advances by each header column's width;
    // widths 40 and 60 place cells at x 0 and 40.
    const int height = verticalHeader()->defaultSectionSize();
    for (int r = 0; r < cells.fixedRows(); ++r) {
        int x = 0;
        for (int c = 0; c < cells.fixedCols(); ++c) {
            GridHeader::paintCell(&painter, QRect(x, r * height, cells.colWidth(c), height), *model_, r, c, corner_);
            x += cells.colWidth(c);
        }
    }
}

// ---- editing --------------------------------------------------------------

bool GridControl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Header cells never open an editor.
    if (!index.isValid() || model_->cells().isFixed(index.row(), index.column())) return false;
    if (indexWidget(index)) return QTableView::edit(index, trigger, event);  // its editor is open
    // A cell with a check box toggles instead of opening an editor, whatever its text.
    if (model_->cells().at(index.row(), index.column()).check != GridNoCheckBox) return toggleCheck(index, event);
    const bool opens = model_->editable() && state() != EditingState &&
                       (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (!opens) return QTableView::edit(index, trigger, event);

    // Persistent, because a BeforeEdit handler may insert or remove rows; the index turns invalid
    // if its row goes.
    const QPersistentModelIndex cell(index);
    bool cancel = false;
    emit BeforeEdit(cell.row(), cell.column(), cancel);
    if (cancel || !cell.isValid()) return true;  // the key or click that asked opens nothing
    // The combo items are rebuilt from comboList_ for each edit.
    delegate_->setComboItems(GridDelegate::comboItems(comboList_));
    if (!QTableView::edit(cell, trigger, event)) return false;
    editor_ = indexWidget(cell);
    editIndex_ = cell;
    committed_ = refused_ = false;
    if (editor_) editor_->installEventFilter(this);  // after the delegate's: sees keys first
    return true;
}

// A click on the check box or Space toggles it through the edit events.
bool GridControl::toggleCheck(const QModelIndex& index, QEvent* event) {
    // A call without an event, such as a programmatic edit, never toggles.
    if (!model_->editable() || !event) return false;
    bool toggles = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QRect box = GridDelegate::checkBoxRect(visualRect(index),
                                                     index.data(GridModel::CheckAlignmentRole).toInt(), style());
        // Only a left-button release inside the box toggles it; the box comes from the cell's
        // rectangle and its check alignment.
        toggles = mouse->button() == Qt::LeftButton && box.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        toggles = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    }
    if (!toggles) return false;

    const QPersistentModelIndex cell(index);
    bool cancel = false;
    emit BeforeEdit(cell.row(), cell.column(), cancel);
    if (cancel || !cell.isValid()) return true;
    emit ValidateEdit(cell.row(), cell.column(), cancel);
    if (cancel || !cell.isValid()) return true;
    const int state = model_->cells().at(cell.row(), cell.column()).check;
    if (state == GridNoCheckBox) return true;  // a handler took the box away
    // Checked becomes Unchecked and anything else becomes Checked.
    model_->setCheck(cell.row(), cell.column(), state == GridChecked ? GridUnchecked : GridChecked);
    emit AfterEdit(cell.row(), cell.column());
    return true;
}

void GridControl::commitData(QWidget* editor) {
    // An editor other than the tracked one goes straight to the base class.
    if (editor != openEditor()) return QTableView::commitData(editor);
    if (validating_) return;  // a ValidateEdit handler moved the cursor: no second round
    bool cancel = false;
    validating_ = true;
    emit ValidateEdit(editIndex_.row(), editIndex_.column(), cancel);
    validating_ = false;
    if (openEditor() != editor) return;  // a handler ended the edit
    if (cancel) {
        // A forced end leaves refused_ false, so closeEditor closes the editor without committing.
        refused_ = !forcedEnd_;
        return;
    }
    QTableView::commitData(editor);
    // Makes closeEditor emit AfterEdit.
    committed_ = true;
}

void GridControl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor != openEditor()) return QTableView::closeEditor(editor, hint);
    if (refused_) {  // ValidateEdit kept it open
        refused_ = false;
        editor->setFocus();
        return;
    }
    // The tracked state is cleared before the base close, so handlers running from it see no open
    // editor.
    const bool after = committed_;
    const QPersistentModelIndex cell = editIndex_;
    editor_ = nullptr;
    editIndex_ = QPersistentModelIndex();
    committed_ = false;
    QTableView::closeEditor(editor, hint);
    // AfterEdit fires only after a commit, and only while the cell still exists.
    if (after && cell.isValid()) emit AfterEdit(cell.row(), cell.column());
}

// The open editor; none once its row or column went (the view dropped it).
QWidget* GridControl::openEditor() const {
    // The pointer is compared with the view's widget, so a dropped editor is never returned.
    if (editor_ && editIndex_.isValid() && indexWidget(editIndex_) == editor_) return editor_;
    return nullptr;
}

// Ends the open edit as leaving the cell does; false when ValidateEdit kept
// it open. A forced end closes it anyway.
bool GridControl::endEdit(bool forced) {
    QWidget* editor = openEditor();
    if (!editor) return true;
    forcedEnd_ = forced;
    commitData(editor);
    // Closes only if commitData did not end the edit; a refusal keeps it open through closeEditor.
    if (openEditor() == editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
    forcedEnd_ = false;
    return openEditor() != editor;
}

// ---- keys -----------------------------------------------------------------

bool GridControl::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const GridKey key = gridKeyFromEvent(*static_cast<QKeyEvent*>(event));
        // Keys that gridKeyFromEvent maps to 0 raise no KeyDown.
        if (key.code != 0) {
            int code = key.code;
            emit KeyDown(code, key.shift);
            // A KeyDown handler that sets the code to 0 consumes the key.
            if (code == 0) {
                event->accept();
                return true;
            }
        }
    }
    return QTableView::event(event);
}

// A key in the open editor: KeyDownEdit first; Tab then ends the edit and
// leaves the grid (as it does without an editor). True: the key is used up.
bool GridControl::editorKeyPress(QKeyEvent* event) {
    const GridKey key = gridKeyFromEvent(*event);
    if (key.code == 0) return false;
    int code = key.code;
    emit KeyDownEdit(editIndex_.row(), editIndex_.column(), code, key.shift);
    // The key is used up when a handler zeroed it or ended the edit.
    if (code == 0 || !openEditor()) return true;
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    // Other keys, and Tab with Ctrl or Alt, go on to the editor.
    if (!tab || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    // Focus moves only when the edit ended; Shift+Tab or Backtab moves backward, and a refusal
    // keeps focus in the editor.
    if (endEdit(false)) focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
    return true;
}

bool GridControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == corner_ && corner_ && event->type() == QEvent::Paint) {
        paintCorner();
        // The corner's own painting is skipped entirely.
        return true;
    }
    if (watched == openEditor() && event->type() == QEvent::KeyPress)
        return editorKeyPress(static_cast<QKeyEvent*>(event));
    return QTableView::eventFilter(watched, event);
}
