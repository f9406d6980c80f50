// Draws the grid's data cells and makes their editors: a drop-down list when
// the grid's combo list has items, else a line edit. A cell with a check box
// shows it where its check alignment puts it (code as for text: 4 centred).
// A cell too narrow for its text shows it as a tooltip.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QObject* parent = nullptr);

    // The shown texts of a combo list "#n;text|#n;text|...": each item's text
    // after its "#n;" (an item without one is its own text). Empty: none.
    static QStringList comboItems(const QString& comboList);
    // The items the next editor offers; none: it is a line edit.
    void setComboItems(const QStringList& items) { comboItems_ = items; }

    // The text in an editor this delegate made.
    static QString editorText(const QWidget* editor);
    // Where a cell's check box is drawn.
    static QRect checkBoxRect(const QRect& cell, int alignmentCode, const QStyle* style);
    // Shows `text` as the tooltip of `widget` when it is wider than
    // `textRect` (it is drawn cut), else hides the tooltip.
    static void showCutText(const QHelpEvent* event, QWidget* widget, const QString& text, const QRect& textRect);

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList comboItems_;
};
