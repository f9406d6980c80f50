/*
 * Reorders or trims a HaniList in place and returns the index where the selected element now is,
 * or -1. A caller replaces its selection with each return value. Every function first
 * bounds-checks the selection with Valid and leaves the list alone when the check fails. MenuState
 * derives the context menu's enabled commands from the same index. EditorKeyFor maps Qt key codes
 * onto page actions.
 */
#include "imageset/HaniListEdit.h"

#include <Qt>
#include <algorithm>
#include <utility>

namespace imageset {

namespace {

bool Valid(const HaniList& list, int select)
{
    // -1 and any index past the end both count as no selection.
    return select >= 0 && size_t(select) < list.size();
}

}  // namespace

int MoveFrontmost(HaniList& list, int select)
{
    if (!Valid(list, select))
        return select;
    // The elements after the selected one shift back one place: [A,B,C,D] with select 1 becomes
    // [A,C,D,B], and the function returns 3.
    std::rotate(list.begin() + select, list.begin() + select + 1, list.end());
    return int(list.size()) - 1;
}

int MoveFront(HaniList& list, int select)
{
    // The last element is already frontmost, so nothing changes.
    if (!Valid(list, select) || size_t(select) + 1 == list.size())
        return select;
    std::swap(list[size_t(select)], list[size_t(select) + 1]);
    return select + 1;
}

int MoveBackmost(HaniList& list, int select)
{
    if (!Valid(list, select))
        return select;
    // [A,B,C,D] with select 2 becomes [C,A,B,D], and the function returns 0.
    std::rotate(list.begin(), list.begin() + select, list.begin() + select + 1);
    return 0;
}

int MoveBack(HaniList& list, int select)
{
    if (!Valid(list, select) || select == 0)
        return select;
    std::swap(list[size_t(select)], list[size_t(select) - 1]);
    return select - 1;
}

int DeleteSelected(HaniList& list, int select)
{
    if (Valid(list, select))
        list.erase(list.begin() + select);
    // Returns -1 even when there was no valid selection to delete.
    return -1;
}

int DeleteAllOfKind(HaniList& list, int select, bool compared)
{
    // Counts the removed elements below the selection, by which its index shifts down.
    int removedBefore = 0;
    bool selectedRemoved = false;
    HaniList kept;
    for (size_t i = 0; i < list.size(); ++i) {
        if (VelmoraIMAGE::IsTaisyo(list[i]) == compared) {
            if (int(i) < select)
                ++removedBefore;
            else if (int(i) == select)
                selectedRemoved = true;
        } else {
            kept.push_back(list[i]);
        }
    }
    list = std::move(kept);
    // Example: for [X compared, Y excluded, Z compared] with select 2 and compared false, Y goes,
    // removedBefore is 1, and the function returns 1. A selection of -1 fails Valid and stays -1.
    if (selectedRemoved || !Valid(list, select - removedBefore))
        return -1;
    return select - removedBefore;
}

HaniMenuState MenuState(int count, int select)
{
    HaniMenuState s;
    if (select < 0 || select >= count)
        return s;
    s.Delete = true;
    // With one element both flags are false while Delete stays true.
    s.Frontmost = select != count - 1;
    s.Backmost = select != 0;
    return s;
}

std::optional<EditorKey> EditorKeyFor(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return EditorKey{EditorKey::Escape};
    // One unit per key press. Left and Up are negative, matching page coordinates where y grows
    // downward.
    case Qt::Key_Left: return EditorKey{EditorKey::Move, -1, 0};
    case Qt::Key_Up: return EditorKey{EditorKey::Move, 0, -1};
    case Qt::Key_Right: return EditorKey{EditorKey::Move, 1, 0};
    case Qt::Key_Down: return EditorKey{EditorKey::Move, 0, 1};
    case Qt::Key_Delete: return EditorKey{EditorKey::Delete};
    default: return std::nullopt;
    }
}

}  // namespace imageset
