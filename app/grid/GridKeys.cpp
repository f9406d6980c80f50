/*
 * Turns a Qt key event into the grid's key code and shift state. Digits and letters keep their Qt
 * key value, keypad digits and function keys are offset from a base, and every other key is looked
 * up in the table. A key found nowhere gives code 0.
 */
#include "grid/GridKeys.h"

#include <QKeyEvent>

namespace {

struct KeyCode {
    int qtKey;
    bool keypad;  // the key on the numeric keypad
    int code;
};

// Keys whose code is not their character's: a table, one key a line.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, false, 8},   {Qt::Key_Tab, false, 9},        {Qt::Key_Backtab, false, 9},
    {Qt::Key_Return, false, 13},     {Qt::Key_Enter, true, 13},      {Qt::Key_Enter, false, 13},
    {Qt::Key_Shift, false, 16},      {Qt::Key_Control, false, 17},   {Qt::Key_Alt, false, 18},
    {Qt::Key_Pause, false, 19},      {Qt::Key_CapsLock, false, 20},  {Qt::Key_Escape, false, 27},
    {Qt::Key_Space, false, 32},      {Qt::Key_PageUp, false, 33},    {Qt::Key_PageDown, false, 34},
    {Qt::Key_End, false, 35},        {Qt::Key_Home, false, 36},      {Qt::Key_Left, false, 37},
    {Qt::Key_Up, false, 38},         {Qt::Key_Right, false, 39},     {Qt::Key_Down, false, 40},
    {Qt::Key_Insert, false, 45},     {Qt::Key_Delete, false, 46},
    {Qt::Key_Asterisk, true, 106},   {Qt::Key_Plus, true, 107},      {Qt::Key_Minus, true, 109},
    {Qt::Key_Period, true, 110},     {Qt::Key_Slash, true, 111},
    {Qt::Key_Plus, false, 187},      {Qt::Key_Comma, false, 188},    {Qt::Key_Minus, false, 189},
    {Qt::Key_Period, false, 190},    {Qt::Key_Slash, false, 191},
};

int keyCode(int key, bool keypad) {
    // Keypad 5 gives 96 + 5 = 101; this test comes first because the same digit keys without the
    // flag return their own value.
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);  // VK_NUMPAD0 ..
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;                             // '0' .. '9'
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;                             // 'A' .. 'Z'
    // F3 gives 112 + 2 = 114.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);      // VK_F1 ..
    // Key and keypad flag must both match, which is why Enter is listed both with and without the
    // flag.
    for (const KeyCode& k : kKeyCodes)
        if (k.qtKey == key && k.keypad == keypad) return k.code;
    return 0;
}

}  // namespace

GridKey gridKeyFromEvent(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    GridKey key;
    key.code = keyCode(event.key(), mods.testFlag(Qt::KeypadModifier));
    // Shift and Ctrl held together give 1 + 2 = 3.
    if (mods.testFlag(Qt::ShiftModifier)) key.shift |= 1;
    if (mods.testFlag(Qt::ControlModifier)) key.shift |= 2;
    if (mods.testFlag(Qt::AltModifier)) key.shift |= 4;
    return key;
}
