/*
 * DoModal calls OnInitDialog, which fills the controls through DoDataExchange(false), before the
 * modal loop starts. OnOK reads the controls back with DoDataExchange(true) and closes the dialog
 * only when that returns true.
 */
#include "textset/TemplateDialog.h"

#include <QCoreApplication>



CTemplateDialog::CTemplateDialog(const QString& caption, int widthDlu, int heightDlu, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_layout(this, widthDlu, heightDlu)
{
    setWindowTitle(caption);
}

int CTemplateDialog::DoModal()
{
    // Initialisation comes first so the controls already hold the members' values when the window
    // first appears.
    OnInitDialog();
    return win::execModal(*this);
}

BOOL CTemplateDialog::OnInitDialog()
{
    UpdateData(false);
    return TRUE;
}

bool CTemplateDialog::DoDataExchange(bool)
{
    return true;
}

void CTemplateDialog::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CTemplateDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

QString CTemplateDialog::MessageCaption()
{
    return QCoreApplication::applicationName();
}
