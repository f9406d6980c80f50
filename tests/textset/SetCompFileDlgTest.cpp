// The fixed-width page: fitting the widths to the sample line, its checks,
// the cut, and the widths grid driven by real key events.
#include <QPushButton>

#include "LayoutPageFixture.h"
#include "grid/GridModel.h"
#include "textset/SetCompFileDlg.h"

namespace {

using Widths = std::vector<int32_t>;

// Fixed-width page fixture. Show caches the widths grid that the helpers below read and drive.
class FixedPage : public LayoutPageFixture<CSetCompFileDlg> {
public:
    // Ten characters on line 1; the widths given; page shown and active.
    void Show(const Widths& widths, const QStringList& lines = {QStringLiteral("abcdefghij")})
    {
        page->m_arrSampleLines = lines;
        page->m_csSampleRow = QStringLiteral("1");
        page->m_arrLongs = widths;
        ASSERT_TRUE(Activate());
        // Cached after activation, once the page has filled the grid.
        widths_ = grid(1051);
    }
    // The widths grid's column c from row 1 on.
    QStringList column(int c) const
    {
        QStringList texts;
        // Row 0 is the header and is skipped.
        for (int r = 1; r < widths_->GetRows(); ++r)
            texts << widths_->GetTextMatrix(r, c);
        return texts;
    }
    // The grid takes focus first, and pending events are run, before the current cell is set; keys
    // then reach that cell.
    void focusCell(int row, int col)
    {
        widths_->setFocus();
        QApplication::processEvents();
        widths_->PutRow(row);
        widths_->PutCol(col);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Keys go to whatever widget holds focus, such as an open cell editor, and fall back to
        // the grid.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : widths_;
        QTest::keyClick(target, k, mods);
        QApplication::processEvents();
    }
    QWidget* editor() const
    {
        // The editor is the index widget at the current cell; nullptr means no editor is open.
        return widths_->indexWidget(widths_->gridModel()->index(widths_->GetRow(), widths_->GetCol()));
    }
    std::pair<int, int> cell() const { return {widths_->GetRow(), widths_->GetCol()}; }

