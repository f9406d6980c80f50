/*
 * Gives the page base its default behaviour. Activate runs Initialize once, which calls the
 * derived OnInitDialog and then shows controls made while the page was already visible, and then
 * returns OnSetActive's answer. Values move through UpdateData to DoDataExchange, which the base
 * leaves empty. Wizard button changes reach the sheet through a queued call.
 */
#include "textset/PropertyPage.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "win/modal.h"

CPropertyPage::CPropertyPage(const QString& caption, int widthDlu, int heightDlu, QWidget* parent)
    : QWidget(parent), m_layout(this, widthDlu, heightDlu)
{
    setWindowTitle(caption);
}

bool CPropertyPage::Activate()
{
    Initialize();
    return OnSetActive();
}

void CPropertyPage::Initialize()
{
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
        // Controls made while the page is already shown appear as those made
        // before would: all but the ones hidden on purpose.
        if (isVisible()) {
            for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    child->show();
        }
    }
}

bool CPropertyPage::OnSetActive()
{
    // The first activation skips the push because Initialize has just run OnInitDialog, and the
    // base OnInitDialog already pushes the members with UpdateData(false); later activations
    // refresh the controls.
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(false);
    return true;
}

bool CPropertyPage::OnKillActive()
{
    return UpdateData(true);
}

LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}

LRESULT CPropertyPage::OnWizardBack()
{
    return 0;
}

BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}

BOOL CPropertyPage::OnInitDialog()
{
    UpdateData(false);
    return TRUE;
}

bool CPropertyPage::DoDataExchange(bool)
{
    return true;
}

void CPropertyPage::SetWizardButtons(DWORD flags)
{
    // Queued with the page as context: dropped when the page goes first.
    QMetaObject::invokeMethod(
        this,
        [this, flags] {
            // The sheet is read when the queued call runs, not when it was queued, so a sheet
            // unset in between receives nothing.
            if (m_pSheet)
                m_pSheet->SetWizardButtons(flags);
        },
        Qt::QueuedConnection);
}

int CPropertyPage::Message(const QString& text, UINT type)
{
    return MessageBoxW(nullptr, text, QCoreApplication::applicationName(), type);
}
