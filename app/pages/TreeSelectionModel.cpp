/*
 * Puts the veto into the selection model's three entry points: setCurrentIndex and both select
 * overloads. Each one first drops a change that would leave no node selected, then asks m_mayLeave
 * when a selecting change moves away from the selected node. m_bPassing marks an allowed change in
 * progress, so the base class's nested calls into the overridden select pass unchecked; only the
 * outermost call clears it again. After a dropped change, KeepCurrentOnSelection puts the current
 * index back on the first selected index without touching the selection.
 */
#include "TreeSelectionModel.h"

#include <QSet>

CTreeSelectionModel::CTreeSelectionModel(QAbstractItemModel* model, QObject* parent, std::function<bool()> mayLeave)
    : QItemSelectionModel(model, parent), m_mayLeave(std::move(mayLeave)) {}

bool CTreeSelectionModel::MayMoveTo(const QModelIndex& target) {
    // An invalid target clears rather than moves, so nothing is asked.
    if (!target.isValid()) return true;
    const QModelIndexList selected = selectedIndexes();
    if (selected.isEmpty() || selected.first() == target) return true;  // no node is left
    return m_mayLeave();
}

// Plays `command` on a copy of the selection: Clear starts empty, Toggle flips, Select adds and
// Deselect removes. Example: with {A} selected, a Toggle on A removes it, the set is empty, and
// the answer is true.
bool CTreeSelectionModel::WouldEmpty(const QItemSelection& selection,
                                     QItemSelectionModel::SelectionFlags command) const {
    const QModelIndexList selected = selectedIndexes();
    // With nothing selected there is no node to keep, so any change passes.
    if (selected.isEmpty()) return false;
    QSet<QModelIndex> after;
    if (!(command & QItemSelectionModel::Clear)) after = QSet<QModelIndex>(selected.begin(), selected.end());
    for (const QModelIndex& index : selection.indexes()) {
        if (command & QItemSelectionModel::Toggle) {
            if (!after.remove(index)) after.insert(index);
        } else if (command & QItemSelectionModel::Select) {
            after.insert(index);
        } else if (command & QItemSelectionModel::Deselect) {
            after.remove(index);
        }
    }
    return after.isEmpty();
}

void CTreeSelectionModel::KeepCurrentOnSelection() {
    const QModelIndexList selected = selectedIndexes();
    m_bPassing = true;
    // NoUpdate moves only the current index; value(0) gives an invalid index if nothing is
    // selected.
    QItemSelectionModel::setCurrentIndex(selected.value(0), QItemSelectionModel::NoUpdate);
    m_bPassing = false;
}

void CTreeSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
    // Moving only the current item (a mouse press) changes no selection yet.
    if (!m_bPassing && command != QItemSelectionModel::NoUpdate &&
        WouldEmpty(index.isValid() ? QItemSelection(index, index) : QItemSelection(), command)) {
        KeepCurrentOnSelection();
        return;
    }
    // Only commands carrying Select ask; a pure Deselect or Clear is stopped above only when it
    // would empty the selection.
    if (!m_bPassing && (command & QItemSelectionModel::Select) && !MayMoveTo(index)) return;
    // A nested call keeps m_bPassing set, so the outer change stays unchecked to its end.
    const bool outer = !m_bPassing;
    m_bPassing = true;
    QItemSelectionModel::setCurrentIndex(index, command);
    if (outer) m_bPassing = false;
}

void CTreeSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
    // Forwards to the range overload, so the checks live in one place.
    select(QItemSelection(index, index), command);
}

void CTreeSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) {
    if (!m_bPassing && (WouldEmpty(selection, command) ||
                        ((command & QItemSelectionModel::Select) && !selection.isEmpty() &&
                         !MayMoveTo(selection.indexes().value(0))))) {
        KeepCurrentOnSelection();
        return;
    }
    const bool outer = !m_bPassing;
    m_bPassing = true;
    QItemSelectionModel::select(selection, command);
    if (outer) m_bPassing = false;
}
