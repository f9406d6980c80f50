// The grid's edit events: BeforeEdit before the editor is chosen (so a combo
// list set there applies, and cancel opens nothing), ValidateEdit when the
// edit ends, AfterEdit with the text in the cell; drop-down lists; check
// boxes toggled by click and Space through the same events.
#include <QComboBox>
#include <QListView>

#include "GridFixture.h"

namespace {

using GridEditTest = GridFixture;

QPoint cellCentre(const GridControl& grid, int row, int col) {
    return grid.visualRect(grid.gridModel()->index(row, col)).center();
}

// A double click as a person makes it: a click, then the second press.
void doubleClick(GridControl& grid, int row, int col) {
    const QPoint at = cellCentre(grid, row, col);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// The list of the open drop-down editor; fails when the editor is no list.
QComboBox* openCombo(GridFixture& f) {
    auto* combo = qobject_cast<QComboBox*>(f.editor());
    EXPECT_NE(combo, nullptr);
    return combo;
}

TEST_F(GridEditTest, TypedTextPassesValidateEditThenLandsForAfterEdit) {
    fill(2, 2);
    grid->Select(1, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor(), QStringLiteral("new"));
    QTest::keyClick(editor(), Qt::Key_Return);
    settle();
    EXPECT_EQ(events, QStringList({"BeforeEdit 1 1", "ValidateEdit 1 1 cell=11 edit=new", "AfterEdit 1 1 cell=new"}));
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(GridEditTest, ValidateEditCancelKeepsTheEditorAndTheText) {
    fill(2, 2);
    grid->Select(2, 0);
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClicks(editor(), QStringLiteral("x"));
    refuseValidate = true;
    QTest::keyClick(editor(), Qt::Key_Return);
    settle();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(grid->GetTextMatrix(2, 0), "20");
    refuseValidate = false;
    QTest::keyClick(editor(), Qt::Key_Escape);  // Escape: no more events, text unchanged
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(grid->GetTextMatrix(2, 0), "20");
    EXPECT_EQ(events, QStringList({"BeforeEdit 2 0", "ValidateEdit 2 0 cell=20 edit=x"}));
}

TEST_F(GridEditTest, ComboListOffersItsTextsAndTheChoiceLandsAsText) {
    fill(1, 4);
    grid->PutComboList(QStringLiteral("#-1; |#0;TXT00001-a"));
    grid->Select(1, 3);
    QTest::keyClick(grid, Qt::Key_F2);
    QComboBox* combo = openCombo(*this);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), " ");
    EXPECT_EQ(combo->itemText(1), "TXT00001-a");
    ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->view()->isVisible(); }));  // dropped down at once
    QTest::keyClick(combo->view(), Qt::Key_End);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(grid->GetTextMatrix(1, 3), "TXT00001-a");
    EXPECT_EQ(events.last(), "AfterEdit 1 3 cell=TXT00001-a");

    // The blank item is a text of one space.
    QTest::keyClick(grid, Qt::Key_F2);
    combo = openCombo(*this);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 1);  // the cell's text is chosen
    ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->view()->isVisible(); }));
    QTest::keyClick(combo->view(), Qt::Key_Home);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(grid->GetTextMatrix(1, 3), " ");
}

TEST_F(GridEditTest, ListSetInsideBeforeEditGovernsThatEdit) {
    fill(1, 4);
    onBeforeEdit = [this](int, int col, bool&) {
        grid->PutComboList(col == 3 ? QStringLiteral("#-1; |#0;IMG00001-b") : QString());
    };
    grid->Select(1, 3);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_NE(qobject_cast<QComboBox*>(editor()), nullptr);
    QTest::keyClick(editor(), Qt::Key_Escape);
    grid->Select(1, 1);
    doubleClick(*grid, 1, 1);
    EXPECT_NE(qobject_cast<QLineEdit*>(editor()), nullptr);
}

TEST_F(GridEditTest, CancelInBeforeEditOpensNoEditor) {
    fill(2, 2);
    onBeforeEdit = [](int, int, bool& cancel) { cancel = true; };
    grid->Select(1, 0);
    QTest::keyClick(grid, Qt::Key_F2);
    doubleClick(*grid, 1, 0);
    QTest::keyClick(grid, Qt::Key_X);  // typing starts no edit either
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(grid->GetTextMatrix(1, 0), "10");
    EXPECT_EQ(events, QStringList({"BeforeEdit 1 0", "BeforeEdit 1 0", "BeforeEdit 1 0"}));
}

