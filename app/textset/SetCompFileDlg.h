// Page 350 "固定長ファイル列設定" of the fixed-width wizard: the widths of the
// columns, typed on grid 1051 against one sample line, fitted to that line
// and shown cut on grid 1052. Next checks, fits, cuts once more and goes on.
//
// Widths of 0 or below are refused by the check; sums and starts are 64-bit,
// and a width the check has not seen yet (a typed negative one) covers no
// characters of the sample line.
#pragma once

#include <QStringList>
#include <cstdint>
#include <vector>

#include "textset/MyTypedPtrArray.h"
#include "textset/PageTrace.h"
#include "textset/PropertyPage.h"

class GridControl;
class QLineEdit;
class QPushButton;

class CSetCompFileDlg : public CPropertyPage {
public:
    explicit CSetCompFileDlg(QWidget* parent = nullptr);
    ~CSetCompFileDlg() override;

    QString m_csFileName;
    QString m_csSampleRow;
    QString m_csTitleRow;
    std::vector<int32_t> m_arrLongs;  // the widths, column 1 first
    bool m_bLayoutPresent = false;
    QStringList m_arrSampleLines;
    CMyTypedPtrArray m_arrRows;
    GridControl* m_pGridSample = nullptr;  // 1052
    GridControl* m_pGridWidths = nullptr;  // 1051

    bool OnSetActive() override;
    LRESULT OnWizardNext() override;
    // 1029: check and fit, cut, show.
    void OnBnClickedBtnShowFile();
    BOOL CheckInputData();
    BOOL SetDataToCtrl();
    BOOL SetHeadDataToCtrl();
    // Characters of sample line (1047's number) not yet covered by the widths;
    // std::invalid_argument when 1047 names no line.
    int getLastColLen();
    void OnBnClickedBtnNew();
    void OnBnClickedBtnDel();
    void OnBnKillfocusBtnNew();
    void OnEnKillfocusEdtSampleRow();
    // The widths grid's events.
    void BeforeEditGridFileSet(int row, int col, bool& cancel);
    void AfterEditGridFileSet(int row, int col);
    void KeyDownGridFileSet(int& keyCode, int shift);
    void KeyDownEditGridFileSet(int row, int col, int& keyCode, int shift);

    // Cuts a line by the widths; the last column takes the rest of the line.
    static QStringList CutLine(const QString& line, const std::vector<int32_t>& widths);

protected:
    BOOL OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CutSample();
    void InsertWidth(int row);
    void DeleteWidth(int row);
    QString SampleLine(int number) const;

    QLineEdit* m_edtFileName;   // 1046
    QLineEdit* m_edtTitleRow;   // 1048
    QLineEdit* m_edtSampleRow;  // 1047
    QPushButton* m_btnNew;      // 1030
    CPageTrace m_trace{"CSetCompFileDlg"};
};
