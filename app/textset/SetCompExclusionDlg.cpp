/*
 * Implements the exclusion page of the layout wizard. It builds the page's controls, lists the
 * rules in the rules grid, copies page 1's cut sample into the sample grid when the page becomes
 * active, and greys the cells the rules would remove. The add, edit and delete handlers keep
 * m_arrExclusion and the rules grid aligned, with rule n in grid row n below the single header
 * row. SetBKColor reads the sample grid's row and column counts, so it has to run after the copy.
 * Most operations catch std::exception and trace it rather than passing it on.
 */
#include "textset/SetCompExclusionDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <stdexcept>

#include "common/IntegerValue.h"
#include "engine/textline/ExcludeInfo.h"
#include "grid/GridControl.h"
#include "textset/SetCompCsvDlg.h"
#include "textset/SetCompExcSubDlg.h"
#include "textset/SetCompFileDlg.h"

using ExcludeInfo::CExcludeInfo;

namespace {

constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kGrey = 0xDCDCDC;

// Drawing resumes however a bulk change of the grid ends.
class RedrawOff {
public:
    // Turns drawing off on construction and back on in the destructor, so drawing also resumes
    // when an exception leaves the scope.
    explicit RedrawOff(GridControl& grid) : m_grid(grid) { m_grid.PutRedraw(0); }
    ~RedrawOff() { m_grid.PutRedraw(1); }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    GridControl& m_grid;
};

// A rule without a detail counts as detailtypeUnkown; the same value is used both for sorting and
// for choosing how to grey.
int32_t typeOf(const CExcludeInfo* rule)
{
    return rule->Detail() ? rule->Detail()->Type() : ExcludeInfo::detailtypeUnkown;
}

// Page 1 of the sheet as the page of the kind given.
template <class Page>
Page& firstPage(const CPropertyPage& self)
{
    IWizardSheet* sheet = self.GetSheet();
    // dynamic_cast yields null when page 0 is not of the requested kind, for example a fixed-width
    // page asked for as the CSV page; that case and a missing sheet both throw, and the callers
    // catch and trace the exception.
    auto* page = sheet ? dynamic_cast<Page*>(sheet->GetPage(0)) : nullptr;
    if (!page)
        throw std::logic_error("the sheet has no layout page before this one");
    return *page;
}

// The dialog's entries written into `rule`; numbers its type does not use keep their values.
void takeEntries(const CSetCompExcSubDlg& dlg, stTextExclusionSet& rule)
{
    rule.SetType = dlg.m_nSetType;
    rule.Reg = dlg.m_csReg;
    rule.Memo = dlg.m_csMemo;
    // Type 2 changes none of the numbers, and each other type converts only its own fields with
    // IntegerValue.
    if (rule.SetType == 0) {
        rule.StartNo = IntegerValue(dlg.m_csStartNo);
        rule.Len = IntegerValue(dlg.m_csLen);
    } else if (rule.SetType == 1) {
        rule.ColNo = IntegerValue(dlg.m_csColNo);
    }
}

}  // namespace

CSetCompExclusionDlg::CSetCompExclusionDlg(QWidget* parent)
    : CPropertyPage(QStringLiteral("除外対象設定"), 350, 300, parent)
{
}

