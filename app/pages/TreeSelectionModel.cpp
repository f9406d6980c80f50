#include "TreeSelectionModel.h"

CTreeSelectionModel::CTreeSelectionModel(QAbstractItemModel* model, QObject* parent, std::function<bool()> mayLeave)
    : QItemSelectionModel(model, parent), m_mayLeave(std::move(mayLeave)) {}

bool CTreeSelectionModel::MayMoveTo(const QModelIndex& target) {
    if (!target.isValid()) return true;
    const QModelIndexList selected = selectedIndexes();
    if (!selected.isEmpty() && selected.first() == target) return true;
    return m_mayLeave();
}

void CTreeSelectionModel::KeepCurrentOnSelection() {
    const QModelIndexList selected = selectedIndexes();
    m_bPassing = true;
    QItemSelectionModel::setCurrentIndex(selected.value(0), QItemSelectionModel::NoUpdate);
    m_bPassing = false;
}

void CTreeSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
    // Moving only the current item (a mouse press) changes no selection yet.
    if (!m_bPassing && (command & QItemSelectionModel::Select) && !MayMoveTo(index)) return;
    const bool outer = !m_bPassing;
    m_bPassing = true;
    QItemSelectionModel::setCurrentIndex(index, command);
    if (outer) m_bPassing = false;
}

void CTreeSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
    select(QItemSelection(index, index), command);
}

void CTreeSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) {
    if (!m_bPassing && (command & QItemSelectionModel::Select) && !selection.isEmpty() &&
        !MayMoveTo(selection.indexes().value(0))) {
        KeepCurrentOnSelection();
        return;
    }
    const bool outer = !m_bPassing;
    m_bPassing = true;
    QItemSelectionModel::select(selection, command);
    if (outer) m_bPassing = false;
}
