// Edits of the rectangle list of the image settings page that keep the
// selection on its element: the z-order commands, deleting, deleting every
// compared or excluded area, the greying of the context menu, and which keys
// the page consumes.
//
// The list is in drawing order (index 0 at the back); the selection is an
// index into it or -1, and every function keeps it so.
#pragma once

#include <optional>

#include "engine/image/ImageHani.h"

namespace imageset {

using VelmoraIMAGE::HaniList;

// The selected element moved to the end (front) / swapped with the next one /
// moved to index 0 (back) / swapped with the previous one; each returns the
// selection, which follows the element. Without a selection: nothing.
int MoveFrontmost(HaniList& list, int select);
int MoveFront(HaniList& list, int select);
int MoveBackmost(HaniList& list, int select);
int MoveBack(HaniList& list, int select);

// Removes the selected element; the selection becomes -1.
int DeleteSelected(HaniList& list, int select);
// Removes every compared (compared true) or excluded element. The selection
// becomes -1 when its element went, else moves back by the removed elements
// before it.
int DeleteAllOfKind(HaniList& list, int select, bool compared);

// Which commands of the context menu are enabled for a selection.
struct HaniMenuState {
    bool Delete = false;
    bool Frontmost = false;  // also "bring forward"
    bool Backmost = false;   // also "send backward"
};
HaniMenuState MenuState(int count, int select);

// The keys the page consumes wherever the focus is: Esc, the four arrows
// (a move of one display pixel) and Delete.
struct EditorKey {
    enum Action { Escape, Move, Delete } action;
    int dx = 0;
    int dy = 0;
};
std::optional<EditorKey> EditorKeyFor(int qtKey);

}  // namespace imageset
