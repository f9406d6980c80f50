// What the rule editor and the expression tester share: the expression edit
// (1070), the token menu behind button 1083 (menu 361) and the hidden edit
// 1084 that carries a token to the clipboard on its way into the expression.
#pragma once

#include <QMenu>
#include <QPointer>
#include <exception>

#include "textset/TemplateDialog.h"

class QLineEdit;
class QPushButton;

// A rectangle of a template, in dialog units.
struct DluRect {
    int x, y, width, height;
};

class CTokenMenuDialog : public CTemplateDialog {
public:
    // Button 1083: menu 361 at the button's top-right corner, left-aligned;
    // the chosen item comes back to this dialog as its command, posted: it
    // runs after the menu has closed and its click is handled, so a window it
    // opens modally never runs inside the menu's event handling (the menu
    // deletes itself once hidden). The menu pops up and the handler returns
    // (Qt's menus need no modal loop of their own).
    void OnBnClickedExclusionHelp();
    // Commands 32801 to 32819: the token goes into 1084, is copied from there
    // to the clipboard (which keeps it) and pasted into 1070, replacing its
    // selection or going in at the caret.
    void OnExclusionHelp01(UINT command);
    // The token menu while it is shown, else null.
    QMenu* TokenMenu() const { return m_pMenu; }

protected:
    // className names the trace and error lines; withEvaluator: whether the
    // menu keeps its item 32821.
    CTokenMenuDialog(const QString& className, bool withEvaluator, const QString& caption,
                     int widthDlu, int heightDlu, DluRect expression, DluRect menuButton,
                     QWidget* parent);
    // Command 32821.
    virtual void OnExclusionHelpEvaluator() {}
    // "<class>::<operation>" as level F.
    void Trace(const char* operation) const;
    // "<class>::<operation>\t<message>" as level E.
    void TraceError(const char* operation, const std::exception& error) const;
    // Shows a message with an OK button and no icon.
    static void Message(const QString& text);

    QLineEdit* m_pRegexEdit;     // 1070
    QPushButton* m_pMenuButton;  // 1083
    QLineEdit* m_pCarrier;       // 1084, hidden

private:
    void OnCommand(int command);

    QString m_strClassName;
    bool m_bWithEvaluator;
    QPointer<QMenu> m_pMenu;
};
