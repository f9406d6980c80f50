// Page 352 "除外対象設定", page 2 of both layout wizards: the exclusion rules
// of the setting being laid out on grid 58113 (added, edited and deleted
// through the rule editor), and page 1's cut sample on grid 1052 with every
// cell the run would remove shown grey: lines of a line rule across, the
// cells of a column rule's column. Character ranges are listed, never shown.
//
// The grey is decided by the run's own rule building and rule map, so the
// page greys exactly what the run removes: a rule whose expression does not
// compile greys nothing, nor does a column rule for a column below 1 or
// beyond the sample's columns.
//
// A rule made or edited here stores 0 in the numbers its type does not use
// (a new rule); an edited rule keeps those it had.
#pragma once

#include <QStringList>
#include <vector>

#include "model/settings/TextSet.h"
#include "textset/PageTrace.h"
#include "textset/PropertyPage.h"

class GridControl;
class QLineEdit;

class CSetCompExclusionDlg : public CPropertyPage {
public:
    explicit CSetCompExclusionDlg(QWidget* parent = nullptr);

    // Handed over by the text settings page before the wizard runs;
    // m_arrExclusion is taken back on Finish.
    bool m_bLayoutPresent = false;
    QString m_csFileName;
    std::vector<stTextExclusionSet> m_arrExclusion;  // rule 1 first
    QStringList m_arrSampleLines;
    GridControl* m_pGridRules = nullptr;   // 58113
    GridControl* m_pGridSample = nullptr;  // 1052
    int m_nFileType = 0;  // page 1's kind: 1 separated columns, otherwise fixed widths

    // Copies page 1's cut sample, greys it, enables Back and Finish.
    bool OnSetActive() override;
    // 1030, 1031, 1032: a rule through the rule editor.
    void OnBnClickedBtnAdd();
    void OnBnClickedBtnEdit();
    void OnBnClickedBtnDel();
    // 1029: grey the excluded cells again.
    void OnBnClickedBtnShowFile();
    // The sample grid from page 1 (the sheet's first page); FALSE when page 1
    // has no rows (the grid is then empty) or on an error.
    BOOL SetGridDataToCtrlCsv();
    BOOL SetGridDataToCtrlFile();
    // Greys the cells the rules remove; earlier marks go first.
    BOOL SetBKColor();
    // Writes rule n (from 1) into row n of the rules grid.
    void ShowExcRow(int n);

    // The rules list's text for a rule's position or column.
    static QString Description(const stTextExclusionSet& rule);

protected:
    BOOL OnInitDialog() override;

private:
    // Copies page 1's cut from its sample grid (the member given) with the
    // operation's trace, or its no-data trace when page 1 has no rows.
    template <class Page>
    BOOL CopyFromFirstPage(GridControl* Page::*sampleGrid, const char* operation, const char* noData);

    QLineEdit* m_edtFileName = nullptr;  // 1046
    CPageTrace m_trace{"CSetCompExclusionDlg"};
};
