// The grid's key events: real key presses on the grid and in its editor
// reach KeyDown and KeyDownEdit as Windows key codes with the shift state,
// before the grid acts on them; a key set to 0 does nothing more.
#include "GridFixture.h"

namespace {

using GridKeysTest = GridFixture;

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int code;
    int shift;
};

constexpr int kF2 = 113;
constexpr int kEscape = 27;
constexpr int kShiftKey = 16;
constexpr int kAltKey = 18;

const KeyCase kKeyCases[] = {
    {"Tab", Qt::Key_Tab, Qt::NoModifier, 9, 0},
    {"Shift+Tab arrives as Backtab", Qt::Key_Backtab, Qt::ShiftModifier, 9, 1},
    {"Return", Qt::Key_Return, Qt::NoModifier, 13, 0},
    {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, 13, 1},
    {"keypad Enter: the keypad flag is no modifier", Qt::Key_Enter, Qt::KeypadModifier, 13, 0},
    {"keypad +", Qt::Key_Plus, Qt::KeypadModifier, 107, 0},
    {"Ctrl+keypad +", Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, 107, 2},
    {"Ctrl+keypad -", Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier, 109, 2},
    {"Ctrl+Shift+main +", Qt::Key_Plus, Qt::ShiftModifier | Qt::ControlModifier, 187, 3},
    {"main + alone", Qt::Key_Plus, Qt::NoModifier, 187, 0},
    {"Alt+main + is no Ctrl or Shift", Qt::Key_Plus, Qt::AltModifier, 187, 4},
    {"Down", Qt::Key_Down, Qt::NoModifier, 40, 0},
    {"letter", Qt::Key_A, Qt::NoModifier, 65, 0},
};

TEST_F(GridKeysTest, KeysArriveAsWindowsCodesWithShiftState) {
    fill(2, 3);
    QList<QPair<int, int>> seen;
    // QTest presses the modifier keys first: they arrive as keys too (16 to 18); left out here.
    QObject::connect(grid, &GridControl::KeyDown, [&seen](int& code, int shift) {
        if (code >= kShiftKey && code <= kAltKey) return;
        seen << qMakePair(code, shift);
        if (code != kF2) code = 0;  // consumed: the grid neither moves nor edits
    });
    QObject::connect(grid, &GridControl::KeyDownEdit, [&seen](int, int, int& code, int shift) {
        if (code >= kShiftKey && code <= kAltKey) return;
        seen << qMakePair(code, shift);
        if (code != kEscape) code = 0;
    });
    for (const KeyCase& k : kKeyCases) {
        SCOPED_TRACE(k.name);
        seen.clear();
        grid->Select(1, 1);
        grid->setFocus();
        QTest::keyClick(grid, k.key, k.modifiers);
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0], qMakePair(k.code, k.shift));
        EXPECT_EQ(grid->GetRow(), 1);
        EXPECT_EQ(grid->GetCol(), 1);
        EXPECT_TRUE(grid->hasFocus());
        EXPECT_EQ(editor(), nullptr);

        // The same key in the open editor.
        seen.clear();
        QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_NE(editor(), nullptr);
        QTest::keyClick(editor(), k.key, k.modifiers);
        ASSERT_EQ(seen.size(), 2);  // F2 itself, then the key
        EXPECT_EQ(seen[1], qMakePair(k.code, k.shift));
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(grid->GetEditText(), "11");
        QTest::keyClick(editor(), Qt::Key_Escape);
        ASSERT_EQ(editor(), nullptr);
    }
    EXPECT_EQ(events.filter("AfterEdit"), QStringList());
}

TEST_F(GridKeysTest, KeysLeftAloneDoTheirWork) {
    fill(2, 3);
    QList<QPair<int, int>> seen;
    QObject::connect(grid, &GridControl::KeyDown, [&seen](int& code, int shift) { seen << qMakePair(code, shift); });
    grid->Select(1, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->GetRow(), 2);
    QTest::keyClick(grid, Qt::Key_Tab);  // reaches KeyDown, then leaves the grid
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(seen, (QList<QPair<int, int>>{{40, 0}, {9, 0}}));
}

TEST_F(GridKeysTest, TabInTheEditorEndsTheEditAndLeavesTheGrid) {
    fill(2, 3);
    QList<int> seen;
    QObject::connect(grid, &GridControl::KeyDownEdit, [&seen](int row, int col, int& code, int) {
        seen << row << col << code;
    });
    grid->Select(2, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClicks(editor(), QStringLiteral("9"));
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(seen, (QList<int>{2, 2, 57, 2, 2, 9}));  // "9" is key code 57
    EXPECT_EQ(grid->GetTextMatrix(2, 2), "9");
    EXPECT_EQ(events.last(), "AfterEdit 2 2 cell=9");
    EXPECT_TRUE(after->hasFocus());
}

}  // namespace
