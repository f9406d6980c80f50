/*
 * Holds two tables for menu 361: the token each command inserts, indexed by command minus 32801,
 * and the popup's items in order. LoadPopup builds the menu from the items, and TokenOf turns a
 * chosen command back into its text.
 */
#include "textset/ExclusionTokens.h"

#include <QAction>
#include <QMenu>
#include <iterator>

namespace ExclusionTokens {

namespace {

const char16_t* const kTokens[] = {
    u"^",  u"$",  u"\\b", u"?",  u"*",  u"+",  u"{}", u"[]", u"[^]", u"()",
    u"|",  u".",  u"\\w", u"\\W", u"\\d", u"\\D", u"\\s", u"\\S", u"\\",
};
// The table must have exactly one token per command: 32819 - 32801 + 1 = 19 entries.
static_assert(std::size(kTokens) == kLastTokenCommand - kFirstTokenCommand + 1);

// Menu 361, first popup: command and item text; command 0 is a separator.
struct Item {
    int command;
    const char16_t* text;
};
const Item kItems[] = {
    {32801, u"^ 行の始まり"},
    {32802, u"$ 行の終わり"},
    {0, nullptr},
    {32804, u"? 0回または1回の繰り返し"},
    {32805, u"* 0回以上の繰り返し"},
    {32806, u"+ 1回以上の繰り返し"},
    {32807, u"{} 正確な繰り返し回数"},
    {0, nullptr},
    {32808, u"[] セットに含まれる任意の文字"},
    {32809, u"[^ ] セットに含まれない任意の文字"},
    {32810, u"( ) グループ"},
    {32811, u"| または"},
    {0, nullptr},
    {32812, u". 改行を除くすべての記号"},
    {32813, u"\\w 任意の英数字（アンダースコアを含む）"},
    {32814, u"\\W 任意の非英数字"},
    {32815, u"\\ｄ 任意の数字"},
    {32816, u"\\D 任意の非数字"},
    {32817, u"\\ｓ 任意の空白文字"},
    {32818, u"\\S 任意の非空白文字"},
    {32819, u"\\ 特殊文字のエスケープ"},
    {0, nullptr},
    {kEvaluatorCommand, u"正規表現エバリュエータを開く"},
};

}  // namespace

QString TokenOf(int command)
{
    // For example, 32812 gives index 11, "."; the evaluator's 32821 is out of range and gives an
    // empty string.
    if (command < kFirstTokenCommand || command > kLastTokenCommand)
        return {};
    return QString::fromUtf16(kTokens[command - kFirstTokenCommand]);
}

QMenu* LoadPopup(QWidget* owner, bool withEvaluator)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("361"));
    for (const Item& item : kItems) {
        // Separators are added unconditionally, which is why one is left above the omitted
        // evaluator item.
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        if (item.command == kEvaluatorCommand && !withEvaluator)
            continue;
        QAction* action = menu->addAction(QString::fromUtf16(item.text));
        // The handler reads the command back from the action's data and passes it to TokenOf.
        action->setData(item.command);
    }
    return menu;
}

}  // namespace ExclusionTokens
