// The rule editor: its checks and messages, which fields each kind enables,
// the token menu and the hand-over to and from the expression tester.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "DialogDriver.h"
#include "TestSupport.h"
#include "textset/SetCompExcSubDlg.h"

namespace {

// One rule's kind and texts, as fill places them in the editor's members.
struct Rule {
    int type;
    const char16_t* reg;
    const char16_t* start;
    const char16_t* len;
    const char16_t* col;
};

// Sets the members before DoModal shows them; the memo is always "memo".
void fill(CSetCompExcSubDlg& dlg, const Rule& rule)
{
    dlg.m_nSetType = rule.type;
    dlg.m_csReg = QString::fromUtf16(rule.reg);
    dlg.m_csStartNo = QString::fromUtf16(rule.start);
    dlg.m_csLen = QString::fromUtf16(rule.len);
    dlg.m_csColNo = QString::fromUtf16(rule.col);
    dlg.m_csMemo = QStringLiteral("memo");
}

QLineEdit* edit(const QWidget& dlg, int id) { return item<QLineEdit>(dlg, id); }

void click(const QWidget& dlg, int id) { item<QAbstractButton>(dlg, id)->click(); }

// The enabled state of 1071, 1072, 1073 as "110" and so on.
std::string enabledFields(const QWidget& dlg)
{
    // One character per field in the order 1071, 1072, 1073, for example "110" when only the first
    // two are enabled.
    std::string state;
    for (int id : {1071, 1072, 1073})
        state += edit(dlg, id)->isEnabled() ? '1' : '0';
    return state;
}

// The item texts of the shown token menu ("-" for a separator) and its commands.
QStringList menuItems(const QMenu& menu, std::vector<int>* commands = nullptr)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Commands are collected only for items that are not separators, so their indices do not
        // line up with the texts.
        if (commands && !action->isSeparator())
            commands->push_back(action->data().toInt());
    }
    return texts;
}

void choose(CTokenMenuDialog& dlg, int command)
{
    // Opening the menu through its button, as a user would, before an item is picked.
    item<QPushButton>(dlg, 1083)->click();
    ASSERT_NE(dlg.TokenMenu(), nullptr);
    for (QAction* action : dlg.TokenMenu()->actions()) {
        if (!action->isSeparator() && action->data().toInt() == command) {
            // The menu is hidden before the trigger, as a real pick would close it.
            dlg.TokenMenu()->hide();
            action->trigger();
            QApplication::processEvents();  // the command comes back posted
            return;
        }
    }
    // Reached only when no item carries the command.
    FAIL() << "no item " << command;
}

}  // namespace

TEST(RuleEditor, NewRuleTakesAnEmptyExpressionAndARange)
{
    DialogDriver driver;
    CSetCompExcSubDlg dlg;
    // The first action checks how a new rule opens, then fills a range and accepts.
    driver.actions.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("除外条件設定"));
        EXPECT_TRUE(item<QRadioButton>(d, 1067)->isChecked());
        // Kind 0 is checked, and it enables the 1071 and 1072 fields but not 1073.
        EXPECT_EQ(enabledFields(d), "110");
        for (int id : {1070, 1071, 1072, 1073, 1074})
            EXPECT_TRUE(edit(d, id)->text().isEmpty()) << id;
        EXPECT_FALSE(edit(d, 1084)->isVisible());
        edit(d, 1071)->setText(QStringLiteral("1"));
        edit(d, 1072)->setText(QStringLiteral("3"));
        edit(d, 1074)->setText(QStringLiteral("a memo"));
        click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(driver.boxes.empty());
    // Kind 0 is kept, and the empty expression is accepted for it.
    EXPECT_EQ(dlg.m_nSetType, 0);
    EXPECT_EQ(dlg.m_csReg, QString());
    EXPECT_EQ(dlg.m_csStartNo, QStringLiteral("1"));
    EXPECT_EQ(dlg.m_csLen, QStringLiteral("3"));
    EXPECT_EQ(dlg.m_csMemo, QStringLiteral("a memo"));
}

