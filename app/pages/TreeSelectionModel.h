// The tree's selection with a veto: before the selected node changes (by
// mouse, keys or code) the view is asked once whether the current page may be
// left; a refused change is dropped. As in a Windows tree, a selected node
// stays selected until another one is: a change that would leave no node
// selected (Ctrl+click or Ctrl+Space on it, a drag into the empty area) is
// dropped without asking.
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
    // Whether the selection may move to `target` (asks when it leaves another node).
    bool MayMoveTo(const QModelIndex& target);
    // Whether `command` on `selection` would leave no node selected where one is.
    bool WouldEmpty(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) const;
    // After a veto the current item goes back to the selected one.
    void KeepCurrentOnSelection();

    std::function<bool()> m_mayLeave;
    bool m_bPassing = false;  // inside an allowed change: the base's own select calls pass
};
