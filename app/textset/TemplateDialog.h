// The modal dialog base (the class library's dialog): a window made from its
// template, initialised by OnInitDialog and run through the modal seam; OK and
// Cancel end it with IDOK and IDCANCEL, as Enter, Esc and the close box do.
#pragma once

#include <QDialog>

#include "com/types.h"
#include "textset/TemplateLayout.h"
#include "win/modal.h"

class CTemplateDialog : public QDialog {
public:
    CTemplateDialog(const QString& caption, int widthDlu, int heightDlu, QWidget* parent = nullptr);

    // OnInitDialog, then the modal run through the seam: IDOK or IDCANCEL.
    int DoModal();

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    // Initialises the controls from the members; TRUE.
    virtual BOOL OnInitDialog();
    // Moves values between controls and members (to the members when
    // saveAndValidate); false refuses them.
    virtual bool DoDataExchange(bool saveAndValidate);
    bool UpdateData(bool saveAndValidate = true) { return DoDataExchange(saveAndValidate); }
    // Takes the controls' values and ends with IDOK; stays when they are refused.
    virtual void OnOK();
    // Ends with IDCANCEL.
    virtual void OnCancel();
    void EndDialog(int result) { done(result); }

    const CTemplateLayout& Layout() const { return m_layout; }
    // The caption the program's message boxes carry.
    static QString MessageCaption();

private:
    CTemplateLayout m_layout;
};