TEST_F(GridEditTest, HeaderCellsAndReadOnlyGridsAreNeverEdited) {
    fill(2, 2);
    grid->PutRow(0);
    EXPECT_EQ(grid->GetRow(), 0);
    EXPECT_FALSE(grid->currentIndex().isValid());  // no current cell is shown
    QTest::keyClick(grid, Qt::Key_F2);
    grid->PutEditable(false);
    grid->Select(1, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(events.isEmpty());
}

// A check box in cell (1, 1), centred.
void putCheckBox(GridFixture& f, int state) {
    f.fill(1, 2);
    f.grid->Select(1, 1);
    f.grid->PutCellPictureAlignment(4);
    f.grid->PutCellChecked(state);
    f.grid->PutTextMatrix(1, 1, QString());
}

TEST_F(GridEditTest, CheckBoxToggledByClickAndSpaceThroughTheEvents) {
    putCheckBox(*this, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(*grid, 1, 1));
    EXPECT_EQ(grid->GetCell(GridControl::CellChecked, 1, 1).toInt(), 2);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->GetCell(GridControl::CellChecked, 1, 1).toInt(), 1);
    EXPECT_EQ(events, QStringList({"BeforeEdit 1 1", "ValidateEdit 1 1 cell= edit=", "AfterEdit 1 1 cell=",
                                   "BeforeEdit 1 1", "ValidateEdit 1 1 cell= edit=", "AfterEdit 1 1 cell="}));
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(GridEditTest, RefusedToggleKeepsTheCheckBox) {
    struct Case {
        const char* name;
        bool refuseBefore;
        bool refuseValidate;
        QStringList events;
    } cases[] = {
        {"BeforeEdit cancel", true, false, {"BeforeEdit 1 1"}},
        {"ValidateEdit cancel", false, true, {"BeforeEdit 1 1", "ValidateEdit 1 1 cell= edit="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putCheckBox(*this, 2);
        events.clear();
        onBeforeEdit = [&c](int, int, bool& cancel) { cancel = c.refuseBefore; };
        refuseValidate = c.refuseValidate;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(*grid, 1, 1));
        EXPECT_EQ(grid->GetCell(GridControl::CellChecked, 1, 1).toInt(), 2);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(GridEditTest, ClickBesideTheCheckBoxOnlySelects) {
    putCheckBox(*this, 1);
    grid->PutColWidth(1, 120);
    const QRect cell = grid->visualRect(grid->gridModel()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
    EXPECT_EQ(grid->GetCell(GridControl::CellChecked, 1, 1).toInt(), 1);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(GridEditTest, RowPutEndsTheOpenEditThenMoves) {
    fill(3, 2);
    // A handler that moves the cursor back, as a page rebuilding its grid does.
    QObject::connect(grid, &GridControl::AfterEdit, [this](int row, int col) {
        grid->PutCol(col);
        grid->PutRow(row);
    });
    grid->Select(1, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClicks(editor(), QStringLiteral("5"));
    grid->PutRow(2);
    EXPECT_EQ(grid->GetTextMatrix(1, 1), "5");  // an edit starts with its text selected
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(editor(), nullptr);
}

}  // namespace

namespace {

// The edit of a row that goes ends first (as leaving the cell does); editing goes on.
TEST_F(GridEditTest, RowsGoingAwayEndTheirEditFirst) {
    fill(3, 2);
    grid->Select(3, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    grid->PutRows(2);  // the edited row goes
    EXPECT_EQ(grid->GetEditText(), "");
    grid->PutRow(1);
    grid->PutCol(0);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), QStringLiteral("z"));
    QTest::keyClick(editor(), Qt::Key_Return);
    settle();
    EXPECT_EQ(events, QStringList({"BeforeEdit 3 1", "ValidateEdit 3 1 cell=31 edit=31", "AfterEdit 3 1 cell=31",
                                   "BeforeEdit 1 0", "ValidateEdit 1 0 cell=10 edit=z", "AfterEdit 1 0 cell=z"}));
}

}  // namespace
