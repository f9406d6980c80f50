// GridControl: the table the settings pages show their rows in, with the
// members and events of the grid control they were designed on, so that the
// pages call it as they would call that control.
//
// Rows and columns count from 0. The first header-row count rows and
// header-column count columns are real rows and columns (TextMatrix reaches
// them), drawn as headers, never selected or edited, fixed while the data
// scrolls. A new grid has 1 row, 0 columns, 1 header row, 0 header columns,
// is not editable and is a tab stop; a page sets what its template stores.
//
// Layers: GridCells holds the cells, GridModel is their item model, this
// view shows them (GridHeader draws the header cells, GridDelegate the data
// cells and their editors; GridFit fits the columns).
//
// Columns fit their content (GridFit) unless a width was put (PutColWidth)
// or the user dragged the column's border; a double click on the border
// fits it again. A cell too narrow for its text shows it as a tooltip.
// A grid costs what it holds: rows may take their texts from a shared
// source, computed when drawn (PutRowSource), and formats put over whole
// rows are kept once per row. While drawing is off (PutRedraw 0) the view
// hears of the cell changes and the current cell once, when it is back on.
//
// Events are Qt signals with reference out-parameters, raised synchronously
// (connect them directly, never queued), so that a page's slots read like
// the control's event handlers:
//   BeforeEdit(row, col, cancel)       before an edit starts: before the
//                                      editor is chosen, so a ComboList set
//                                      here governs this edit; cancel: none
//   ValidateEdit(row, col, cancel)     the edit ends; the cell still holds the
//                                      old text (GetEditText the new one);
//                                      cancel keeps the editor open and the
//                                      text unstored (an end forced by a Row,
//                                      Col or Select put drops the text)
//   AfterEdit(row, col)                the editor has closed; the text is in
//                                      the cell
//   KeyDown(keyCode, shift)            a key while no editor is open
//   KeyDownEdit(row, col, keyCode, shift)  a key while the editor is open
// Keys are Windows key codes, shift adds Shift 1, Ctrl 2, Alt 4 (GridKeys);
// they are raised before the grid acts on the key, Tab before it moves the
// focus; setting keyCode to 0 consumes the key. Escape closes an editor
// without ValidateEdit or AfterEdit. Clicking a check box or pressing Space
// on it raises BeforeEdit, then ValidateEdit (the old state still in the
// cell; cancel keeps it), then toggles it and raises AfterEdit.
//
// A row, column or value outside what a member takes changes nothing,
// answers empty or 0 and writes an "E" line; the program goes on.
//
// Offered as far as the pages use it: Clear takes where 1 only; PutCell
// takes CellAlignment and CellBackColor, GetCell CellChecked; a ComboList
// item "#n;text" shows and stores its text (n is not kept); FormatString's
// only alignment mark is a leading "^" (the column's alignment, its header
// title included). The modifier keys themselves arrive as keys too
// (Shift 16, Ctrl 17, Alt 18), as on Windows.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <memory>
#include <vector>

#include "grid/GridRowSource.h"

class GridDelegate;
class GridModel;
class QAbstractButton;
class QTimer;

class GridControl : public QTableView {
    Q_OBJECT
public:
    explicit GridControl(QWidget* parent = nullptr);

    // Cell settings of GetCell and PutCell.
    enum CellSetting { CellAlignment = 2, CellChecked = 5, CellBackColor = 6 };

    GridModel* gridModel() const { return model_; }
    using QTableView::edit;  // edit(index): starts an edit as a key would, BeforeEdit first

    // Table size; rows and columns keep their texts when the table changes.
    int GetRows() const;
    void PutRows(int rows);
    int GetCols() const;
    void PutCols(int cols);
    int GetFixedRows() const;
    void PutFixedRows(int rows);
    int GetFixedCols() const;
    void PutFixedCols(int cols);

    // The current cell; a header cell may be current (then none shows).
    int GetRow() const;
    void PutRow(int row);
    int GetCol() const;
    void PutCol(int col);
    // Makes (row, col) the current cell and the selection.
    void Select(int row, int col);

