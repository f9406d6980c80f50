// Dialog 357 "除外条件設定": edits one exclusion rule. The caller fills the
// members, runs DoModal and reads them back after IDOK. The expression must
// compile as the run compiles it; the numbers of the chosen kind must be
// positive whole numbers.
#pragma once

#include "textset/TokenMenuDialog.h"

class QButtonGroup;

class CSetCompExcSubDlg : public CTokenMenuDialog {
public:
    explicit CSetCompExcSubDlg(QWidget* parent = nullptr);

    int m_nSetType = 0;  // 0 character range, 1 column, 2 whole line
    QString m_csReg;
    QString m_csStartNo;
    QString m_csLen;
    QString m_csColNo;
    QString m_csMemo;
    QLineEdit* m_edtMemo;  // 1074

    // Clicks on 1067, 1068, 1069: enables the fields of the chosen kind.
    void OnBnClickedRdoType();
    // OK: takes the fields, checks them, closes with IDOK when they pass.
    void OnBnClickedOk();
    // The checks of OK; each refusal shows its message and focuses its field.
    BOOL CheckInputData();
    // Command 32821: runs the expression tester on the expression; its OK
    // hands the tester's expression back, the other fields stay as they were.
    void OnExclusionHelpEvaluator() override;

protected:
    BOOL OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;

private:
    QLineEdit* m_edtStartNo;  // 1071
    QLineEdit* m_edtLen;      // 1072
    QLineEdit* m_edtColNo;    // 1073
    QButtonGroup* m_grpType;  // 1067, 1068, 1069 as 0, 1, 2
};