TEST(RuleEditor, CheckTable)
{
    struct Case {
        const char* name;
        Rule rule;
        const char16_t* message;  // empty: accepted
        int focus;
    } const cases[] = {
        {"start with a leading zero", {0, u"a", u"03", u"1", u""}, u"", 0},
        {"start 0", {0, u"a", u"0", u"1", u""}, u"位置指定の開始文字数は正数値を入力してください", 1071},
        {"start -1", {0, u"a", u"-1", u"1", u""}, u"位置指定の開始文字数は正数値を入力してください", 1071},
        {"start 1.5", {0, u"a", u"1.5", u"1", u""}, u"位置指定の開始文字数は正数値を入力してください", 1071},
        {"start a", {0, u"a", u"a", u"1", u""}, u"位置指定の開始文字数は正数値を入力してください", 1071},
        {"start empty", {0, u"a", u"", u"1", u""}, u"位置指定の開始文字数を入力してください", 1071},
        {"count empty", {0, u"a", u"1", u"", u""}, u"位置指定の指定文字数を入力してください", 1072},
        {"count 0", {0, u"a", u"1", u"0", u""}, u"位置指定の指定文字数は正数値を入力してください", 1072},
        {"column empty", {1, u"a", u"", u"", u""}, u"指定列を入力してください", 1073},
        {"column x", {1, u"a", u"x", u"x", u"x"}, u"指定列は正数値を入力してください", 1073},
        {"column ignores the range", {1, u"a", u"x", u"-1", u"2"}, u"", 0},
        {"whole line ignores every number", {2, u"a", u"a", u"-1", u"1.5"}, u"", 0},
        {"unbalanced parenthesis", {2, u"(", u"", u"", u""}, u"不正な正規表現です。(5)", 1070},
        {"open bracket", {0, u"[a", u"1", u"1", u""}, u"不正な正規表現です。(4)", 1070},
        {"trailing backslash", {2, u"a\\", u"", u"", u""}, u"不正な正規表現です。(2)", 1070},
        {"reversed braces", {2, u"a{2,1}", u"", u"", u""}, u"不正な正規表現です。(7)", 1070},
    };
    // A fresh driver and editor per case, so one case's recorded boxes and members cannot carry
    // over.
    for (const Case& c : cases) {
        DialogDriver driver;
        CSetCompExcSubDlg dlg;
        fill(dlg, c.rule);
        bool stayed = false;
        QWidget* focused = nullptr;
        // Captures by reference are valid, as the action runs inside DoModal while these locals
        // exist.
        driver.actions.push_back([&](QDialog& d) {
            // Activated, so that focusWidget shows where the editor puts the focus after refusing.
            d.activateWindow();
            click(d, IDOK);
            // A refused OK leaves the editor visible.
            stayed = d.isVisible();
            focused = d.focusWidget();
        });
        const int result = dlg.DoModal();
        const QString message = QString::fromUtf16(c.message);
        if (message.isEmpty()) {
            EXPECT_EQ(result, IDOK) << c.name;
            EXPECT_TRUE(driver.boxes.empty()) << c.name;
            // Accepted texts are handed back as they stand.
            EXPECT_EQ(dlg.m_csStartNo, QString::fromUtf16(c.rule.start)) << c.name;
            EXPECT_EQ(dlg.m_csColNo, QString::fromUtf16(c.rule.col)) << c.name;
            EXPECT_EQ(dlg.m_nSetType, c.rule.type) << c.name;
            continue;
        }
        EXPECT_TRUE(stayed) << c.name;
        // The refused editor stays open, so the driver closes it and DoModal returns IDCANCEL.
        EXPECT_EQ(result, IDCANCEL) << c.name;
        ASSERT_EQ(driver.boxes.size(), 1u) << c.name;
        EXPECT_EQ(driver.boxes[0].text, message) << c.name;
        EXPECT_EQ(driver.boxes[0].flags, MB_OK) << c.name;  // an OK button, no icon
        // The focus lands on the field named in the message; for a bad expression that is 1070.
        EXPECT_EQ(focused, edit(dlg, c.focus)) << c.name;
    }
}

