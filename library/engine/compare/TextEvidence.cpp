// The text run's evidence workbook: a results list with one row per file of
// the run, and one detail sheet per compared pair with its lines.
#include <cstring>
#include <iterator>

#include "common/Log.h"
#include "common/PathHelpers.h"
#include "common/TimeValue.h"
#include "engine/compare/MBXCompare.h"
#include "engine/compare/SheetNames.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"
#include "engine/excel/XlsHelpers.h"
#include "engine/excel/XlsWriterSession.h"

namespace {

// A cell's A1 address ("G123"), made without allocating: a detail sheet addresses
// several cells per line.
class Cell {
public:
    // The row digits are written backwards from the end of the buffer, and the column letters are
    // copied in front of them. For example, Cell("AG", 123) fills "123" at the buffer's end and
    // gives the text "AG123" with a size of 5; row 0 still yields "0" because of the do-while.
    Cell(const char* column, size_t row) {
        char digits[24];
        char* first = std::end(digits);
        do *--first = char('0' + row % 10);
        while (row /= 10);
        const size_t letters = std::strlen(column), n = size_t(std::end(digits) - first);  // two letters at most
        std::memcpy(m_text, column, letters);
        std::memcpy(m_text + letters, first, n);
        m_nSize = letters + n;
    }
    // The view points into m_text, so it is valid only while this Cell lives, for example for the
    // duration of the call it is passed to.
    operator QAnyStringView() const { return QLatin1StringView(m_text, qsizetype(m_nSize)); }

private:
    char m_text[32];
    size_t m_nSize;
};

// Every column of the current worksheet 3.0 characters wide.
void NarrowColumns(CXlsWriterSession& xls) {
    IDispatchPtr cells;
    cells.Attach(XlsGetCells(xls.Worksheet()));
    if (cells) XlsSetColumnWidth(cells, 3.0);
}

void SetBoldText(CXlsWriterSession& xls, QAnyStringView address, const QString& text) {
    xls.SetText(address, text);
    xls.MakeBold(address);
}

// A cell in text format ("@") holding text; an empty text leaves it empty.
void SetTextCell(CXlsWriterSession& xls, QAnyStringView address, QAnyStringView text) {
    IDispatchPtr range;
    range.Attach(xls.Range(address));
    // The "@" format keeps numeric-looking text, such as leading zeros, exactly as written instead
    // of letting Excel convert it to a number.
    if (range) XlsSetNumberFormatLocal(range, QStringLiteral("@"));
    if (!text.isEmpty()) xls.SetText(address, text);
}

// The outcome of one file in the results list.
QString Status(const CFileTextInfo& record) {
    // The checks are tried in order and the first one that holds decides the status. Records added
    // only from the compare folder have no source path and leave column H empty.
    if (!record.m_bComFound) return QStringLiteral("比較対象ファイルなし");
    if (!record.m_bDiffer) return QStringLiteral("差異なし");
    if (!record.m_bSorReadable) return QStringLiteral("比較元ファイル異常");
    if (!record.m_bComReadable) return QStringLiteral("比較先ファイル異常");
    return QStringLiteral("差異あり");
}

QString StateLabel(const CategorySor& line) {
    // A whole-line exclusion shows as 一致 whatever its state. An unknown state gives an empty
    // label, and WriteDetailLines then leaves column A blank.
    if (line.m_nExclusion == exclusionLine) return QStringLiteral("一致");
    switch (line.m_nState) {
        case stateDeleted:
            return QStringLiteral("削除");
        case stateEqual:
            return QStringLiteral("一致");
        case stateChanged:
            return QStringLiteral("変更");
        case stateAdded:
            return QStringLiteral("追加");
        default:
            return QString();
    }
}

QString ExclusionLabel(const CategorySor& line) {
    if (line.m_nExclusion == exclusionPart) return QStringLiteral("一部対象外");
    if (line.m_nExclusion == exclusionLine) return QStringLiteral("比較対象外");
    return QString();
}

// One line per row from row 2: state, exclusion, source text, compare text.
void WriteDetailLines(CXlsWriterSession& xls, const CFileTextInfo& record) {
    // Row 1 holds the 元/先 headings that the caller writes.
    size_t row = 2;
    for (const CategorySor& line : record.m_arrLines) {
        const QString state = StateLabel(line);
        if (!state.isEmpty()) xls.SetText(Cell("A", row), state);
        const QString exclusion = ExclusionLabel(line);
        if (!exclusion.isEmpty()) xls.SetText(Cell("C", row), exclusion);
        // An added line has no source text, so its G cell gets the text format but stays empty.
        SetTextCell(xls, Cell("G", row), line.m_nState == stateAdded ? QAnyStringView() : line.m_strSorText.view());
        SetTextCell(xls, Cell("AG", row), line.m_strComText.view());
        ++row;
    }
}

}  // namespace

