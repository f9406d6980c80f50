// Keys as the grid's key events report them: Windows virtual-key codes and a
// shift state of Shift 1, Ctrl 2 and Alt 4 added up. The keypad flag is no
// modifier: the keypad keys have codes of their own.
#pragma once

class QKeyEvent;

struct GridKey {
    int code = 0;   // 0: a key without a code; not reported
    int shift = 0;
};

GridKey gridKeyFromEvent(const QKeyEvent& event);