TEST(RuleEditor, EachKindEnablesItsFields)
{
    struct Case {
        int initial;
        const char* atStart;
        int clicked;  // radio clicked afterwards
        const char* afterClick;
    } const cases[] = {
        {0, "110", 1068, "001"}, {1, "001", 1069, "000"}, {2, "000", 1067, "110"},
        {5, "111", 1068, "001"},  // an unknown kind checks no radio and changes nothing
    };
    // Kind 5 enables all three fields, as "111" shows.
    for (const Case& c : cases) {
        DialogDriver driver;
        CSetCompExcSubDlg dlg;
        dlg.m_nSetType = c.initial;
        driver.actions.push_back([&](QDialog& d) {
            EXPECT_EQ(enabledFields(d), c.atStart) << c.initial;
            click(d, c.clicked);
            EXPECT_EQ(enabledFields(d), c.afterClick) << c.initial;
        });
        // The action never clicks OK, yet the kind changes: the radio click alone sets m_nSetType
        // to clicked - 1067, so 1068 gives 1, 1069 gives 2 and 1067 gives 0.
        dlg.DoModal();
        EXPECT_EQ(dlg.m_nSetType, c.clicked - 1067) << c.initial;
    }
}

TEST(RuleEditor, TokenMenuInsertsThroughTheClipboard)
{
    DialogDriver driver;
    CSetCompExcSubDlg dlg;
    dlg.m_csReg = QStringLiteral("abc");
    driver.actions.push_back([&](QDialog& d) {
        // The first open, which logs the first of the three OnBnClickedExclusionHelp lines.
        item<QPushButton>(d, 1083)->click();
        ASSERT_NE(dlg.TokenMenu(), nullptr);
        const QMenu& menu = *dlg.TokenMenu();
        EXPECT_TRUE(menu.isVisible());
        // The button's top-right corner in screen coordinates, where the menu is expected.
        const QPoint corner = item<QPushButton>(d, 1083)->mapToGlobal(QPoint(item<QPushButton>(d, 1083)->width(), 0));
        // Left-aligned at the corner, unless the screen's edge pushes it back.
        EXPECT_EQ(menu.pos().y(), corner.y());
        const int screenRight = menu.screen()->geometry().right();
        // The menu may be pushed back from the screen's right edge, so either position is
        // accepted.
        EXPECT_TRUE(menu.pos().x() == corner.x() || menu.geometry().right() == screenRight)
            << menu.pos().x() << " " << corner.x();
        EXPECT_EQ(menuItems(menu).join(u'|'),
                  QStringLiteral("^ 行の始まり|$ 行の終わり|-|? 0回または1回の繰り返し|* 0回以上の繰り返し|"
                                 "+ 1回以上の繰り返し|{} 正確な繰り返し回数|-|[] セットに含まれる任意の文字|"
                                 "[^ ] セットに含まれない任意の文字|( ) グループ|| または|-|. 改行を除くすべての記号|"
                                 "\\w 任意の英数字（アンダースコアを含む）|\\W 任意の非英数字|\\ｄ 任意の数字|"
                                 "\\D 任意の非数字|\\ｓ 任意の空白文字|\\S 任意の非空白文字|\\ 特殊文字のエスケープ|-|"
                                 "正規表現エバリュエータを開く"));

        QLineEdit* expression = edit(d, 1070);
        // Cursor at the end of "abc", so the token is appended.
        expression->setCursorPosition(3);
        // 32813 inserts "\w" at the cursor and leaves it on the clipboard.
        choose(dlg, 32813);
        EXPECT_EQ(expression->text(), QStringLiteral("abc\\w"));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\\w"));
        // With "bc" selected, 32801 replaces the selection with "^", giving "a^\w".
        expression->setSelection(1, 2);  // "bc"
        choose(dlg, 32801);
        EXPECT_EQ(expression->text(), QStringLiteral("a^\\w"));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("^"));
    });
    dlg.DoModal();
    // Three menu opens and two commands were logged in this order: open, open, command, open,
    // command.
    EXPECT_EQ(testsupport::logMessages(QStringLiteral("CSetCompExcSubDlg::")),
              QStringList({QStringLiteral("F CSetCompExcSubDlg::OnBnClickedExclusionHelp"),
                           QStringLiteral("F CSetCompExcSubDlg::OnBnClickedExclusionHelp"),
                           QStringLiteral("F CSetCompExcSubDlg::OnExclusionHelp01"),
                           QStringLiteral("F CSetCompExcSubDlg::OnBnClickedExclusionHelp"),
                           QStringLiteral("F CSetCompExcSubDlg::OnExclusionHelp01")}));
}

