// The image run's evidence workbook: one sheet, a header with the date, the
// two counts and the two folders, then one block per image with its paths,
// evidence texts, the source, compare and result pictures and a status.
#include "common/Log.h"
#include "common/PathHelpers.h"
#include "common/TimeValue.h"
#include "engine/compare/MBXCompare.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"
#include "engine/evidence/InsertImage.h"
#include "engine/excel/XlsHelpers.h"
#include "engine/excel/XlsWriterSession.h"

namespace {

constexpr int kFirstBlockRow = 6;
constexpr int kValidBlockRows = 27;   // room for the pictures
constexpr int kFaultyBlockRows = 5;   // no pictures

QString Cell(const char* column, int row) { return QLatin1String(column) + QString::number(row); }

void MakeRedBold(CXlsWriterSession& xls, const QString& address) {
    xls.MakeRed(address);
    xls.MakeBold(address);
}

// A picture with its top-left corner at the cell's. The pictures of the
// records the comparison loop went through have been read to their end (or
// written, the result bitmaps); the others (compare-only images) are read
// again before they are placed.
void PlacePicture(CXlsWriterSession& xls, const QString& address, const QString& path, bool readByTheRun) {
    double left = 0, top = 0;
    xls.CellPosition(address, left, top);
    if (readByTheRun)
        VelmoraCOMMON::InsertReadImageForXLS(xls.Shapes(), path, left, top);
    else
        VelmoraCOMMON::InsertImageForXLS(xls.Shapes(), path, left, top);
}

}  // namespace

BOOL CMBXCompare::CreatEvidence() {
    const auto write = [&](CXlsWriterSession& xls) {
        xls.NameSheetUniquely(QStringLiteral("エビデンス"));
        {
            IDispatchPtr columnA;
            columnA.Attach(xls.Range(QStringLiteral("A:A")));
            if (columnA) XlsSetColumnWidth(columnA, 16.0);
        }
        xls.TakeShapes();

        const auto& records = m_imageRun.Records;
        if (!records.empty() && m_pStatusDlg) m_pStatusDlg->m_nTotal = int(records.size());
        const auto progress = [this](int n, const QString& file) {
            if (m_pStatusDlg) m_pStatusDlg->UpdateStatus(n, 2, file);
            PumpMessages();
        };

        int row = kFirstBlockRow;
        int missing = 0;  // images with only one side
        for (size_t i = 0; i < records.size(); ++i) {
            const stImageCompareInfo& record = records[i];
            const int n = int(i + 1);
            const bool read = i < m_imageRun.Read;
            xls.SetText(Cell("B", row), VelmoraCOMMON::RelativeListedPath(m_strSourceDirectory, record.SorPath));
            xls.SetText(Cell("K", row), VelmoraCOMMON::RelativeListedPath(m_strCompareDirectory, record.ComPath));
            xls.SetText(Cell("B", row + 1), record.EvidenceString1 + QStringLiteral("     ") + record.EvidenceString2);

            if (!record.SorPath.isEmpty() && record.Valid) PlacePicture(xls, Cell("B", row + 2), record.SorPath, read);

            QString status;
            if (!record.Valid) {
                // Not loaded or not compared: no pictures, counted nowhere.
                progress(n, QString());
                status = QStringLiteral("ファイル異常");
                MakeRedBold(xls, QStringLiteral("A%1:B%1").arg(row));
            } else if (!record.ComPath.isEmpty()) {
                progress(n, VelmoraCOMMON::GetFileName(record.ComPath));
                PlacePicture(xls, Cell("K", row + 2), record.ComPath, read);
                if (record.SorPath.isEmpty()) {
                    status = QStringLiteral("比較元ファイルなし");
                    MakeRedBold(xls, Cell("A", row));
                    ++missing;
                } else {
                    status = QStringLiteral("差異なし");
                }
                if (record.Differ) {
                    // A result bitmap that could not be written: why, in its place.
                    if (record.ResultPath.isEmpty())
                        xls.SetText(Cell("T", row + 2), record.ResultMissing);
                    else
                        PlacePicture(xls, Cell("T", row + 2), record.ResultPath, true);
                    status = QStringLiteral("差異あり");
                    MakeRedBold(xls, QStringLiteral("A%1:K%1").arg(row));
                }
            } else {
                progress(n, VelmoraCOMMON::GetFileName(record.SorPath));
                status = QStringLiteral("比較ファイル無し");
                ++missing;
                MakeRedBold(xls, QStringLiteral("A%1:B%1").arg(row));
            }
            xls.SetText(Cell("A", row), status);
            row += record.Valid ? kValidBlockRows : kFaultyBlockRows;
        }

        const QString now = FormatTimeValue(GetCurrentTimeValue(), QStringLiteral("%Y/%m/%d %H:%M:%S"));
        xls.SetText(QStringLiteral("A1"), QStringLiteral("比較実行日時: ") + now);
        xls.SetText(QStringLiteral("A2"), QStringLiteral("差異あり %1個").arg(m_nDifferCount));
        MakeRedBold(xls, QStringLiteral("A2"));
        xls.SetText(QStringLiteral("A3"), QStringLiteral("比較ファイルなし %1個").arg(missing));
        MakeRedBold(xls, QStringLiteral("A3"));
        xls.SetText(QStringLiteral("B5"), QStringLiteral("比較元"));
        xls.MakeBold(QStringLiteral("B5"));
        xls.SetText(QStringLiteral("C5"), m_strSourceDirectory);
        xls.Fill(QStringLiteral("B5:I5"));
        xls.SetText(QStringLiteral("K5"), QStringLiteral("比較先"));
        xls.MakeBold(QStringLiteral("K5"));
        xls.SetText(QStringLiteral("L5"), m_strCompareDirectory);
        xls.Fill(QStringLiteral("K5:R5"));
        xls.SetText(QStringLiteral("T5"), QStringLiteral("差異"));
        xls.MakeBold(QStringLiteral("T5"));
        xls.Fill(QStringLiteral("T5:AA5"));
    };
    return WriteComparisonWorkbook(m_strEvidenceFile, QStringLiteral("CMBXCompare::CreatEvidence"), write,
                                   &m_strFailureCause);
}
