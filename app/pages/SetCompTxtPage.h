// The text settings page (314): one text file's setting, keyed by its name
// without folder. The user shows a sample file, lays out its columns and
// exclusion rules in the layout wizard (fixed widths or separated columns),
// names the setting and saves it into the project; every file of that name
// then uses it in the text run.
//
// The wizard's pages get copies of the page's layout and give theirs back
// on Finish only. A failing lookup of the record or the setting ends the
// protocol operation with FALSE; other failing library calls raise a COM
// error that the operation catches and logs as its "E" line.
#pragma once

#include <QStringList>
#include <vector>

#include "ParentPage.h"
#include "textset/SetCompExclusionDlg.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CSetCompTxtPage : public CParentPage {
    Q_OBJECT
public:
    CSetCompTxtPage();

    BOOL SetDataToCtrl() override;
    BOOL GetDataFromCtrl() override;
    BOOL IsCheckCtrlData() override;
    BOOL IsChangeData() override;

    void OnBnClickedBtnSelectFile();
    void OnBnClickedBtnShowFile();
    void OnBnClickedBtnSetFile();
    void OnBnClickedBtnSetCsv();
    void OnBnClickedBtnSave();
    void OnBnClickedBtnDelete();
    void OnEnChangeEdtName();
    void ReadSampleFile(const QString& path);

    // The open-file dialog's filters in Qt's form, from the project's text
    // extensions (":"-joined) and whether files without extension count.
    static QString SampleFileFilter(const QString& extensionsTxt, bool extensionsTxtNone);

    int m_bWizardResult = 0;
    QString m_csShowFileName;
    QString m_csFileName;
    int m_nFileType = 0;
    QString m_csTitleRow;
    int m_nQuotationMK = 0;
    int m_nDelimiterID = 0;
    QString m_csDelimiter;
    QString m_csSampleRow;
    std::vector<int32_t> m_arrLongs;
    std::vector<stTextExclusionSet> m_arrExclusion;
    bool m_bSettingExists = false;
    QStringList m_arrSampleLines;

    QLineEdit* m_edtFileName;   // 1046
    QLineEdit* m_edtCode;       // 1034
    QLineEdit* m_edtName;       // 1031
    QPlainTextEdit* m_edtView;  // 1049
    QPushButton* m_btnSave;     // 1033
    QPushButton* m_btnDelete;   // 1035

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange() override;

private:
    // Whether the page holds a layout: a stored setting or a wizard result.
    bool HoldsLayout() const { return m_bSettingExists || m_bWizardResult; }
    // Runs the wizard of page 1 `first` and the rule page; true on Finish.
    bool RunWizard(CPropertyPage& first, CSetCompExclusionDlg& rules);
    void SetName(const QString& name);
    void PrepareRulePage(CSetCompExclusionDlg& rules, int fileType) const;
    BOOL WriteSetting(const QString& fileName);
    BOOL DeleteSetting(const QString& fileName);
};
