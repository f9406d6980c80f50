// The main frame's looks: each look identifier (205 to 219) picks a row of
// Fusion palette colours of ours; any other value takes the Office 2007 row
// of the style in force (blue until another Office 2007 style was chosen).
#pragma once

#include <QColor>
#include <QString>

#include "com/types.h"

struct LookRow {
    UINT id;           // the look identifier the row belongs to
    const char* name;  // what the row imitates
    QColor window;     // frame, bars and dialogs
    QColor button;
    QColor base;       // edit fields and lists
    QColor highlight;  // selection
    QColor text;
};

// The row of a look identifier (for an unknown value, the current Office 2007 row).
const LookRow& LookFor(UINT id);

// Applies a row to the whole application: the Fusion style (CLookStyle) with
// the row's palette; disabled texts are dimmed and disabled fields lie on the
// window's colour, and the scroll bars' thumb stands out from its track, in
// every look.
void ApplyLook(const LookRow& row);
