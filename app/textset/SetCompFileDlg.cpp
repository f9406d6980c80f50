/*
 * Implements the fixed-width layout page, page 1 of the wizard. The user enters a sample line
 * number, a title line number and a list of column widths in grid 1051, and the sample file's
 * lines are cut by those widths into grid 1052. m_arrLongs is the only store of the widths: every
 * edit, insert, delete or key action changes it and then rebuilds the widths grid through
 * SetHeadDataToCtrl, which puts width k in row k + 1 with its start position and the sample text
 * it covers. CheckInputData validates the entries and fits the widths to the sample line before
 * CutSample rebuilds m_arrRows, which the exclusion page later reads together with m_pGridSample
 * and m_csTitleRow. Next is refused until CheckInputData passes.
 */
#include "textset/SetCompFileDlg.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <stdexcept>

#include "common/IntegerValue.h"
#include "grid/GridControl.h"
#include "textset/SampleGrid.h"

namespace {

// Key codes and shift states as the grid's key events report them; kShiftCtrl is kShift combined
// with kCtrl.
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;
constexpr int VK_ADD = 107;
constexpr int VK_SUBTRACT = 109;
constexpr int VK_OEM_PLUS = 187;
constexpr int kShift = 1;
constexpr int kShiftCtrl = 3;
constexpr int kCtrl = 2;
constexpr unsigned kGreyColumn = 0xDCDCDC;

// The characters of line from position start (1-based) for width characters:
// the part of that range that lies inside the line.
QString coveredText(const QString& line, int64_t start, int64_t width)
{
    // For the line "ABCDEFG", start 3 and width 4 give first 3, last min(6, 7) = 6, so "CDEF";
    // start 6 and width 4 give last 7, so "FG"; start 9 gives last 7 < first 9, so empty text.
    const int64_t first = std::max<int64_t>(start, 1);
    const int64_t last = std::min<int64_t>(start + width - 1, line.size());
    if (width <= 0 || last < first)
        return QString();
    return line.mid(static_cast<qsizetype>(first - 1), static_cast<qsizetype>(last - first + 1));
}

}  // namespace

CSetCompFileDlg::CSetCompFileDlg(QWidget* parent)
    : CPropertyPage(QStringLiteral("固定長ファイル列設定"), 350, 300, parent)
{
}

CSetCompFileDlg::~CSetCompFileDlg()
{
    // The two event filters exist only after OnInitDialog has run, so they are removed only in
    // that case.
    if (IsInitialized()) {
        m_btnNew->removeEventFilter(this);
        m_edtSampleRow->removeEventFilter(this);
    }
}

BOOL CSetCompFileDlg::OnInitDialog()
{
    const CTemplateLayout& t = Layout();
    t.Label(this, QStringLiteral("ファイル名"), 7, 9, 40);
    m_edtFileName = t.Place(new QLineEdit(this), 1046, 50, 7, 293, 13);
    m_edtFileName->setReadOnly(true);
    t.Label(this, QStringLiteral("見出し行"), 7, 27, 40);
    m_edtTitleRow = t.Place(new QLineEdit(this), 1048, 50, 25, 40, 13);
    t.Label(this, QStringLiteral("サンプル行"), 105, 27, 40);
    m_edtSampleRow = t.Place(new QLineEdit(this), 1047, 148, 25, 40, 13);
    // The filter lets eventFilter see this field lose the focus; the insert button gets the same
    // filter below.
    m_edtSampleRow->installEventFilter(this);

    m_pGridWidths = t.Place(new GridControl(this), 1051, 7, 44, 280, 100);
    m_pGridWidths->PutFormatString(QStringLiteral("NO |^  開始位置 |^　　　文字数  　|^　 　サンプル項目 　　"));
    m_pGridWidths->PutFixedRows(1);
    m_pGridWidths->PutFixedCols(1);
    m_pGridWidths->PutEditable(true);
    m_pGridWidths->PutTabStop(true);
    GridControl* widths = m_pGridWidths;
    // DirectConnection runs each handler inside the grid's emission, so values the handlers set
    // through references (the cancel flag, the key code) reach the grid before it acts on them.
    connect(widths, &GridControl::BeforeEdit, this,
            [this](int row, int col, bool& cancel) { BeforeEditGridFileSet(row, col, cancel); },
            Qt::DirectConnection);
    connect(widths, &GridControl::AfterEdit, this, [this](int row, int col) { AfterEditGridFileSet(row, col); },
            Qt::DirectConnection);
    connect(widths, &GridControl::KeyDown, this,
            [this](int& keyCode, int shift) { KeyDownGridFileSet(keyCode, shift); }, Qt::DirectConnection);
    connect(widths, &GridControl::KeyDownEdit, this,
            [this](int row, int col, int& keyCode, int shift) { KeyDownEditGridFileSet(row, col, keyCode, shift); },
            Qt::DirectConnection);

    m_btnNew = t.Place(new QPushButton(QStringLiteral("挿入"), this), 1030, 293, 44, 50, 14);
    m_btnNew->installEventFilter(this);
    connect(m_btnNew, &QPushButton::clicked, this, [this] { OnBnClickedBtnNew(); });
    auto* del = t.Place(new QPushButton(QStringLiteral("削除"), this), 1032, 293, 62, 50, 14);
    connect(del, &QPushButton::clicked, this, [this] { OnBnClickedBtnDel(); });
    auto* show = t.Place(new QPushButton(QStringLiteral("表示"), this), 1029, 293, 130, 50, 14);
    connect(show, &QPushButton::clicked, this, [this] { OnBnClickedBtnShowFile(); });

    m_pGridSample = t.Place(new GridControl(this), 1052, 7, 150, 336, 143);
    m_pGridSample->PutTabStop(false);
    return CPropertyPage::OnInitDialog();
}

