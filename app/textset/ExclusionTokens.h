// Menu 361: the regular-expression tokens that the rule editor and the
// expression tester insert, and the item that opens the tester.
#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace ExclusionTokens {

inline constexpr int kFirstTokenCommand = 32801;
inline constexpr int kLastTokenCommand = 32819;
inline constexpr int kEvaluatorCommand = 32821;

// The token of a command from 32801 to 32819 (the list is indexed by
// command - 32801; 32803 is \b, for which the menu has no item); empty for others.
QString TokenOf(int command);

// The first popup of menu 361, owned by `owner`; each item carries its command
// as its action's data. Without the evaluator item when asked (the separator
// before it stays).
QMenu* LoadPopup(QWidget* owner, bool withEvaluator);

}  // namespace ExclusionTokens
