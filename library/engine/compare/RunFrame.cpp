// The frame both runs share: input checks, the records of the run's kind,
// the comparison loop, the evidence workbook and the result dialog.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "com/comdef.h"
#include "common/Log.h"
#include "engine/compare/MBXCompare.h"
#include "engine/dialogs/MessageDlg.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"
#include "engine/excel/XlsSaveFailure.h"

namespace {

// A run error: the message shown under "Abnormally Terminated", and what
// the third line reports (empty for most errors).
struct RunError {
    QString Message;
    QString Report;
};

// The message of a caught exception, as the run's 1,024-character buffer holds it.
QString RunMessage(const char* what) { return QString::fromUtf8(what).left(1023); }

// Full paths in UTF-16 code-unit order with "/" weighing as "\\" (0x5C), the
// separator the run's order is defined by: "a1.txt" comes before "a/x.txt".
bool PathBefore(const QString& a, const QString& b) {
    const auto weight = [](QChar c) { return c == u'/' ? char16_t(u'\\') : c.unicode(); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](QChar x, QChar y) { return weight(x) < weight(y); });
}

}  // namespace

// A folder that could not be read ends the run as an error whose message is
// logged with the reason: never "No Differnece" for files that were not seen.
void CMBXCompare::ThrowIfUnreadable(const QString& message) {
    if (!message.isEmpty()) throw std::runtime_error(message.toStdString());
}

QString CMBXCompare::ComparisonReport(const RunSteps& steps) const {
    QString report = (m_nDifferCount > 0 ? QStringLiteral("Some Difference") : QStringLiteral("No Differnece")) +
                     QString::asprintf(" %3d/%3d", int(m_nDifferCount), int(m_nCompareCount));
    const auto& records = m_imageRun.Records;
    if (!steps.TextRun && std::any_of(records.begin(), records.end(), [](const auto& r) { return !r.ResultPath.isEmpty(); }))
        report += QStringLiteral("、結果画像はフォルダ(%1)にあります").arg(QDir::cleanPath(m_imageRun.DeferDir));
    return report;
}

const CMBXCompare::RunSteps CMBXCompare::kTextRun = {
    true,
    &CMBXCompare::IsTextFile,
    &CMBXCompare::ClearTextRecords,
    &CMBXCompare::AddTextRecord,
    &CMBXCompare::Compare_Text,
    &CMBXCompare::CreatTextEvidence,
};

STDMETHODIMP CMBXCompare::ExecuteText() { return RunFrame(kTextRun); }

STDMETHODIMP CMBXCompare::Execute() { return RunFrame(kImageRun); }

HRESULT CMBXCompare::RunFrame(const RunSteps& steps) {
    CRunGuard guard;
    if (!guard.IsEntered()) return E_FAIL;  // a run under way already

    CMessageDlg dlg;
    m_nCompareCount = 0;
    m_nDifferCount = 0;
    bool normal = false;
    QString error;
    QString report;
    try {
        QString message;
        if (!IsProjectFile(message)) throw RunError{message};
        if (m_strSourceDirectory.isEmpty()) throw RunError{QStringLiteral("比較元フォルダが設定されていません")};
        if (!QFileInfo::exists(m_strSourceDirectory))
            throw RunError{QStringLiteral("比較元フォルダ(%1)が存在しません").arg(m_strSourceDirectory)};
        if (m_strCompareDirectory.isEmpty()) throw RunError{QStringLiteral("比較先フォルダが設定されていません")};
        if (m_strEvidenceFile.isEmpty()) throw RunError{QStringLiteral("エビデンスファイルが設定されていません")};

        VelmoraCOMMON::FileListing rows;
        ThrowIfUnreadable(VelmoraCOMMON::ListFolderTree(m_strSourceDirectory, QStringLiteral("比較元フォルダ"), rows));
        if (steps.TextRun)
            std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return PathBefore(a.Path, b.Path); });

        (this->*steps.ClearRecords)();
        for (const VelmoraCOMMON::FileListRow& row : rows)
            if ((this->*steps.IsRunKind)(row.Path)) (this->*steps.AddRecord)(row);

        m_pStatusDlg = std::make_unique<CStatusDlg>();
        m_pStatusDlg->Create();  // shown by the comparison loop

        (this->*steps.CompareAll)();
        m_strFailureCause.clear();
        if (!(this->*steps.WriteEvidence)())
            throw RunError{FollowedByCause(QStringLiteral("エビデンスの作成に失敗しました"), m_strFailureCause),
                           ComparisonReport(steps)};

        CloseStatusDialog();
        dlg.SetMessages(QStringLiteral("Normally Terminated"),
                        m_nDifferCount > 0 ? QStringLiteral("Some Difference") : QStringLiteral("No Differnece"),
                        QString::asprintf("%3d/%3d", int(m_nDifferCount), int(m_nCompareCount)));
        WriteLog(QStringLiteral("F"), QStringLiteral("CMBXCompare::Execute"));
        normal = true;
    } catch (const RunError& e) {
        error = e.Message;
        report = e.Report;
    } catch (const std::exception& e) {
        error = RunMessage(e.what());
        WriteLog(QStringLiteral("E"), QStringLiteral("CMBXCompare::Execute\t") + error);
    } catch (const _com_error& e) {
        error = QString::fromUtf16(e.ErrorMessage()).left(1023);
        WriteLog(QStringLiteral("E"), QStringLiteral("CMBXCompare::Execute\t") + error);
    }

    if (!normal) {
        CloseStatusDialog();
        dlg.SetMessages(QStringLiteral("Abnormally Terminated"), error, report);
    }
    if (steps.TextRun) ClearData();
    dlg.DoModal();
    WriteLog(QStringLiteral("F"), QStringLiteral("CMBXCompare::Execute_End"));
    return normal ? S_OK : E_FAIL;
}