    QString GetTextMatrix(int row, int col) const;
    void PutTextMatrix(int row, int col, const QString& text);
    // The row's cells show the source's texts where no text was put into
    // them; null drops the source. Cells beyond the columns are not shown.
    void PutRowSource(int row, std::shared_ptr<const GridRowSource> source);

    // Formatting of the selection: colour 0x00BBGGRR; alignment 0 .. 8
    // (1 left, 4 centred, 7 right); check box 0 none, 1 checked, 2
    // unchecked; where the check box sits (an alignment code, 4 centred).
    void PutCellBackColor(unsigned color);
    void PutCellAlignment(int code);
    void PutCellChecked(int state);
    void PutCellPictureAlignment(int code);

    // CellChecked of one cell: 0 none, 1 checked, 2 unchecked.
    QVariant GetCell(int setting, int row, int col) const;
    // CellBackColor or CellAlignment over the range (corners in any order).
    void PutCell(int setting, int row1, int col1, int row2, int col2, const QVariant& value);

    // where 1: every non-header cell; what 0: text and formatting (check
    // boxes too), 1: the text only.
    void Clear(int where, int what = 0);
    // A row at `index` (the end when -1) from tab-separated cell texts.
    void AddItem(const QString& item, int index = -1);
    void RemoveItem(int row);

    // Empty, or "#n;text" items joined by "|": the next edits offer that
    // drop-down list, and the chosen item's text goes into the cell.
    QString GetComboList() const { return comboList_; }
    void PutComboList(const QString& list) { comboList_ = list; }

    // Header titles joined by "|", a leading "^" centring the column. Each
    // title, its spaces included, goes into header row 0, and the column
    // fits its content again (the title is never cut); there are as many
    // columns as titles.
    QString GetFormatString() const { return formatString_; }
    void PutFormatString(const QString& format);

    // The text in the open editor; empty when none is open.
    QString GetEditText() const;
    // 0: stop drawing and scrolling to the current cell (bulk fill); any
    // other value: draw again.
    void PutRedraw(int redraw);
    // Column width in pixels: the one put or dragged stays, else the
    // fitted one.
    int GetColWidth(int col) const;
    void PutColWidth(int col, int pixels);
    bool GetEditable() const;
    void PutEditable(bool editable);
    bool GetTabStop() const;
    void PutTabStop(bool tabStop);

signals:
    void BeforeEdit(int row, int col, bool& cancel);
    void ValidateEdit(int row, int col, bool& cancel);
    void AfterEdit(int row, int col);
    void KeyDown(int& keyCode, int shift);
    void KeyDownEdit(int row, int col, int& keyCode, int shift);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool inTable(int row, int col) const;
    bool checkCell(const char* member, int row, int col) const;
    bool checkValue(const char* member, bool ok, int value) const;
    void applyLayout();
    void applyColWidth(int col);
    // Columns whose content changed fit again (soon, or when a width is asked).
    void markUnfitted(int col1, int col2);
    void fitColumns();
    void onSectionResized(int col, int size);
    void showCursor();
    void setCursorCell(int row, int col);
    bool toggleCheck(const QModelIndex& index, QEvent* event);
    QWidget* openEditor() const;
    bool endEdit(bool forced);
    bool editorKeyPress(QKeyEvent* event);
    void paintCorner();

    GridModel* model_;
    GridDelegate* delegate_;
    QAbstractButton* corner_ = nullptr;
    QString comboList_;
    QString formatString_;
    int row_ = 0;  // the current cell, also when it is a header cell
    int col_ = 0;
    bool redrawOff_ = false;
    bool cursorPending_ = false;  // row_/col_ not shown yet (drawing off)
    int hiddenRows_ = 0;          // the first rows and columns hidden as header cells
    int hiddenCols_ = 0;
    bool layingOut_ = false;      // section sizes changed by the grid, not the user
    std::vector<char> unfitted_;  // per column: its content changed since it was fitted
    bool anyUnfitted_ = false;
    QTimer* fitTimer_;
    // The open editor and its cell; whether it stored its text; whether
    // ValidateEdit kept it open; whether its end is forced.
    QPointer<QWidget> editor_;
    QPersistentModelIndex editIndex_;
    bool committed_ = false;
    bool refused_ = false;
    bool forcedEnd_ = false;
    bool validating_ = false;  // inside ValidateEdit
};