bool CSetCompFileDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Kill-focus: every loss of the focus but to a popup of the control itself.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == m_btnNew)
            OnBnKillfocusBtnNew();
        else if (watched == m_edtSampleRow)
            OnEnKillfocusEdtSampleRow();
    }
    // The filter only observes; passing the event to the base keeps it delivered normally.
    return CPropertyPage::eventFilter(watched, event);
}

QString CSetCompFileDlg::SampleLine(int number) const
{
    // The number is 1-based; a number outside 1 to count gives empty text, so the covered texts
    // are empty and the length counts as 0.
    return number >= 1 && number <= m_arrSampleLines.size() ? m_arrSampleLines.at(number - 1) : QString();
}

QStringList CSetCompFileDlg::CutLine(const QString& line, const std::vector<int32_t>& widths)
{
    return CSampleRow(line, CSampleRow::FixedWidthCells(widths)).Texts();
}

void CSetCompFileDlg::CutSample()
{
    // The old rows are dropped first, so m_arrRows ends with exactly one row per sample line.
    m_arrRows.DeleteAll();
    // One set of cells is built from the current widths and shared by every row.
    const std::shared_ptr<const CSampleRow::Cells> cells = CSampleRow::FixedWidthCells(m_arrLongs);
    for (const QString& line : std::as_const(m_arrSampleLines))
        m_arrRows.Add(std::make_shared<CSampleRow>(line, cells));
}

