/*
 * Paints each data cell as the style does and then draws its check box on top. Makes the cell's
 * editor: a frameless line edit when no combo items are set, else a drop-down list that opens at
 * once and ends the edit when an item is chosen. Text moves between the model's Qt::EditRole and
 * the editor through setEditorData and setModelData.
 */
#include "grid/GridDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include "grid/GridModel.h"

GridDelegate::GridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QStringList GridDelegate::comboItems(const QString& comboList) {
    QStringList items;
    // Splitting an empty string would give one empty item, and so a one-item list; returning none
    // keeps the editor a line edit.
    if (comboList.isEmpty()) return items;
    for (const QString& item : comboList.split(QLatin1Char('|'))) {
        const qsizetype semicolon = item.indexOf(QLatin1Char(';'));
        // Only an item starting with "#" and having a ";" after its first character loses its
        // prefix: "#1;Yes|#2;No" gives Yes and No, while "#x" and ";x" stay whole.
        items << (item.startsWith(QLatin1Char('#')) && semicolon > 0 ? item.mid(semicolon + 1) : item);
    }
    return items;
}

QString GridDelegate::editorText(const QWidget* editor) {
    if (const auto* combo = qobject_cast<const QComboBox*>(editor)) return combo->currentText();
    if (const auto* line = qobject_cast<const QLineEdit*>(editor)) return line->text();
    return {};
}

QRect GridDelegate::checkBoxRect(const QRect& cell, int alignmentCode, const QStyle* style) {
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight));
    // With code 4, a 100 by 20 cell at the origin and a 13 by 13 indicator, the inner rectangle is
    // 96 by 18 at (2, 1), so the box lands at x 2 + 41 = 43, y 1 + 2 = 3.
    QRect inner = cell.adjusted(2, 1, -2, -1);
    return QStyle::alignedRect(Qt::LeftToRight, GridModel::toQtAlignment(alignmentCode), size, inner);
}

void GridDelegate::showCutText(const QHelpEvent* event, QWidget* widget, const QString& text, const QRect& textRect) {
    // The whole text is measured against the width; passing the rectangle to QToolTip makes the
    // tooltip go once the pointer leaves that cell.
    if (widget->fontMetrics().horizontalAdvance(text) > textRect.width())
        QToolTip::showText(event->globalPos(), text, widget, textRect);
    else
        QToolTip::hideText();
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !view) return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Where the style draws the text: its rectangle less the text margins.
    QStyleOptionViewItem item(option);
    // initStyleOption fills in the cell's text and features, which subElementRect needs to place
    // the text where paint puts it.
    initStyleOption(&item, index);
    const QStyle* style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QRect textRect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, view).adjusted(margin, 0, -margin, 0);
    showCutText(event, view->viewport(), item.text, textRect);
    return true;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const int check = index.data(GridModel::CheckRole).toInt();
    if (check == GridNoCheckBox) return;
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem box(option);
    box.rect = checkBoxRect(option.rect, index.data(GridModel::CheckAlignmentRole).toInt(), style);
    // Only the enabled flag is kept from the cell's state, so selection or focus never change how
    // the box is drawn.
    box.state = (option.state & QStyle::State_Enabled) | (check == GridChecked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    if (comboItems_.isEmpty()) {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        return line;
    }
    auto* combo = new QComboBox(parent);
    combo->addItems(comboItems_);
    // Choosing an item ends the edit: the chosen text goes into the cell.
    connect(combo, &QComboBox::activated, this, [this, combo](int) {
        // const_cast because createEditor is const and signals are not; commitData comes before
        // closeEditor so that the chosen text is stored before the editor goes away.
        emit const_cast<GridDelegate*>(this)->commitData(combo);
        emit const_cast<GridDelegate*>(this)->closeEditor(combo);
    });
    // The list drops down at once, as a drop-down cell does.
    QTimer::singleShot(0, combo, [combo] {
        // Runs once control returns to the event loop, after the view has shown the new editor;
        // the combo as the timer's context drops the call if the editor is deleted first, and an
        // editor no longer visible does not open its list.
        if (combo->isVisible()) combo->showPopup();
    });
    return combo;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    // Without an exact, case-sensitive match the index is -1, no choice, which setModelData then
    // leaves unstored.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // A list left without a choice keeps the cell's text.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->currentIndex() < 0) return;
    model->setData(index, editorText(editor), Qt::EditRole);
}
