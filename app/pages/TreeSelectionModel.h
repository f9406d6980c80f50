// The tree's selection with a veto: before the selected node changes (by
// mouse, keys or code) the view is asked once whether the current page may be
// left; a refused change is dropped. Clearing the selection asks nothing.
#pragma once

#include <QItemSelectionModel>
#include <functional>

class CTreeSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    // `mayLeave` answers whether the selection may move (false: veto).
    CTreeSelectionModel(QAbstractItemModel* model, QObject* parent, std::function<bool()> mayLeave);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

private:
    // Whether the selection may move to `target` (asks unless it is selected already).
    bool MayMoveTo(const QModelIndex& target);
    // After a veto the current item goes back to the selected one.
    void KeepCurrentOnSelection();

    std::function<bool()> m_mayLeave;
    bool m_bPassing = false;  // inside an allowed change: the base's own select calls pass
};