bool CSetCompFileDlg::OnSetActive()
{
    try {
        // The grid pointers are looked up again by name each time the page becomes active.
        m_pGridWidths = findChild<GridControl*>(QStringLiteral("1051"));
        m_pGridSample = findChild<GridControl*>(QStringLiteral("1052"));
        m_edtFileName->setText(m_csFileName);
        m_edtSampleRow->setText(m_csSampleRow);
        // The widths grid drops to its header row and the sample grid is emptied before both are
        // filled again.
        m_pGridWidths->PutRows(1);
        m_pGridSample->PutRows(0);
        // With a layout present (set by OnWizardNext or by the caller), the stored widths cut the
        // sample again; otherwise the sample grid stays without columns.
        if (m_bLayoutPresent) {
            m_edtTitleRow->setText(m_csTitleRow);
            m_arrRows.DeleteAll();
            if (!m_arrLongs.empty())
                CutSample();
            m_pGridSample->PutCols(static_cast<int>(m_arrLongs.size()));
            SetDataToCtrl();
        } else {
            m_pGridSample->PutCols(0);
        }
        // Runs in both cases; when there are no widths it creates a single width covering the
        // whole sample line.
        SetHeadDataToCtrl();
        SetWizardButtons(PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    } catch (const std::exception& e) {
        m_trace.Error("OnSetActive", e);
        return false;
    }
}

BOOL CSetCompFileDlg::SetDataToCtrl()
{
    try {
        SampleGrid::Fill(*m_pGridSample, m_arrRows, m_csTitleRow);
        return TRUE;
    } catch (const std::exception& e) {
        m_trace.Error("SetDataToCtrl", e);
        return FALSE;
    }
}

BOOL CSetCompFileDlg::SetHeadDataToCtrl()
{
    try {
        // Reads m_csSampleRow, not the edit field; an empty or out-of-range number gives an empty
        // sample.
        const QString sample = SampleLine(IntegerValue(m_csSampleRow));
        if (m_arrLongs.empty())
            m_arrLongs.push_back(static_cast<int32_t>(std::min<qsizetype>(sample.size(), INT32_MAX)));
        GridControl& grid = *m_pGridWidths;
        grid.PutRows(static_cast<int>(m_arrLongs.size()) + 1);
        grid.PutFixedRows(1);
        // Starts are summed in 64 bits; widths 3, 5 and 2 give starts 1, 4 and 9.
        int64_t start = 1;
        for (size_t k = 0; k < m_arrLongs.size(); ++k) {
            const int row = static_cast<int>(k) + 1;
            const int32_t width = m_arrLongs[k];
            grid.PutTextMatrix(row, 0, QString::number(row));
            grid.PutTextMatrix(row, 1, QString::number(start));
            grid.PutTextMatrix(row, 2, QString::number(width));
            grid.PutTextMatrix(row, 3, coveredText(sample, start, width));
            for (int col = 0; col < 4; ++col) {
                grid.Select(row, col);
                // Columns 0 to 2 get one alignment and column 3 another; columns 1 and 3 (start
                // and text) are greyed, and BeforeEditGridFileSet refuses edits in them.
                grid.PutCellAlignment(col < 3 ? 7 : 1);
                if (col == 1 || col == 3)
                    grid.PutCellBackColor(kGreyColumn);
            }
            start += width;
        }
        m_trace.Trace("SetHeadDataToCtrl");
        return TRUE;
    } catch (const std::exception& e) {
        m_trace.Error("SetHeadDataToCtrl", e);
        return FALSE;
    }
}

BOOL CSetCompFileDlg::CheckInputData()
{
    try {
        const int lines = static_cast<int>(m_arrSampleLines.size());
        const QString sample = m_edtSampleRow->text();
        // The checks run in this order: sample empty, sample not a positive whole number, sample
        // beyond the line count, title not digits, title beyond the line count, no widths, a width
        // of 0 or below.
        if (sample.isEmpty()) {
            Message(QStringLiteral("サンプル行を入力してください"));
            m_edtSampleRow->setFocus();
            return FALSE;
        }
        if (!IsDigitsOnly(sample) || IntegerValue(sample) < 1) {
            Message(QStringLiteral("サンプル行は正整数を入力してください"));
            m_edtSampleRow->setFocus();
            return FALSE;
        }
        // The sample number is stored once its format passes, so a later refusal still leaves the
        // new number in m_csSampleRow.
        m_csSampleRow = sample;
        if (IntegerValue(m_csSampleRow) > lines) {
            Message(QStringLiteral("サンプル行は選択ファイル行数（%1）より小さい正数値を入力してください").arg(lines));
            m_edtSampleRow->setFocus();
            return FALSE;
        }
        const QString title = m_edtTitleRow->text();
        // An empty title passes, and so does "0", since it consists of digits only.
        if (!title.isEmpty() && !IsDigitsOnly(title)) {
            Message(QStringLiteral("見出し行は正整数を入力してください"));
            m_edtTitleRow->setFocus();
            return FALSE;
        }
        m_csTitleRow = title;
        if (IntegerValue(m_csTitleRow) > lines) {
            Message(QStringLiteral("見出し行は選択ファイル行数（%1）より小さい正数値を入力してください").arg(lines));
            m_edtTitleRow->setFocus();
            return FALSE;
        }
        if (m_arrLongs.empty()) {
            Message(QStringLiteral("区切情報を入力してください"));
            return FALSE;
        }
        // Widths of 0 and below are refused alike.
        const auto bad = std::find_if(m_arrLongs.begin(), m_arrLongs.end(), [](int32_t w) { return w <= 0; });
        if (bad != m_arrLongs.end()) {
            // The row number in the message is 1-based; a bad third width reports row 3.
            Message(QStringLiteral("区切情報は0以上の数値を入力してください(%1行目)").arg(bad - m_arrLongs.begin() + 1));
            return FALSE;
        }

        // Fit the widths to the sample line: they add up to its length.
        const int64_t length = SampleLine(IntegerValue(m_csSampleRow)).size();
        int64_t sum = 0;
        const size_t count = m_arrLongs.size();
        // For a sample of length 10, widths 3, 4 and 5 give sums 3, 7 and 12; the last width
        // reaches the length and is cut by 2, giving 3, 4 and 3.
        for (size_t k = 0; k < count; ++k) {
            sum += m_arrLongs[k];
            if (sum < length)
                continue;
            if (k + 1 == count) {
                m_arrLongs[k] -= static_cast<int32_t>(sum - length);
                return TRUE;
            }
            // With widths 6, 6 and 6, the sum reaches 12 at the second width, so the user is asked
            // to delete the widths from row 3 on; OK leaves 6 and 4.
            const QString question =
                QStringLiteral("指定文字数の合計はサンプル行文字数を超えています。\n%1行以下の情報を削除します")
                    .arg(k + 2);
            // Cancel refuses the input and leaves the widths unchanged.
            if (Message(question, MB_OKCANCEL) != IDOK)
                return FALSE;
            m_arrLongs[k] -= static_cast<int32_t>(sum - length);
            m_arrLongs.resize(k + 1);
            m_trace.Trace("CheckInputData");
            return TRUE;
        }
        // With widths 3 and 4 the sum stays at 7 below 10, so a width of 3 is appended to cover
        // the rest of the line.
        m_arrLongs.push_back(static_cast<int32_t>(length - sum));
        m_trace.Trace("CheckInputData");
        return TRUE;
    } catch (const std::exception& e) {
        m_trace.Error("CheckInputData", e);
        return FALSE;
    }
}

void CSetCompFileDlg::OnBnClickedBtnShowFile()
{
    try {
        if (!CheckInputData())
            return;
        CutSample();
        m_pGridSample->Clear(1, 1);
        m_pGridSample->PutRows(0);
        // The sample grid gets one column per width before SetDataToCtrl fills it from the rows
        // just cut.
        m_pGridSample->PutCols(static_cast<int>(m_arrLongs.size()));
        SetDataToCtrl();
        SetHeadDataToCtrl();
        // The selection moves to the width column of the last width row.
        m_pGridWidths->PutRow(m_pGridWidths->GetRows() - 1);
        m_pGridWidths->PutCol(2);
        m_trace.Trace("OnBnClickedBtnShowFile");
    } catch (const std::exception& e) {
        m_trace.Error("OnBnClickedBtnShowFile", e);
    }
}

LRESULT CSetCompFileDlg::OnWizardNext()
{
    if (!CheckInputData())
        return -1;
    // OnBnClickedBtnShowFile runs CheckInputData again; the widths already fit by then, so that
    // second pass changes none of them. m_bLayoutPresent makes later activations cut the sample
    // with the stored widths.
    OnBnClickedBtnShowFile();
    m_bLayoutPresent = true;
    return CPropertyPage::OnWizardNext();
}

int CSetCompFileDlg::getLastColLen()
{
    // Reads the edit field rather than m_csSampleRow; the key handlers catch the exception for an
    // out-of-range number.
    const int number = IntegerValue(m_edtSampleRow->text());
    if (number < 1 || number > m_arrSampleLines.size())
        throw std::invalid_argument("sample line out of range");
    int64_t sum = 0;
    for (int32_t width : m_arrLongs)
        sum += width;
    const int64_t length = m_arrSampleLines.at(number - 1).size();
    m_trace.Trace("getLastColLen");
    // For length 10 and widths 3 and 4 the result is 3; once the widths reach the length it is 0,
    // so Return on the last row adds nothing.
    return sum < length ? static_cast<int>(std::min<int64_t>(length - sum, INT32_MAX)) : 0;
}

void CSetCompFileDlg::InsertWidth(int row)
{
    // Inserts a width of 0 before the selected row's width, for example at index 1 for row 2;
    // CheckInputData refuses it until it is edited.
    m_arrLongs.insert(m_arrLongs.begin() + (row - 1), 0);
    SetHeadDataToCtrl();
    m_pGridWidths->PutRow(row);
    m_pGridWidths->PutCol(2);
}

void CSetCompFileDlg::DeleteWidth(int row)
{
    // Deleting the only width leaves m_arrLongs empty, so SetHeadDataToCtrl then creates one width
    // covering the whole sample line.
    m_arrLongs.erase(m_arrLongs.begin() + (row - 1));
    SetHeadDataToCtrl();
    m_pGridWidths->PutCol(2);
    // After the rebuild GetRows() is size + 1; a row equal to it no longer exists, so the
    // selection moves up one row.
    m_pGridWidths->PutRow(row == m_pGridWidths->GetRows() ? row - 1 : row);
}

void CSetCompFileDlg::OnBnClickedBtnNew()
{
    const int row = m_pGridWidths->GetRow();
    if (row < 1 || row > static_cast<int>(m_arrLongs.size()))
        return;  // no width row
    InsertWidth(row);
    m_trace.Trace("OnBnClickedBtnNew");
}

void CSetCompFileDlg::OnBnClickedBtnDel()
{
    const int row = m_pGridWidths->GetRow();
    if (row < 1 || row > static_cast<int>(m_arrLongs.size()))
        return;  // no width row
    DeleteWidth(row);
    m_trace.Trace("OnBnClickedBtnDel");
}

void CSetCompFileDlg::OnBnKillfocusBtnNew()
{
    // Leaving the insert button selects the last width row; leaving the sample row field selects
    // the first; both select the width column.
    m_pGridWidths->PutCol(2);
    m_pGridWidths->PutRow(m_pGridWidths->GetRows() - 1);
    m_trace.Trace("OnBnKillfocusBtnNew");
}

void CSetCompFileDlg::OnEnKillfocusEdtSampleRow()
{
    m_pGridWidths->PutCol(2);
    m_pGridWidths->PutRow(1);
    m_trace.Trace("OnEnKillfocusEdtSampleRow");
}

void CSetCompFileDlg::BeforeEditGridFileSet(int, int col, bool& cancel)
{
    // Start (column 1) and sample text (column 3) are computed from the widths, so edits there are
    // cancelled.
    if (col == 1 || col == 3) {
        cancel = true;
        m_trace.Trace("BeforeEditGridFileSetIF");
        return;
    }
    m_trace.Trace("BeforeEditGridFileSet");
}

void CSetCompFileDlg::AfterEditGridFileSet(int row, int col)
{
    if (row >= 1 && row <= static_cast<int>(m_arrLongs.size()))
        m_arrLongs[static_cast<size_t>(row - 1)] = IntegerValue(m_pGridWidths->GetTextMatrix(row, col));
    SetHeadDataToCtrl();
    m_pGridWidths->PutCol(col);
    m_pGridWidths->PutRow(row);
    m_trace.Trace("AfterEditGridFileSet");
}

void CSetCompFileDlg::KeyDownGridFileSet(int& keyCode, int shift)
{
    try {
        GridControl& grid = *m_pGridWidths;
        const int r = grid.GetRow();
        // Row 0 is the header, and keys there are ignored.
        if (r < 1)
            return;
        const int c = grid.GetCol();
        const bool lastRow = r == grid.GetRows() - 1;
        // Ctrl+Shift with the plus key, or Ctrl with the keypad plus, inserts a width before the
        // current row; Ctrl with the keypad minus deletes the current row's width.
        if ((keyCode == VK_OEM_PLUS && shift == kShiftCtrl) || (keyCode == VK_ADD && shift == kCtrl)) {
            InsertWidth(r);
        } else if (keyCode == VK_SUBTRACT && shift == kCtrl) {
            DeleteWidth(r);
        } else if (keyCode == VK_TAB && shift == 0) {
            // Setting keyCode to 0 consumes the key, so the grid does not act on it as well.
            keyCode = 0;
            // Tab from the width or text column of the last row moves the focus to the insert
            // button, Tab from the start column goes to the width column, and otherwise it goes to
            // the next row's width.
            if (c >= 2 && lastRow) {
                m_btnNew->setFocus(Qt::TabFocusReason);
                return;
            }
            if (c == 1) {
                grid.PutCol(2);
                return;
            }
            if (c >= 2) {
                grid.PutCol(2);
                grid.PutRow(r + 1);
            }
        } else if (keyCode == VK_RETURN && shift == 0) {
            keyCode = 0;
            if (c >= 2 && lastRow) {
                // Return in the last row appends the part of the sample line the widths do not yet
                // cover; for length 10 and widths 3 and 4 it appends 3 and selects the new row.
                const int rest = getLastColLen();
                if (rest < 1)
                    return;
                m_arrLongs.push_back(rest);
                SetHeadDataToCtrl();
                grid.PutRow(r + 1);
                grid.PutCol(2);
                return;
            }
            if (c == 1) {
                grid.PutCol(2);
                return;
            }
            if (c >= 2) {
                grid.PutCol(2);
                grid.PutRow(r + 1);
            }
        } else if (keyCode == VK_TAB && shift == kShift) {
            keyCode = 0;
            // Shift+Tab in the first row goes back to the sample row field, from the text column
            // it returns to the width column, and otherwise it goes to the previous row.
            if (c <= 2 && r == 1) {
                m_edtSampleRow->setFocus(Qt::BacktabFocusReason);
                return;
            }
            if (c == 3) {
                grid.PutCol(2);
                return;
            }
            grid.PutCol(2);
            grid.PutRow(r - 1);
        } else if (keyCode == VK_RETURN && shift == kShift) {
            keyCode = 0;
            // Shift+Return in the first row does nothing.
            if (c <= 2 && r == 1)
                return;
            if (c == 3) {
                grid.PutCol(2);
                return;
            }
            grid.PutCol(2);
            grid.PutRow(r - 1);
        }
        m_trace.Trace("KeyDownGridFileSet");
    } catch (const std::exception& e) {
        m_trace.Error("KeyDownGridFileSet", e);
    }
}

void CSetCompFileDlg::KeyDownEditGridFileSet(int, int, int& keyCode, int shift)
{
    try {
        GridControl& grid = *m_pGridWidths;
        const int r = grid.GetRow();
        const bool lastRow = r == grid.GetRows() - 1;
        // While editing, the column does not matter: Tab and Return move between the width cells,
        // and they leave the grid only at its first or last row.
        if (keyCode == VK_TAB && shift == 0) {
            keyCode = 0;
            if (lastRow) {
                m_btnNew->setFocus(Qt::TabFocusReason);
                return;
            }
            grid.PutCol(2);
            grid.PutRow(r + 1);
        } else if (keyCode == VK_RETURN && shift == 0) {
            keyCode = 0;
            if (lastRow) {
                if (r >= 1 && r <= static_cast<int>(m_arrLongs.size()))
                    m_arrLongs[static_cast<size_t>(r - 1)] = IntegerValue(grid.GetEditText());
                const int rest = getLastColLen();
                if (rest < 1)
                    return;
                const int before = static_cast<int>(m_arrLongs.size());
                m_arrLongs.push_back(rest);
                SetHeadDataToCtrl();
                // The appended width sits at index before, which is grid row before + 1.
                grid.PutRow(before + 1);
                grid.PutCol(2);
                return;
            }
            grid.PutCol(2);
            grid.PutRow(r + 1);
        } else if (keyCode == VK_TAB && shift == kShift) {
            keyCode = 0;
            if (r == 1) {
                m_edtSampleRow->setFocus(Qt::BacktabFocusReason);
                return;
            }
            grid.PutCol(2);
            grid.PutRow(r - 1);
        } else if (keyCode == VK_RETURN && shift == kShift) {
            keyCode = 0;
            if (r == 1)
                return;
            grid.PutCol(2);
            grid.PutRow(r - 1);
        }
        m_trace.Trace("KeyDownEditGridFileSet");
    } catch (const std::exception& e) {
        m_trace.Error("KeyDownEditGridFileSet", e);
    }
}