TEST(RuleEditor, EveryTokenCommand)
{
    const char16_t* const tokens[] = {u"^",  u"$",  u"\\b", u"?",  u"*",  u"+",  u"{}",
                                      u"[]", u"[^]", u"()",  u"|",  u".",  u"\\w", u"\\W",
                                      u"\\d", u"\\D", u"\\s", u"\\S", u"\\"};
    CSetCompExcSubDlg dlg;
    QLineEdit* expression = edit(dlg, 1070);
    // Commands 32801 to 32819 map in order to the tokens, so command c inserts tokens[c - 32801].
    for (int command = 32801; command <= 32819; ++command) {
        // Cleared, so each command's token stands alone.
        expression->clear();
        // Called directly, without the menu.
        dlg.OnExclusionHelp01(static_cast<UINT>(command));  // 32803 has no item, but a token
        EXPECT_EQ(expression->text(), QString::fromUtf16(tokens[command - 32801])) << command;
    }
}

TEST(RuleEditor, TesterHandsBackOnOkOnly)
{
    // Runs once with the tester accepted and once with it cancelled.
    for (const bool ok : {true, false}) {
        DialogDriver driver;
        CSetCompExcSubDlg dlg;
        fill(dlg, {0, u"abc", u"1", u"2", u"3"});
        // The first action runs inside the editor's DoModal; choose(32821) opens the tester, which
        // takes the second action through the same driver.
        driver.actions.push_back([&](QDialog& d) {
            // A field edited before the tester opens keeps its value afterwards.
            edit(d, 1071)->setText(QStringLiteral("9"));
            choose(dlg, 32821);
            EXPECT_EQ(edit(d, 1071)->text(), QStringLiteral("9"));
            EXPECT_EQ(edit(d, 1072)->text(), QStringLiteral("2"));
            EXPECT_EQ(edit(d, 1074)->text(), QStringLiteral("memo"));
            // The tester's expression comes back only when it was accepted with OK.
            EXPECT_EQ(edit(d, 1070)->text(), ok ? QStringLiteral("a+b") : QStringLiteral("abc"));
            click(d, IDOK);
        });
        driver.actions.push_back([&](QDialog& tester) {
            EXPECT_EQ(tester.windowTitle(), QStringLiteral("正規表現エバリュエータ"));
            // The tester opens with the editor's current expression.
            EXPECT_EQ(edit(tester, 1070)->text(), QStringLiteral("abc"));
            edit(tester, 1070)->setText(QStringLiteral("a+b"));
            click(tester, ok ? IDOK : IDCANCEL);
        });
        // The editor itself is accepted in both runs.
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_csReg, ok ? QStringLiteral("a+b") : QStringLiteral("abc"));
        // The 9 typed before the tester opened is what is handed back.
        EXPECT_EQ(dlg.m_csStartNo, QStringLiteral("9"));
    }
}
