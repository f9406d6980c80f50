// The extension settings page (313): which extensions make a file a text
// file and which an image file, and whether files without an extension are
// text files. The lists are the project's ":"-joined ExtensionsTxt and
// ExtensionsImg; they sort ignoring case (ties by code unit) and are searched
// ignoring case.
#pragma once

#include "ParentPage.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

class CSetExtensionPage : public CParentPage {
    Q_OBJECT
public:
    CSetExtensionPage();

    BOOL SetDataToCtrl() override;
    BOOL GetDataFromCtrl() override;
    BOOL IsCheckCtrlData() override;
    BOOL IsChangeData() override;

    void OnBnClickedBtnTxtAdd();
    void OnBnClickedBtnImgAdd();
    void OnBnClickedBtnTxtDel();
    void OnBnClickedBtnImgDel();
    void OnBnClickedBtnSave();
    // The typed entry cleaned (trimmed, lower-case, one leading "." dropped),
    // or empty after telling why it is refused.
    QString CheckExtension(const QString& text);

    QLineEdit* m_edtTxt;
    QLineEdit* m_edtImg;
    QListWidget* m_lstTxt;
    QListWidget* m_lstImg;
    QCheckBox* m_chkTxtNone;

protected:
    void DoDataExchange() override;

private:
    void Add(QLineEdit* edit, QListWidget* list, const char* trace);
    void Delete(QListWidget* list, const char* trace);
};
