// The wizard page base (the class library's CPropertyPage): a page's window is
// made at its first activation (OnInitDialog), each activation asks the page
// (OnSetActive), Next and Back ask it where to go (0 go on, -1 stay), and the
// page sets the sheet's wizard buttons by a message posted to the sheet.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "com/types.h"
#include "textset/TemplateLayout.h"
#include "win/modal.h"

using LRESULT = std::intptr_t;

// Wizard buttons of PSM_SETWIZBUTTONS.
inline constexpr DWORD PSWIZB_BACK = 1;
inline constexpr DWORD PSWIZB_NEXT = 2;
inline constexpr DWORD PSWIZB_FINISH = 4;

class CPropertyPage;

// What a page asks of the sheet that holds it.
class IWizardSheet {
public:
    // Enables the wizard buttons named by the PSWIZB_ flags.
    virtual void SetWizardButtons(DWORD flags) = 0;
    // The page at index (0 the first) of the sheet; null when there is none.
    virtual CPropertyPage* GetPage(int index) const = 0;

protected:
    ~IWizardSheet() = default;
};

class CPropertyPage : public QWidget {
public:
    // A page of the template's size in dialog units; its controls are made by
    // the derived page's OnInitDialog, not here.
    CPropertyPage(const QString& caption, int widthDlu, int heightDlu, QWidget* parent = nullptr);

    // The sheet side. The sheet given must outlive the page or be unset first.
    void SetSheet(IWizardSheet* sheet) { m_pSheet = sheet; }
    IWizardSheet* GetSheet() const { return m_pSheet; }
    // The page becomes active: OnInitDialog at the first activation, then
    // OnSetActive, whose answer (false: the page refuses) is returned.
    bool Activate();
    // Makes the page's window (OnInitDialog) unless the first activation or
    // an earlier call did; a sheet initialises every page before showing one.
    void Initialize();
    // Whether the page's window has been initialised (first activation done).
    bool IsInitialized() const { return m_bInitialized; }

    // The page becomes active: pushes the members to the controls again after
    // the first activation. True accepts the activation.
    virtual bool OnSetActive();
    // The page is left: takes the controls' values; false keeps the page.
    virtual bool OnKillActive();
    // Next and Back: 0 goes on to the neighbouring page, -1 stays.
    virtual LRESULT OnWizardNext();
    virtual LRESULT OnWizardBack();
    // Finish: true ends the wizard.
    virtual BOOL OnWizardFinish();

protected:
    // Makes the page's controls; the base takes the members into them.
    virtual BOOL OnInitDialog();
    // Moves values between controls and members: to the members when
    // saveAndValidate, else to the controls. False refuses the values.
    virtual bool DoDataExchange(bool saveAndValidate);
    bool UpdateData(bool saveAndValidate = true) { return DoDataExchange(saveAndValidate); }
    // Posts PSM_SETWIZBUTTONS to the sheet: the sheet sees it once the current
    // handler has returned, never while the page is still inside it.
    void SetWizardButtons(DWORD flags);

    const CTemplateLayout& Layout() const { return m_layout; }
    // A message box of the program's caption, no icon unless type names one.
    static int Message(const QString& text, UINT type = MB_OK);

private:
    CTemplateLayout m_layout;
    IWizardSheet* m_pSheet = nullptr;
    bool m_bInitialized = false;
    bool m_bFirstSetActive = true;
};
