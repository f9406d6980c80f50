/*
 * Builds the expression edit, the menu button and a hidden carrier edit on the template, then
 * routes menu choices. A click loads a fresh popup, the chosen action's data becomes a command
 * posted back to this dialog, and OnCommand sends it to token insertion or the evaluator hook.
 * Each handler catches std::exception and logs it instead of letting it escape.
 */
#include "textset/TokenMenuDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>

#include "common/Log.h"
#include "textset/ExclusionTokens.h"
#include "win/modal.h"

CTokenMenuDialog::CTokenMenuDialog(const QString& className, bool withEvaluator,
                                   const QString& caption, int widthDlu, int heightDlu,
                                   DluRect expression, DluRect menuButton, QWidget* parent)
    : CTemplateDialog(caption, widthDlu, heightDlu, parent),
      m_strClassName(className),
      m_bWithEvaluator(withEvaluator)
{
    m_pRegexEdit = Layout().Place(new QLineEdit(this), 1070, expression.x, expression.y,
                                  expression.width, expression.height);
    m_pMenuButton = Layout().Place(new QPushButton(QStringLiteral("▶"), this), 1083, menuButton.x,
                                   menuButton.y, menuButton.width, menuButton.height);
    // With auto-default off, pressing Enter while the button has focus does not click it and open
    // the menu.
    m_pMenuButton->setAutoDefault(false);
    // The carrier gets a 10 by 10 unit rectangle at the origin; it stays hidden and only holds the
    // token while it is copied.
    m_pCarrier = Layout().Place(new QLineEdit(this), 1084, 0, 0, 10, 10);
    m_pCarrier->hide();
    connect(m_pMenuButton, &QPushButton::clicked, this, [this] { OnBnClickedExclusionHelp(); });
}

void CTokenMenuDialog::OnBnClickedExclusionHelp()
{
    try {
        // A menu still alive from an earlier click is scheduled for deletion before the new one
        // replaces it. The QPointer reads null once that menu is gone.
        if (m_pMenu)
            m_pMenu->deleteLater();
        m_pMenu = ExclusionTokens::LoadPopup(this, m_bWithEvaluator);
        QMenu* menu = m_pMenu;
        // The command comes back once the menu's own handling of the click is over: the
        // evaluator's modal loop must not run inside it, as the menu deletes itself on hiding.
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            const int command = action->data().toInt();
            QMetaObject::invokeMethod(this, [this, command] { OnCommand(command); }, Qt::QueuedConnection);
        });
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        menu->popup(m_pMenuButton->mapToGlobal(QPoint(m_pMenuButton->width(), 0)));
        Trace("OnBnClickedExclusionHelp");
    } catch (const std::exception& e) {
        TraceError("OnBnClickedExclusionHelp", e);
    }
}

void CTokenMenuDialog::OnExclusionHelp01(UINT command)
{
    try {
        m_pCarrier->setText(ExclusionTokens::TokenOf(static_cast<int>(command)));
        m_pCarrier->selectAll();
        m_pCarrier->copy();
        m_pRegexEdit->paste();
        Trace("OnExclusionHelp01");
    } catch (const std::exception& e) {
        TraceError("OnExclusionHelp01", e);
    }
}

void CTokenMenuDialog::OnCommand(int command)
{
    // Any command outside the token range that is also not the evaluator's is ignored.
    if (command >= ExclusionTokens::kFirstTokenCommand && command <= ExclusionTokens::kLastTokenCommand)
        OnExclusionHelp01(static_cast<UINT>(command));
    else if (command == ExclusionTokens::kEvaluatorCommand)
        OnExclusionHelpEvaluator();
}

void CTokenMenuDialog::Trace(const char* operation) const
{
    WriteLog(QStringLiteral("F"), m_strClassName + QStringLiteral("::") + QLatin1String(operation));
}

void CTokenMenuDialog::TraceError(const char* operation, const std::exception& error) const
{
    WriteLog(QStringLiteral("E"), m_strClassName + QStringLiteral("::") + QLatin1String(operation) +
                                      QStringLiteral("\t") + ExceptionMessage(error));
}

void CTokenMenuDialog::Message(const QString& text)
{
    // No owner window is passed, so the message box is not tied to this dialog.
    MessageBoxW(nullptr, text, MessageCaption(), MB_OK);
}
