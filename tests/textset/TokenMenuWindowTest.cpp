// The rule editor and the expression tester in their own modal loops, driven
// by clicks and keys as a user gives them: the tester opened from the token
// menu and closed again, then the rule editor's OK.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include "DialogDriver.h"
#include "WindowScript.h"
#include "textset/SetCompExcSubDlg.h"

namespace {

using namespace testsupport;

// Clicks the item of a shown token menu that carries `command`.
void clickMenuItem(QMenu& menu, int command)
{
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->data().toInt() == command) {
            queueClickOn(&menu, menu.actionGeometry(action).center());
            return;
        }
    }
    ADD_FAILURE() << "no item " << command;
}

bool menuShown(const CTokenMenuDialog& dlg)
{
    const QMenu* menu = dlg.TokenMenu();
    return menu && menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed();
}

}  // namespace

TEST(TokenMenuWindow, TesterOpenedFromTheMenuClosesAndTheEditorGoesOn)
{
    struct Case {
        int closeWith;
        const char16_t* expression;  // the editor's after its OK
    };
    for (const Case& c : {Case{IDCANCEL, u"abc"}, Case{IDOK, u"abcd"}}) {
        CSetCompExcSubDlg editor;
        editor.m_nSetType = 2;
        editor.m_csReg = QStringLiteral("abc");
        QPointer<QDialog> tester;
        QElapsedTimer back;
        WindowScript script;
        script.then([&] { return isTopModal(&editor); },
                    [&] { queueClickOn(item<QPushButton>(editor, 1083)); });
        script.then([&] { return menuShown(editor); }, [&] { clickMenuItem(*editor.TokenMenu(), 32821); });
        script.then([&] { return (tester = topDialogTitled(QStringLiteral("正規表現エバリュエータ"))) != nullptr; },
                    [&] {
                        EXPECT_EQ(item<QLineEdit>(*tester, 1070)->text(), QStringLiteral("abc"));
                        queueClickOn(item<QLineEdit>(*tester, 1070));
                        queueKey(tester->windowHandle(), Qt::Key_End);
                        queueKey(tester->windowHandle(), Qt::Key_D, QStringLiteral("d"));
                    });
        script.then([&] { return tester && item<QLineEdit>(*tester, 1070)->text() == QStringLiteral("abcd"); },
                    [&] { queueClickOn(item<QPushButton>(*tester, c.closeWith)); });
        // The editor stays up a while, as a user looks at it, before its OK.
        script.then([&] { return isTopModal(&editor); }, [&] { back.start(); });
        script.then([&] { return back.elapsed() > 300; }, [&] { queueClickOn(item<QPushButton>(editor, IDOK)); });
        script.start();
        EXPECT_EQ(editor.DoModal(), IDOK) << c.closeWith;
        EXPECT_TRUE(script.finished()) << c.closeWith;
        EXPECT_EQ(editor.m_csReg, QString::fromUtf16(c.expression)) << c.closeWith;
    }
}
