/*
 * Runs the CSV column page. OnInitDialog builds the controls, and OnSetActive fills them from the
 * members, either restoring a stored layout and cutting the sample again, or resetting to tab and
 * double quote. The show button and Next check the inputs, cut every sample line into a CSampleRow
 * by delimiter and quote, and hand the rows to SampleGrid::Fill. m_nDelimiterID and m_nQuotationMK
 * keep the stored choice numbers; shownChoice maps a number outside the list to the first entry
 * only where it is shown or used for cutting.
 */
#include "textset/SetCompCsvDlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "common/IntegerValue.h"
#include "engine/textline/ColmunedString.h"
#include "grid/GridControl.h"
#include "textset/SampleGrid.h"

using ColmunedString::CCsvString;

namespace {

// The choice as the run reads a stored number: unknown numbers are the first.
int shownChoice(int value, int count)
{
    return value >= 0 && value < count ? value : 0;
}

char16_t delimiterOf(int choice, const QString& other)
{
    switch (choice) {
    case 1: return u';';
    case 2: return u',';
    case 3: return u' ';
    // "Other" takes the first character of the stored text; empty text would give the character 0,
    // but CheckInputData refuses an empty text before any cut.
    case 4: return other.isEmpty() ? char16_t(0) : other.at(0).unicode();
    default: return u'\t';
    }
}

char16_t quoteOf(int choice)
{
    switch (choice) {
    case 1: return u'\'';
    case 2: return 0;
    default: return u'"';
    }
}

}  // namespace

CSetCompCsvDlg::CSetCompCsvDlg(QWidget* parent)
    : CPropertyPage(QStringLiteral("CSVファイル列設定"), 350, 300, parent)
{
}

BOOL CSetCompCsvDlg::OnInitDialog()
{
    const CTemplateLayout& t = Layout();
    t.Label(this, QStringLiteral("ファイル名"), 7, 9, 40);
    m_edtFileName = t.Place(new QLineEdit(this), 1046, 50, 7, 293, 13);
    m_edtFileName->setReadOnly(true);

    t.Label(this, QStringLiteral("引用符"), 7, 27, 40);
    m_cmbQuote = t.Place(new QComboBox(this), 1066, 50, 25, 48, 60);
    m_cmbQuote->addItems({QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("無")});
    // The combo keeps the pixel height of 13 dialog units, not the 60 it is placed with.
    m_cmbQuote->setFixedHeight(t.Map(0, 0, 0, 13).height());
    // activated fires only on a user's choice, so the setCurrentIndex calls in OnSetActive leave
    // m_nQuotationMK unchanged.
    connect(m_cmbQuote, &QComboBox::activated, this, [this] { OnCbnSelchangeCmbQuote(); });
    t.Label(this, QStringLiteral("見出し行"), 120, 27, 36);
    m_edtTitleRow = t.Place(new QLineEdit(this), 1048, 158, 25, 40, 13);

    t.Place(new QGroupBox(QStringLiteral("区切り文字"), this), 0, 7, 44, 336, 30);
    m_grpDelimiter = new QButtonGroup(this);
    const char16_t* const names[] = {u"タブ", u"セミコロン", u"カンマ", u"スペース", u"その他"};
    const int xs[] = {15, 55, 108, 155, 207};
    const int widths[] = {36, 50, 42, 48, 36};
    for (int i = 0; i < 5; ++i) {
        auto* radio = t.Place(new QRadioButton(QString::fromUtf16(names[i]), this), 1054 + i, xs[i], 56,
                              widths[i], 10);
        m_grpDelimiter->addButton(radio, i);
        connect(radio, &QRadioButton::clicked, this, [this] { OnBnClickedRdoDelimiter(); });
    }
    m_edtDelimiter = t.Place(new QLineEdit(this), 1050, 245, 54, 24, 13);

    auto* show = t.Place(new QPushButton(QStringLiteral("表示"), this), 1029, 293, 80, 50, 14);
    connect(show, &QPushButton::clicked, this, [this] { OnBnClickedBtnShowFile(); });

    // The grid is not kept here; OnSetActive looks it up again with findChild by the name "1052".
    auto* grid = t.Place(new GridControl(this), 1052, 7, 98, 336, 195);
    grid->PutTabStop(false);
    return CPropertyPage::OnInitDialog();
}

bool CSetCompCsvDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        // checkedId gives -1 when no delimiter button is checked, so m_nDelimiterRadio can be -1.
        m_nDelimiterRadio = m_grpDelimiter->checkedId();
    } else if (QAbstractButton* button = m_grpDelimiter->button(shownChoice(m_nDelimiterRadio, 5))) {
        button->setChecked(true);
    }
    return true;
}