BOOL CSetCompExclusionDlg::OnInitDialog()
{
    const CTemplateLayout& t = Layout();
    t.Label(this, QStringLiteral("ファイル名"), 7, 9, 40);
    m_edtFileName = t.Place(new QLineEdit(this), 1046, 50, 7, 293, 13);
    m_edtFileName->setReadOnly(true);

    m_pGridRules = t.Place(new GridControl(this), 58113, 7, 25, 336, 88);
    // The format string gives the rules grid one unlabelled fixed column and three headed columns
    // (expression, position or column, memo), which ShowExcRow fills as columns 1 to 3.
    m_pGridRules->PutFormatString(
        QStringLiteral("   |^  行の指定<正規表現>  |^     　　位置・列指定  　　  　|^ 　設定メモ 　"));
    m_pGridRules->PutFixedRows(1);
    m_pGridRules->PutFixedCols(1);

    // Places a 50 by 14 button at y 117 and routes its click to the given member handler.
    const auto button = [&](const char16_t* text, int id, int x, void (CSetCompExclusionDlg::*handler)()) {
        auto* b = t.Place(new QPushButton(QString::fromUtf16(text), this), id, x, 117, 50, 14);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button(u"追加", 1030, 7, &CSetCompExclusionDlg::OnBnClickedBtnAdd);
    button(u"編集", 1031, 61, &CSetCompExclusionDlg::OnBnClickedBtnEdit);
    button(u"削除", 1032, 115, &CSetCompExclusionDlg::OnBnClickedBtnDel);
    button(u"表示", 1029, 293, &CSetCompExclusionDlg::OnBnClickedBtnShowFile);

    m_pGridSample = t.Place(new GridControl(this), 1052, 7, 136, 336, 157);

    m_edtFileName->setText(m_csFileName);
    // Only the header row remains here, so for each n in the loop below n equals GetRows() and
    // ShowExcRow takes its AddItem branch, appending the rules in order.
    m_pGridRules->PutRows(1);
    if (m_bLayoutPresent) {
        for (int n = 1; n <= static_cast<int>(m_arrExclusion.size()); ++n)
            ShowExcRow(n);
    }
    return CPropertyPage::OnInitDialog();
}

bool CSetCompExclusionDlg::OnSetActive()
{
    try {
        // Page 1 is the CSV page only when m_nFileType is 1; any other value reads page 1 as the
        // fixed-width page.
        if (m_nFileType == 1)
            SetGridDataToCtrlCsv();
        else
            SetGridDataToCtrlFile();
        // Greying comes after the copy because it reads the sample grid's counts; if the copy left
        // the grid without rows, SetBKColor returns at once.
        SetBKColor();
        SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        m_trace.Trace("OnSetActive");
        return CPropertyPage::OnSetActive();
    } catch (const std::exception& e) {
        m_trace.Error("OnSetActive", e);
        return false;
    }
}

namespace {

// Copies page 1's rows, counts and column widths into the sample grid.
// False when page 1 has no rows: the grid is left without rows and columns.
bool copySample(GridControl& to, const GridControl& from, const CMyTypedPtrArray& rows, const QString& titleRow)
{
    // An empty title row gives 0, which never equals i + 1, so no line is copied into the title
    // row.
    const int title = titleRow.isEmpty() ? 0 : IntegerValue(titleRow);
    if (rows.GetSize() == 0) {
        to.PutRows(0);
        to.PutCols(0);
        return false;
    }
    // Emptied by Rows = 0 rather than by Clear: Clear keeps the header rows,
    // and with them the title line of an earlier cut.
    to.PutRows(0);
    // Rows 0 and 1 are fixed: row 0 numbers the columns and row 1 holds the title line, so data
    // line i goes to row i + 2.
    to.PutRows(from.GetRows());
    to.PutCols(from.GetCols());
    to.PutFixedRows(2);
    to.PutFixedCols(0);
    const int cols = to.GetCols();
    for (int c = 0; c < cols; ++c) {
        // Column index 2 gets the header "3列目".
        to.PutTextMatrix(0, c, QStringLiteral("列目").prepend(QString::number(c + 1)));
        to.Select(0, c);
        to.PutCellAlignment(4);
    }
    RedrawOff redraw(to);
    // Both the cut rows and the grid's data rows limit the lines shown; for example, 10 cut rows
    // in a 7-row grid show 5.
    const int shownRows = std::min(rows.GetSize(), to.GetRows() - 2);
    for (int i = 0; i < shownRows; ++i) {
        // The grid shows the row's cells as it draws them.
        to.PutRowSource(i + 2, rows.GetAt(i));
        // With a title row of 3, the third cut row appears both in data row 4 and in title row 1.
        if (title == i + 1)
            to.PutRowSource(1, rows.GetAt(i));
    }
    if (shownRows > 0) {
        // Widths are copied only for the columns the first cut row has, and never for more than
        // the grid's columns.
        const int widths = std::min(rows.GetAt(0)->GetSize(), cols);
        for (int j = 0; j < widths; ++j)
            to.PutColWidth(j, from.GetColWidth(j));
    }
    return true;
}

}  // namespace

BOOL CSetCompExclusionDlg::SetGridDataToCtrlCsv()
{
    // On the CSV page the cut is held in the grid member m_pGrid.
    return CopyFromFirstPage(&CSetCompCsvDlg::m_pGrid, "SetGridDataToCtrlCsv", "SetGridDataToCtrlCsv_NOData");
}

BOOL CSetCompExclusionDlg::SetGridDataToCtrlFile()
{
    return CopyFromFirstPage(&CSetCompFileDlg::m_pGridSample, "SetGridDataToCtrlFile",
                             "SetGridDataToCtrlFile_NOData");
}

template <class Page>
BOOL CSetCompExclusionDlg::CopyFromFirstPage(GridControl* Page::*sampleGrid, const char* operation,
                                             const char* noData)
{
    try {
        Page& page = firstPage<Page>(*this);
        // The member pointer picks which grid of page 1 holds the cut; a null grid means page 1
        // has not built its controls, and that is treated as an error.
        if (!(page.*sampleGrid))
            throw std::logic_error("the layout page has no sample grid yet");
        if (!copySample(*m_pGridSample, *(page.*sampleGrid), page.m_arrRows, page.m_csTitleRow)) {
            m_trace.Trace(noData);
            return FALSE;
        }
        m_trace.Trace(operation);
        return TRUE;
    } catch (const std::exception& e) {
        m_trace.Error(operation, e);
        return FALSE;
    }
}

BOOL CSetCompExclusionDlg::SetBKColor()
{
    try {
        GridControl& grid = *m_pGridSample;
        const int rows = grid.GetRows();
        const int cols = grid.GetCols();
        // With no sample lines or an empty grid there is nothing to grey, and the result still
        // counts as success.
        if (m_arrSampleLines.isEmpty() || rows == 0)
            return TRUE;

        // The run's own rules: one compiled expression per distinct text; a
        // rule of an unknown type or with an expression that does not compile
        // is left out, as the run leaves it out.
        ExcludeInfo::MapRegExpToExcludeInfos map;
        for (const stTextExclusionSet& rule : m_arrExclusion) {
            // The rules are rebuilt from their stored fields on every call, so additions, edits
            // and deletions made since the last call all take effect.
            const ExcludeInfo::stRuleRecord record{rule.Reg,   rule.SetType, rule.StartNo,
                                                   rule.Len,   rule.ColNo,   rule.Memo};
            if (CExcludeInfo* built = ExcludeInfo::BuildRule(record))
                map.Add(built);
        }

        RedrawOff redraw(grid);
        // Every data cell is reset first, so grey left by a rule that has since been deleted or
        // edited disappears; rows 0 and 1 keep their colours.
        if (rows > 2 && cols > 0)
            grid.PutCell(GridControl::CellBackColor, 2, 0, rows - 1, cols - 1, kWhite);
        ExcludeInfo::CExcludeInfoPtrs selected;
        // Sample line k is grid row k + 2, and lines beyond the grid's data rows are not checked.
        const int lines = std::min(static_cast<int>(m_arrSampleLines.size()), rows - 2);
        for (int k = 0; k < lines && cols > 0; ++k) {
            if (!map.Collect(m_arrSampleLines.at(k), selected))
                continue;
            // Sorting by descending type keeps rules of one type together. The loop greys the
            // whole line and stops at a row rule, greys one cell for each column rule, and stops
            // at the first rule of any other type, so which rules are reached follows the order of
            // the type values.
            std::stable_sort(selected.begin(), selected.end(),
                             [](const CExcludeInfo* a, const CExcludeInfo* b) { return typeOf(a) > typeOf(b); });
            for (const CExcludeInfo* rule : selected) {
                const int32_t type = typeOf(rule);
                if (type == ExcludeInfo::detailtypeRow) {
                    grid.PutCell(GridControl::CellBackColor, k + 2, 0, k + 2, cols - 1, kGrey);
                    break;
                }
                if (type != ExcludeInfo::detailtypeColumn)
                    break;
                // A column below 1 or beyond the cut is removed by nothing.
                const int32_t column = static_cast<const ExcludeInfo::CDetailColumn*>(rule->Detail())->m_Column;
                // Column 3 in a 5-column grid greys grid column 2 of the row; column 0 or 6 greys
                // nothing.
                if (column >= 1 && column <= cols)
                    grid.PutCell(GridControl::CellBackColor, k + 2, column - 1, k + 2, column - 1, kGrey);
            }
        }
        m_trace.Trace("SetBKColor");
        return TRUE;
    } catch (const std::exception& e) {
        m_trace.Error("SetBKColor", e);
        return FALSE;
    }
}

QString CSetCompExclusionDlg::Description(const stTextExclusionSet& rule)
{
    // For example, type 0 with StartNo 5 and Len 3 gives "位置指定 5文字目から3文字", and an unknown type
    // gives empty text.
    switch (rule.SetType) {
    case 0:
        return QStringLiteral("位置指定 ") + QString::number(rule.StartNo) + QStringLiteral("文字目から") +
               QString::number(rule.Len) + QStringLiteral("文字");
    case 1:
        return QStringLiteral("列指定 ") + QString::number(rule.ColNo) + QStringLiteral("列目");
    case 2:
        return QStringLiteral("すべて");
    default:
        return QString();
    }
}

void CSetCompExclusionDlg::ShowExcRow(int n)
{
    try {
        // n is 1-based; at() throws for n outside 1 to size, and the exception is caught and
        // traced below.
        const stTextExclusionSet& rule = m_arrExclusion.at(static_cast<size_t>(n - 1));
        const QString description = Description(rule);
        // A row that already exists is overwritten cell by cell. Otherwise AddItem inserts row n
        // from tab-separated text, and the leading tab leaves the fixed column empty.
        if (n < m_pGridRules->GetRows()) {
            m_pGridRules->PutTextMatrix(n, 1, rule.Reg);
            m_pGridRules->PutTextMatrix(n, 2, description);
            m_pGridRules->PutTextMatrix(n, 3, rule.Memo);
        } else {
            m_pGridRules->AddItem(QStringLiteral("\t") + rule.Reg + QStringLiteral("\t") + description +
                                      QStringLiteral("\t") + rule.Memo,
                                  n);
        }
        m_trace.Trace("ShowExcRow");
    } catch (const std::exception& e) {
        m_trace.Error("ShowExcRow", e);
    }
}

void CSetCompExclusionDlg::OnBnClickedBtnAdd()
{
    CSetCompExcSubDlg dlg(this);
    // A new rule opens in the editor as type 0, a character range.
    dlg.m_nSetType = 0;
    if (dlg.DoModal() != IDOK)
        return;
    stTextExclusionSet rule;
    takeEntries(dlg, rule);
    m_arrExclusion.push_back(rule);
    // The new rule is last, so its row number is the new size.
    ShowExcRow(static_cast<int>(m_arrExclusion.size()));
}

void CSetCompExclusionDlg::OnBnClickedBtnEdit()
{
    try {
        // Row 0 is the header, so the valid selections are 1 to size, and row r maps to rule r -
        // 1.
        const int r = m_pGridRules->GetRow();
        if (r < 1 || r > static_cast<int>(m_arrExclusion.size())) {
            Message(QStringLiteral("編集行を選択してください"));
            return;
        }
        stTextExclusionSet& rule = m_arrExclusion.at(static_cast<size_t>(r - 1));
        CSetCompExcSubDlg dlg(this);
        dlg.m_csReg = rule.Reg;
        dlg.m_nSetType = rule.SetType;
        // Only the numbers the rule's type uses go into the editor; takeEntries then leaves the
        // other numbers unchanged in the rule.
        if (rule.SetType == 0) {
            dlg.m_csStartNo = QString::number(rule.StartNo);
            dlg.m_csLen = QString::number(rule.Len);
        } else if (rule.SetType == 1) {
            dlg.m_csColNo = QString::number(rule.ColNo);
        }
        dlg.m_csMemo = rule.Memo;
        // On cancel the rule and its row stay as they were.
        if (dlg.DoModal() == IDOK) {
            takeEntries(dlg, rule);
            ShowExcRow(r);
        }
        m_trace.Trace("OnBnClickedBtnEdit");
    } catch (const std::exception& e) {
        m_trace.Error("OnBnClickedBtnEdit", e);
    }
}

void CSetCompExclusionDlg::OnBnClickedBtnDel()
{
    const int r = m_pGridRules->GetRow();
    if (r < 1 || r > static_cast<int>(m_arrExclusion.size())) {
        Message(QStringLiteral("削除行を選択してください"));
        return;
    }
    // For row 3 the confirmation reads "3行目を削除します。", and only OK deletes the rule.
    if (Message(QString::number(r) + QStringLiteral("行目を削除します。"), MB_OKCANCEL) != IDOK)
        return;
    // Erasing at the same index in both the vector and the grid keeps rule n in row n for every
    // rule after the deleted one.
    m_arrExclusion.erase(m_arrExclusion.begin() + (r - 1));
    m_pGridRules->RemoveItem(r);
}

void CSetCompExclusionDlg::OnBnClickedBtnShowFile()
{
    // Re-greys from the current rules without copying page 1 again.
    SetBKColor();
    m_trace.Trace("OnBnClickedBtnShowFile");
}
