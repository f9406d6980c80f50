// The layout wizard (the class library's property sheet in wizard mode): the
// pages on one stack, Back, Next or Finish, and Cancel below them. Every page
// and the sheet are shown in the first page's font; after each page change
// the active page is put back onto m_rctPage, the area above the buttons.
// The sheet opens centred over its owner's window (the screen's middle
// without one), within the screen.
//
// The pages belong to the caller: the sheet shows them while it runs and
// gives them back (unparented) when it goes.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <optional>
#include <vector>

#include "textset/PropertyPage.h"

class QPushButton;
class QStackedWidget;

// The result of a wizard ended by Finish.
inline constexpr int ID_WIZFINISH = 12325;

class CChangePropertySheetFont : public QDialog, public IWizardSheet {
public:
    explicit CChangePropertySheetFont(const QString& caption, QWidget* parent = nullptr);
    ~CChangePropertySheetFont() override;

    // Adds a page after the others; the page must outlive the run or go first.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const override;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_nActive; }

    // BuildPropPageArray, OnInitDialog, then the modal run through the seam:
    // ID_WIZFINISH after Finish, else IDCANCEL (also without a run when the
    // first page refuses its activation).
    int DoModal();

    // Applied as it arrives: Back by PSWIZB_BACK; Finish in Next's place with
    // PSWIZB_FINISH, else Next by PSWIZB_NEXT.
    void SetWizardButtons(DWORD flags) override;

    // The page font from the first page's template; std::invalid_argument
    // when the sheet has no page.
    virtual void BuildPropPageArray();
    // Rescales the window W to font F: its size by the ratio of the fonts'
    // average character widths and heights, about its centre; F becomes its
    // font and its children's.
    static void ChangeDialogFont(QWidget* window, const QFont& font);

    // Puts the active page onto m_rctPage; 0.
    LRESULT OnResizePage();

    // Next: the active page's OnWizardNext (-1 stays) and OnKillActive, then
    // the next page. Back: OnWizardBack (-1 stays), then the previous page
    // without checks. A page whose OnSetActive answers false refuses: the
    // active page stays. Finish: OnWizardFinish, then ID_WIZFINISH.
    void OnWizardNext();
    void OnWizardBack();
    void OnWizardFinish();

    QRect m_rctPage;  // where the active page lies, in the sheet's client coordinates
    std::optional<QFont> m_fntPage;

    void reject() override;

protected:
    // Makes and rescales every page in order, activates the first, lays out
    // the sheet, places the page and the sheet over its owner.
    virtual BOOL OnInitDialog();

private:
    // Rescaling moved the sheet about its centre before it was ever shown.
    void CentreOverOwner();
    // Shows page index when its activation accepts; false when it refuses,
    // and the active page stays as it was.
    bool SetActivePage(int index);
    void PostResizePage();

    std::vector<QPointer<CPropertyPage>> m_pages;
    int m_nActive = -1;
    QStackedWidget* m_stack;
    QPushButton* m_btnBack;
    QPushButton* m_btnNext;
    QPushButton* m_btnFinish;
    QPushButton* m_btnCancel;
};