    GridControl* widths_ = nullptr;
};

// Turns UTF-8 literals, Japanese ones included, into a QStringList.
QStringList texts(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

}  // namespace

TEST_F(FixedPage, FitTable)
{
    // The sample line has 10 characters. {3,4} sums to 7, so 3 is appended. {3,4,5} passes 10 only
    // at the last width, which is cut to 3 without a question. {6,6,2} passes 10 at row 2, so the
    // question names row 3; OK gives {6,4}. {4,6,2} reaches 10 exactly at row 2 and drops row 3.
    // Zero or negative widths fail with MB_OK. Sums past 2147483647 are fitted as well, giving
    // {3,7} and {10}.
    struct Case {
        const char* name;
        Widths widths;
        int answer;               // to the overflow question
        BOOL passes;
        Widths fitted;
        const char16_t* message;  // empty: no box
        unsigned flags;
    } const cases[] = {
        {"shortfall appended", {3, 4}, IDOK, TRUE, {3, 4, 3}, u"", 0},
        {"last width cut", {3, 4, 5}, IDOK, TRUE, {3, 4, 3}, u"", 0},
        {"exact", {10}, IDOK, TRUE, {10}, u"", 0},
        {"overflow, OK", {6, 6, 2}, IDOK, TRUE, {6, 4},
         u"指定文字数の合計はサンプル行文字数を超えています。\n3行以下の情報を削除します", MB_OKCANCEL},
        {"overflow, Cancel", {6, 6, 2}, IDCANCEL, FALSE, {6, 6, 2},
         u"指定文字数の合計はサンプル行文字数を超えています。\n3行以下の情報を削除します", MB_OKCANCEL},
        {"sum reaches the length early", {4, 6, 2}, IDOK, TRUE, {4, 6},
         u"指定文字数の合計はサンプル行文字数を超えています。\n3行以下の情報を削除します", MB_OKCANCEL},
        {"0 in third place", {3, 4, 0}, IDOK, FALSE, {3, 4, 0}, u"区切情報は0以上の数値を入力してください(3行目)", MB_OK},
        {"negative width", {3, -2, 4}, IDOK, FALSE, {3, -2, 4}, u"区切情報は0以上の数値を入力してください(2行目)", MB_OK},
        {"sum past 32 bits at the last", {3, 2147483647}, IDOK, TRUE, {3, 7}, u"", 0},
        {"sum past 32 bits early", {2147483647, 2147483647, 1}, IDOK, TRUE, {10},
         u"指定文字数の合計はサンプル行文字数を超えています。\n2行以下の情報を削除します", MB_OKCANCEL},
    };
    // Shown once; each case then resets the widths and the recorded boxes and calls the check
    // directly.
    Show({1});
    for (const Case& c : cases) {
        boxes.seen.clear();
        // One answer per case, used only when the overflow question is asked.
        boxes.answers = {c.answer};
        page->m_arrLongs = c.widths;
        EXPECT_EQ(page->CheckInputData(), c.passes) << c.name;
        EXPECT_EQ(page->m_arrLongs, c.fitted) << c.name;
        const QString message = QString::fromUtf16(c.message);
        if (message.isEmpty()) {
            EXPECT_TRUE(boxes.seen.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(boxes.seen.size(), 1u) << c.name;
        EXPECT_EQ(boxes.seen[0].text, message) << c.name;
        EXPECT_EQ(boxes.seen[0].flags, c.flags) << c.name;  // no icon
    }
}

TEST_F(FixedPage, ShowFitsCutsAndShowsStarts)
{
    // Three lines, with sample row 1 and widths 3 and 4.
    Show({3, 4}, {QStringLiteral("abcdefghij"), QStringLiteral("abcdefghijkl"), QStringLiteral("ab")});
    // Title row 2, typed in before the show button.
    edit(1048)->setText(QStringLiteral("2"));
    control<QPushButton>(1029)->click();
    EXPECT_EQ(column(0), texts({"1", "2", "3"}));
    // Starts are 1-based running sums: 1, then 1+3=4, then 4+4=8.
    EXPECT_EQ(column(1), texts({"1", "4", "8"}));
    EXPECT_EQ(column(2), texts({"3", "4", "3"}));
    EXPECT_EQ(column(3), texts({"abc", "defg", "hij"}));
    // The current cell ends on the width column of the last row.
    EXPECT_EQ(cell(), std::make_pair(3, 2));
    GridControl& sample = *grid(1052);
    EXPECT_EQ(sample.GetRows(), 5);
    EXPECT_EQ(rowTexts(sample, 0), texts({"1列目", "2列目", "3列目"}));
    // The title line "abcdefghijkl" gives "hijkl", because the last column takes the rest of the
    // line.
    EXPECT_EQ(rowTexts(sample, 1), texts({"abc", "defg", "hijkl"}));
    EXPECT_EQ(rowTexts(sample, 3), texts({"abc", "defg", "hijkl"}));
    // A line shorter than the widths leaves the later cells empty.
    EXPECT_EQ(rowTexts(sample, 4), texts({"ab", "", ""}));
    // Grey start and sample columns; the numbers right-aligned.
    EXPECT_EQ(widths_->gridModel()->data(widths_->gridModel()->index(1, 1), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(220, 220, 220));
    EXPECT_EQ(widths_->gridModel()->data(widths_->gridModel()->index(1, 3), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(220, 220, 220));
    EXPECT_EQ(widths_->GetFormatString(), QStringLiteral("NO |^  開始位置 |^　　　文字数  　|^　 　サンプル項目 　　"));

    // With valid fields, OnWizardNext returns 0 and records the layout and the typed title row.
    EXPECT_EQ(page->OnWizardNext(), 0);
    EXPECT_TRUE(page->m_bLayoutPresent);
    EXPECT_EQ(page->m_csTitleRow, QStringLiteral("2"));
}

TEST_F(FixedPage, CutTable)
{
    struct Case {
        const char* line;
        Widths widths;
        QStringList cells;
    } const cases[] = {
        {"abcdefghij", {3, 4, 3}, texts({"abc", "defg", "hij"})},
        {"abcdefghijkl", {3, 4, 3}, texts({"abc", "defg", "hijkl"})},
        {"ab", {3, 4, 3}, texts({"ab", "", ""})},
        {"abcdef", {3, -2, 1}, texts({"abc", "", "def"})},  // an unchecked negative width takes nothing
        {"abc", {2147483647, 1}, texts({"abc", ""})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSetCompFileDlg::CutLine(QString::fromUtf8(c.line), c.widths), c.cells) << c.line;
}

TEST_F(FixedPage, ManyWidthsAreCutWhereTheGridShowsThem)
{
    // A held layout of 20,000 widths of 1: a column for each, the last one
    // taking the rest of a longer line, in the grids and the rows alike.
    const QString longLine = QString(19999, u'a') + QStringLiteral("rest");
    // Set before Show, so the activation uses the held layout and cuts the lines at once.
    page->m_bLayoutPresent = true;
    page->m_csTitleRow = QStringLiteral("2");
    Show(Widths(20000, 1), {longLine, QStringLiteral("klm"), QString()});
    GridControl* sample = grid(1052);
    ASSERT_EQ(sample->GetCols(), 20000);
    EXPECT_EQ(sample->GetRows(), 5);
    // Header texts count columns from 1, so column index 19998 is "19999列目".
    EXPECT_EQ(sample->GetTextMatrix(0, 19998), QStringLiteral("19999列目"));
    EXPECT_EQ(sample->GetTextMatrix(2, 19998), QStringLiteral("a"));
    EXPECT_EQ(sample->GetTextMatrix(2, 19999), QStringLiteral("rest"));
    EXPECT_EQ(sample->GetTextMatrix(1, 2), QStringLiteral("m"));  // the title line
    EXPECT_EQ(sample->GetTextMatrix(3, 2), QStringLiteral("m"));
    EXPECT_EQ(sample->GetTextMatrix(3, 3), QString());
    EXPECT_EQ(sample->GetTextMatrix(4, 0), QString());
    // One cut row per file line; the empty third line counts too.
    ASSERT_EQ(page->m_arrRows.GetSize(), 3);
    EXPECT_EQ(page->m_arrRows.GetAt(0)->GetSize(), 20000);
    EXPECT_EQ(page->m_arrRows.GetAt(0)->GetAt(19999), QStringLiteral("rest"));
    EXPECT_EQ(widths_->GetRows(), 20001);
    // The widths grid shows only each width's own characters, "r", while the cut gives the last
    // column "rest".
    EXPECT_EQ(widths_->GetTextMatrix(20000, 1), QStringLiteral("20000"));
    EXPECT_EQ(widths_->GetTextMatrix(20000, 3), QStringLiteral("r"));
}

TEST_F(FixedPage, FieldTable)
{
    struct Case {
        const char* sample;
        const char* title;
        const char16_t* message;  // empty: accepted
        int focus;
    } const cases[] = {
        {"", "", u"サンプル行を入力してください", 1047},
        {"0", "", u"サンプル行は正整数を入力してください", 1047},
        {"x", "", u"サンプル行は正整数を入力してください", 1047},
        {"-1", "", u"サンプル行は正整数を入力してください", 1047},
        {"4", "", u"サンプル行は選択ファイル行数（3）より小さい正数値を入力してください", 1047},
        {"3", "", u"", 0},
        {"1", "0", u"", 0},
        {"1", "x", u"見出し行は正整数を入力してください", 1048},
        {"1", "4", u"見出し行は選択ファイル行数（3）より小さい正数値を入力してください", 1048},
    };
    // Three lines, so sample and title rows must be below 4.
    Show({2}, {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef")});
    for (const Case& c : cases) {
        boxes.seen.clear();
        // Reset each case because a passing check may fit the widths.
        page->m_arrLongs = {2};
        // Focus is put elsewhere first, so that a move to the faulty field can be seen.
        control<QWidget>(1029)->setFocus();
        edit(1047)->setText(QString::fromUtf8(c.sample));
        edit(1048)->setText(QString::fromUtf8(c.title));
        const BOOL passed = page->CheckInputData();
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(passed, message.isEmpty()) << c.sample << "/" << c.title;
        if (message.isEmpty())
            continue;
        ASSERT_EQ(boxes.seen.size(), 1u) << c.sample << "/" << c.title;
        EXPECT_EQ(boxes.seen[0].text, message) << c.sample << "/" << c.title;
        EXPECT_EQ(boxes.seen[0].flags, MB_OK);
        EXPECT_EQ(host.focusWidget(), edit(c.focus)) << c.sample << "/" << c.title;
    }
}

TEST_F(FixedPage, FirstActivationWithoutLayout)
{
    Show({});
    // With no widths, one width covering the whole 10-character line is made.
    EXPECT_EQ(page->m_arrLongs, Widths{10});
    EXPECT_EQ(column(3), texts({"abcdefghij"}));
    EXPECT_EQ(grid(1052)->GetCols(), 0);
    EXPECT_EQ(grid(1052)->GetRows(), 0);
    // The first page offers Next only.
    EXPECT_EQ(sheet.buttons, std::vector<DWORD>{PSWIZB_NEXT});
    // Columns 1 and 3 never edit.
    for (int col : {1, 3}) {
        focusCell(1, col);
        key(Qt::Key_F2);
        EXPECT_EQ(editor(), nullptr) << col;
    }
    focusCell(1, 2);
    key(Qt::Key_F2);
    // Only column 2, the width column, opens an editor on F2.
    EXPECT_NE(editor(), nullptr);
}

TEST_F(FixedPage, ButtonsInsertAndDelete)
{
    Show({3, 7});
    focusCell(2, 2);
    control<QPushButton>(1030)->click();
    // Insert adds a 0 width before the current row and keeps the cursor there.
    EXPECT_EQ(page->m_arrLongs, (Widths{3, 0, 7}));
    EXPECT_EQ(cell(), std::make_pair(2, 2));
    widths_->PutRow(3);
    control<QPushButton>(1032)->click();
    EXPECT_EQ(page->m_arrLongs, (Widths{3, 0}));
    // Deleting the last row moves the cursor up to row 2.
    EXPECT_EQ(cell().first, 2);
    // Header row current: no width row, nothing happens.
    widths_->PutRow(0);
    control<QPushButton>(1030)->click();
    control<QPushButton>(1032)->click();
    EXPECT_EQ(page->m_arrLongs, (Widths{3, 0}));
    // Deleting the only width brings back one of the whole line.
    page->m_arrLongs = {4};
    // Reloads the widths grid from m_arrLongs.
    page->SetHeadDataToCtrl();
    widths_->PutRow(1);
    control<QPushButton>(1032)->click();
    EXPECT_EQ(page->m_arrLongs, Widths{10});
    EXPECT_EQ(cell(), std::make_pair(1, 2));
    // Only three handler lines were logged, so the two header-row clicks wrote nothing.
    EXPECT_EQ(testsupport::logMessages(QStringLiteral("CSetCompFileDlg::OnBn")),
              QStringList({QStringLiteral("F CSetCompFileDlg::OnBnClickedBtnNew"),
                           QStringLiteral("F CSetCompFileDlg::OnBnClickedBtnDel"),
                           QStringLiteral("F CSetCompFileDlg::OnBnClickedBtnDel")}));
}

TEST_F(FixedPage, KeyTable)
{
    // For example, Enter on row 2 of {3,4} appends 3 (10-7) and moves to row 3. Ctrl+Shift++ on
    // row 1 inserts before it. Ctrl+keypad - on row 2 leaves {3} and moves up. Adding Alt, or
    // Shift with keypad -, stops the shortcut.
    struct Case {
        const char* name;
        Widths widths;
        std::pair<int, int> from;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        Widths after;
        std::pair<int, int> to;
        int focus;  // control with the focus afterwards
    } const cases[] = {
        {"Enter on the last row appends the rest", {3, 4}, {2, 2}, Qt::Key_Return, {}, {3, 4, 3}, {3, 2}, 1051},
        {"keypad Enter likewise", {3, 4}, {2, 2}, Qt::Key_Enter, Qt::KeypadModifier, {3, 4, 3}, {3, 2}, 1051},
        {"Enter when covered", {3, 7}, {2, 2}, Qt::Key_Return, {}, {3, 7}, {2, 2}, 1051},
        {"Enter on an earlier row moves down", {3, 7}, {1, 2}, Qt::Key_Return, {}, {3, 7}, {2, 2}, 1051},
        {"Enter in the start column", {3, 7}, {1, 1}, Qt::Key_Return, {}, {3, 7}, {1, 2}, 1051},
        {"Alt+Enter does nothing special", {3, 4}, {2, 2}, Qt::Key_Return, Qt::AltModifier, {3, 4}, {2, 2}, 1051},
        {"Tab on the last row goes to 挿入", {3, 7}, {2, 2}, Qt::Key_Tab, {}, {3, 7}, {2, 2}, 1030},
        {"Tab moves down", {3, 7}, {1, 3}, Qt::Key_Tab, {}, {3, 7}, {2, 2}, 1051},
        {"Shift+Tab on row 1 goes to サンプル行", {3, 7}, {1, 2}, Qt::Key_Backtab, Qt::ShiftModifier, {3, 7}, {1, 2}, 1047},
        {"Shift+Tab moves up", {3, 7}, {2, 2}, Qt::Key_Backtab, Qt::ShiftModifier, {3, 7}, {1, 2}, 1051},
        {"Shift+Enter on row 1", {3, 7}, {1, 2}, Qt::Key_Return, Qt::ShiftModifier, {3, 7}, {1, 2}, 1051},
        {"Shift+Enter moves up", {3, 7}, {2, 2}, Qt::Key_Return, Qt::ShiftModifier, {3, 7}, {1, 2}, 1051},
        {"Ctrl+keypad + inserts", {3, 7}, {2, 3}, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, {3, 0, 7}, {2, 2}, 1051},
        {"Ctrl+Shift++ inserts", {3, 7}, {1, 2}, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, {0, 3, 7}, {1, 2}, 1051},
        {"Ctrl+keypad - deletes", {3, 7}, {2, 2}, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, {3}, {1, 2}, 1051},
        {"Ctrl+Alt+keypad + does nothing", {3, 7}, {1, 2}, Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier, {3, 7}, {1, 2}, 1051},
        {"Ctrl+Shift+keypad - does nothing", {3, 7}, {2, 2}, Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier, {3, 7}, {2, 2}, 1051},
    };
    Show({1});
    for (const Case& c : cases) {
        // Each case reloads the widths into the grid, because keys may have changed them.
        page->m_arrLongs = c.widths;
        page->SetHeadDataToCtrl();
        focusCell(c.from.first, c.from.second);
        key(c.key, c.mods);
        EXPECT_EQ(page->m_arrLongs, c.after) << c.name;
        EXPECT_EQ(cell(), c.to) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(c.focus)) << c.name;
    }
}

TEST_F(FixedPage, TypedWidthWithEnterOnTheLastRow)
{
    Show({3, 7});
    focusCell(2, 2);
    key(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    // Ctrl+A selects the existing text so that the typed digit replaces it.
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor(), QStringLiteral("5"));
    key(Qt::Key_Return);
    // 3+5=8, so the remaining 2 is appended, a new row 3 is made and the editor closes.
    EXPECT_EQ(page->m_arrLongs, (Widths{3, 5, 2}));
    EXPECT_EQ(cell(), std::make_pair(3, 2));
    EXPECT_EQ(column(1), texts({"1", "4", "9"}));
    EXPECT_EQ(editor(), nullptr);

    // Typed on a middle row, Enter moves down with the width taken.
    focusCell(1, 2);
    key(Qt::Key_F2);
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor(), QStringLiteral("4"));
    key(Qt::Key_Return);
    // A middle row's Enter takes the width without refitting, although 4+5+2 is 11.
    EXPECT_EQ(page->m_arrLongs, (Widths{4, 5, 2}));
    EXPECT_EQ(cell(), std::make_pair(2, 2));

    // Tab while typing on the last row: on to 挿入, the typed width taken.
    focusCell(3, 2);
    key(Qt::Key_F2);
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor(), QStringLiteral("1"));
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(1030));
    EXPECT_EQ(page->m_arrLongs, (Widths{4, 5, 1}));

    // Shift+Tab while typing on row 1: back to サンプル行.
    focusCell(1, 2);
    key(Qt::Key_F2);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), edit(1047));
}

TEST_F(FixedPage, LeavingFieldsPlacesTheCursor)
{
    Show({3, 4, 3});
    focusCell(2, 3);
    control<QWidget>(1030)->setFocus();
    QApplication::processEvents();
    control<QWidget>(1032)->setFocus();  // leaving 挿入
    QApplication::processEvents();
    // Leaving the insert button puts the cursor on the last row's width.
    EXPECT_EQ(cell(), std::make_pair(3, 2));
    edit(1047)->setFocus();
    QApplication::processEvents();
    edit(1048)->setFocus();  // leaving サンプル行
    QApplication::processEvents();
    // Leaving the sample-row field puts it on row 1's width.
    EXPECT_EQ(cell(), std::make_pair(1, 2));
}

TEST_F(FixedPage, EnterWithoutASampleLineWritesAnErrorLine)
{
    Show({3, 4});
    // "x" is not a valid sample row.
    edit(1047)->setText(QStringLiteral("x"));
    focusCell(2, 2);
    key(Qt::Key_Return);
    // With no valid sample line, Enter on the last row appends nothing and logs an error line
    // last.
    EXPECT_EQ(page->m_arrLongs, (Widths{3, 4}));
    const QStringList log = testsupport::logMessages(QStringLiteral("CSetCompFileDlg::KeyDown"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("E CSetCompFileDlg::KeyDownGridFileSet"));
}
