// Page 351 "CSVファイル列設定" of the separated-columns wizard: the delimiter,
// the quotation mark and the title line of a sample, and the sample cut by
// them on grid 1052. Next checks, cuts once more and goes on.
//
// Choice numbers outside the lists (a project file written by other means)
// are shown and cut as the run reads them: a quotation mark other than 1 or
// 2 as the double quote, a delimiter other than 1 to 4 as the tab. The
// members keep the stored number until the user picks another.
#pragma once

#include <QStringList>

#include "textset/MyTypedPtrArray.h"
#include "textset/PageTrace.h"
#include "textset/PropertyPage.h"

class GridControl;
class QButtonGroup;
class QComboBox;
class QLineEdit;

class CSetCompCsvDlg : public CPropertyPage {
public:
    explicit CSetCompCsvDlg(QWidget* parent = nullptr);

    QString m_csFileName;
    bool m_bLayoutPresent = false;
    QString m_csTitleRow;
    int m_nQuotationMK = 0;   // 0 double quote, 1 single quote, 2 none
    int m_nDelimiterID = 0;   // 0 tab, 1 semicolon, 2 comma, 3 space, 4 other
    QString m_csDelimiter;
    int m_nDelimiterRadio = 0;
    QStringList m_arrSampleLines;
    CMyTypedPtrArray m_arrRows;
    GridControl* m_pGrid = nullptr;  // 1052, attached at every activation

    bool OnSetActive() override;
    LRESULT OnWizardNext() override;
    // 1054 to 1058: 1050 enabled exactly for "その他".
    void OnBnClickedRdoDelimiter();
    void OnCbnSelchangeCmbQuote();
    // 1029: check, cut every sample line, show the rows.
    void OnBnClickedBtnShowFile();
    BOOL CheckInputData();
    BOOL SetDataToCtrl();

protected:
    BOOL OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;

private:
    QLineEdit* m_edtFileName;
    QComboBox* m_cmbQuote;  // 1066
    QLineEdit* m_edtTitleRow;
    QButtonGroup* m_grpDelimiter;
    QLineEdit* m_edtDelimiter;  // 1050
    CPageTrace m_trace{"CSetCompCsvDlg"};
};