bool CSetCompCsvDlg::OnSetActive()
{
    try {
        m_pGrid = findChild<GridControl*>(QStringLiteral("1052"));
        m_edtFileName->setText(m_csFileName);
        // The rows are emptied before either branch, so a page without a stored layout shows an
        // empty grid.
        m_pGrid->PutRows(0);
        if (m_bLayoutPresent) {
            // The stored delimiter goes to the radio member first because DoDataExchange(false)
            // checks the button from m_nDelimiterRadio.
            m_nDelimiterRadio = m_nDelimiterID;
            UpdateData(false);
            const int shown = shownChoice(m_nDelimiterID, 5);
            // Only the "other" choice puts the stored text into the edit; for other choices the
            // edit keeps its text and is disabled.
            if (shown == 4)
                m_edtDelimiter->setText(m_csDelimiter);
            m_edtDelimiter->setEnabled(shown == 4);
            m_cmbQuote->setCurrentIndex(shownChoice(m_nQuotationMK, 3));
            m_edtTitleRow->setText(m_csTitleRow);
            // If CheckInputData refuses here, for example when the stored title exceeds the
            // sample's line count, a message appears and the grid stays empty.
            OnBnClickedBtnShowFile();
        } else {
            // Without a stored layout, the delimiter and quote members go back to tab and double
            // quote; m_nDelimiterRadio is not reset.
            m_nDelimiterID = 0;
            m_nQuotationMK = 0;
            m_cmbQuote->setCurrentIndex(0);
            m_edtDelimiter->setEnabled(false);
        }
        // The request is queued, so the sheet applies it after this activation has returned.
        SetWizardButtons(PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    } catch (const std::exception& e) {
        m_trace.Error("OnSetActive", e);
        // An exception is traced and refuses the activation.
        return false;
    }
}

void CSetCompCsvDlg::OnBnClickedRdoDelimiter()
{
    UpdateData(true);
    // The choice is stored in m_nDelimiterID at once, not at Next; with no button checked, the
    // value -1 disables the edit.
    m_edtDelimiter->setEnabled(m_nDelimiterRadio == 4);
    m_nDelimiterID = m_nDelimiterRadio;
}

void CSetCompCsvDlg::OnCbnSelchangeCmbQuote()
{
    m_nQuotationMK = m_cmbQuote->currentIndex();
}

BOOL CSetCompCsvDlg::CheckInputData()
{
    try {
        if (m_nDelimiterID == 4) {
            m_csDelimiter = m_edtDelimiter->text();
            // Exactly one character is accepted: "" and ";;" are refused, each with its own
            // message.
            if (m_csDelimiter.isEmpty() || m_csDelimiter.size() > 1) {
                Message(m_csDelimiter.isEmpty() ? QStringLiteral("区切り文字入力してください")
                                                : QStringLiteral("区切り文字は１桁入力してください"));
                m_edtDelimiter->setFocus();
                return FALSE;
            }
        }
        const QString title = m_edtTitleRow->text();
        // An empty title is allowed and means there is no title line.
        if (!title.isEmpty() && !IsDigitsOnly(title)) {
            Message(QStringLiteral("見出し行は1以上の正数値を入力してください"));
            m_edtTitleRow->setFocus();
            return FALSE;
        }
        m_csTitleRow = title;
        const int lines = static_cast<int>(m_arrSampleLines.size());
        // The title may equal the line count: with 10 sample lines, 10 passes and 11 is refused.
        if (IntegerValue(m_csTitleRow) > lines) {
            Message(QStringLiteral("見出し行は選択ファイル行数（%1）より小さい正数値を入力してください").arg(lines));
            m_edtTitleRow->setFocus();
            return FALSE;
        }
        return TRUE;
    } catch (const std::exception& e) {
        m_trace.Error("CheckInputData", e);
        return FALSE;
    }
}

void CSetCompCsvDlg::OnBnClickedBtnShowFile()
{
    try {
        if (!CheckInputData())
            return;
        const char16_t delimiter = delimiterOf(shownChoice(m_nDelimiterID, 5), m_csDelimiter);
        const char16_t quote = quoteOf(shownChoice(m_nQuotationMK, 3));

        m_arrRows.DeleteAll();
        CCsvString work(QString(), 0, 0);
        int columns = 0;
        for (const QString& line : std::as_const(m_arrSampleLines)) {
            work = CCsvString(line, delimiter, quote);
            work.ScanColumns();
            auto cells = std::make_shared<CSampleRow::Cells>();
            const ColmunedString::CFixedColDefs* table = work.Columns();
            // The table's starts are 1-based and become 0-based cell starts, with negative starts
            // and lengths clamped to 0. A column with Start 5 and Length 3 becomes the cell (4,
            // 3).
            if (table && !table->empty()) {
                // columns ends as the largest cell count over all lines, and the grid gets that
                // many columns.
                columns = std::max(columns, static_cast<int>(table->size()));
                cells->reserve(table->size());
                for (const ColmunedString::CFixedColDef& column : *table)
                    cells->push_back({std::max(column.Start - 1, 0), std::max(column.Length, 0)});
            } else {
                cells->push_back({0, 0});  // an empty line: one empty cell
            }
            m_arrRows.Add(std::make_shared<CSampleRow>(line, std::move(cells)));
        }

        // The grid is emptied before the new column count is set and Fill lays the rows in.
        m_pGrid->Clear(1, 0);
        m_pGrid->PutRows(0);
        m_pGrid->PutCols(columns);
        SetDataToCtrl();
    } catch (const std::exception& e) {
        m_trace.Error("OnBnClickedBtnShowFile", e);
    }
}

BOOL CSetCompCsvDlg::SetDataToCtrl()
{
    try {
        SampleGrid::Fill(*m_pGrid, m_arrRows, m_csTitleRow);
        return TRUE;
    } catch (const std::exception& e) {
        m_trace.Error("SetDataToCtrl", e);
        return FALSE;
    }
}

LRESULT CSetCompCsvDlg::OnWizardNext()
{
    // A refusal keeps the page (-1) without cutting; OnBnClickedBtnShowFile checks again before it
    // cuts.
    if (!CheckInputData())
        return -1;
    OnBnClickedBtnShowFile();
    // The flag is set even when the cut threw, since OnBnClickedBtnShowFile catches and traces its
    // own exceptions; coming back then restores the members.
    m_bLayoutPresent = true;
    return CPropertyPage::OnWizardNext();
}