// The sheets are written through WriteComparisonWorkbook. A failure stores its cause in
// m_strFailureCause, which RunFrame clears beforehand and reports when this returns FALSE.
BOOL CMBXCompare::CreatTextEvidence() {
    const auto write = [&](CXlsWriterSession& xls) {
        // The name actually given is kept so that the summary sheet can be found again at the end.
        const QString summary = xls.NameSheetUniquely(QStringLiteral("比較結果一覧"));
        NarrowColumns(xls);

        const QString now = FormatTimeValue(GetCurrentTimeValue(), QStringLiteral("%Y/%m/%d %H:%M:%S"));
        xls.SetText(QStringLiteral("A1"), QStringLiteral("比較実行日時: ") + now);
        // The folder headings end in '/', so the relative paths under them in columns H and U read
        // as continuations.
        SetBoldText(xls, QStringLiteral("H2"), QStringLiteral("比較元 ") + m_strSourceDirectory + u'/');
        SetBoldText(xls, QStringLiteral("U2"), QStringLiteral("比較先 ") + m_strCompareDirectory + u'/');
        SetBoldText(xls, QStringLiteral("B2"), QStringLiteral("比較結果"));

        // Paths relative to their folder: only the leading folder is taken off.
        size_t row = 3;
        // There is one row per record from row 3, in m_arrTextInfo order. Source-only and
        // compare-only records leave the side they lack empty.
        for (const auto& record : m_arrTextInfo) {
            if (!record->m_strSorPath.isEmpty())
                xls.SetText(Cell("H", row),
                            VelmoraCOMMON::RelativeListedPath(m_strSourceDirectory, record->m_strSorPath));
            if (!record->m_strComPath.isEmpty())
                xls.SetText(Cell("U", row),
                            VelmoraCOMMON::RelativeListedPath(m_strCompareDirectory, record->m_strComPath));
            const QString status = Status(*record);
            xls.SetText(Cell("B", row), status);
            // Any outcome other than no difference is shown in red and bold.
            if (status != QStringLiteral("差異なし")) {
                xls.MakeRed(Cell("B", row));
                xls.MakeBold(Cell("B", row));
            }
            ++row;
        }

        // The progress total becomes the run's compared count. When nothing was compared, the
        // total from the comparison loop is left as it was.
        if (m_nCompareCount > 0 && m_pStatusDlg) m_pStatusDlg->m_nTotal = int(m_nCompareCount);
        int processed = 0;
        for (const auto& record : m_arrTextInfo) {
            // Only a pair with both files found and readable gets a detail sheet.
            if (!record->m_bComFound || !record->m_bSorReadable || !record->m_bComReadable) continue;
            xls.AddWorksheet();
            const QString title = VelmoraCOMMON::GetFileTitle(VelmoraCOMMON::GetFileName(record->m_strSorPath));
            XlsSetName(xls.Worksheet(),
                       DetailSheetName(title, [&](const QString& name) { return xls.IsSheetNameTaken(name); }));
            NarrowColumns(xls);
            SetBoldText(xls, QStringLiteral("G1"), QStringLiteral("元"));
            SetBoldText(xls, QStringLiteral("AG1"), QStringLiteral("先"));
            // This brings back the lines that CompareTextAll parked in m_lineSpill.
            m_lineSpill.Fetch(record->m_parked, record->m_arrLines);
            WriteDetailLines(xls, *record);
            // The parked lines are released again after writing, so at most one parked pair's
            // lines are held at a time. Lines that were never parked stay in place.
            if (record->m_parked.parked) record->m_arrLines = CategorySorList();
            ++processed;
            if (m_pStatusDlg)
                m_pStatusDlg->UpdateStatus(processed, 2, VelmoraCOMMON::GetFileName(record->m_strSorPath));
            // Messages are pumped between sheets to keep the status dialog responsive.
            PumpMessages();
        }

        IDispatchPtr summarySheet;
        summarySheet.Attach(XlsGetItemByName(xls.Sheets(), summary));
        // Reactivating the list sheet makes the workbook open on it rather than on the last detail
        // sheet.
        if (summarySheet) XlsActivate(summarySheet);
    };
    return WriteComparisonWorkbook(m_strEvidenceFile, QStringLiteral("CMBXCompare::CreatTextEvidence"), write,
                                   &m_strFailureCause);
}
