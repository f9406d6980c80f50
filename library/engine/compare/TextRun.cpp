// The text run's steps: its records, the comparison loop, the pairing of
// files and the reading of each file's layout and rules from the project.
#include <QFileInfo>

#include "com/comdef.h"
#include "common/Log.h"
#include "common/PathHelpers.h"
#include "common/WorkAhead.h"
#include "engine/compare/MBXCompare.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"
#include "engine/pairing/FilePairing.h"
#include "engine/text/MatchAhead.h"
#include "engine/textline/BufferShelf.h"
#include "model/settings/MemberFrame.h"

using namespace settings;

namespace {

void TraceF(const char* text) { WriteLog(QStringLiteral("F"), QString::fromUtf8(text)); }

// One error line for each rule and file where the expression engine gave up
// (too complex, out of stack): such a line is compared as read, not excluded.
void LogRegexGivenUp(const CFileTextInfo& record) {
    for (const auto& [expression, path] : record.m_arrRegexGivenUp)
        WriteLog(QStringLiteral("E"),
                 QStringLiteral("CMBXCompare::CompareText\t正規表現の照合を打ち切りました。該当する行は除外されていません。"
                                "正規表現: %1 ファイル: %2")
                     .arg(expression, path));
}

// A string passed in: a BSTR copy that frees itself.
_bstr_t Bstr(const QString& text) {
    return _bstr_t(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size())), false);
}

QString Text(ITextSet* set, HRESULT (STDMETHODCALLTYPE ITextSet::*getter)(BSTR*)) {
    BstrOut text;
    (set->*getter)(text.put());
    return text.text();
}

}  // namespace

bool CMBXCompare::IsTextFile(const QString& path) {
    VARIANT_BOOL result = VARIANT_FALSE;
    m_pProject->CheckFileExtensionTxt(Bstr(path).GetBSTR(), &result);
    return result != VARIANT_FALSE;
}

bool CMBXCompare::IsImageFile(const QString& path) {
    VARIANT_BOOL result = VARIANT_FALSE;
    m_pProject->CheckFileExtensionImg(Bstr(path).GetBSTR(), &result);
    return result != VARIANT_FALSE;
}

void CMBXCompare::ClearTextRecords() {
    m_arrTextInfo.clear();
    m_lineSpill.Clear();
}

void CMBXCompare::AddTextRecord(const VelmoraCOMMON::FileListRow& row) {
    auto record = std::make_unique<CFileTextInfo>();
    record->m_strSorPath = row.Path;
    record->m_strKey = row.Key;
    m_arrTextInfo.push_back(std::move(record));
}

int CMBXCompare::Compare_Text() {
    m_nCompareCount = 0;
    m_nDifferCount = 0;
    CompareTextAll();
    TraceF("CMBXCompare::Compare_Text");
    return 1;
}

namespace {

// A record prepared ahead of its turn: its pairing, the lines that wrote, and
// what matching the pair made of it.
struct stTurn {
    BOOL Found = FALSE;
    QString ComPath;
    LogLines PairingLog;
    stMatchOutcome Outcome;
};

// What matching a pair holds at its peak, from the sizes of its files: their
// bytes as read, the lines made of them and the lines' matching.
qint64 MatchMemory(const QString& sorPath, const QString& comPath) {
    constexpr qint64 kPerByte = 3;
    return kPerByte * (QFileInfo(sorPath).size() + QFileInfo(comPath).size());
}

}  // namespace

// The pairs are paired, their settings read and their lines matched ahead of
// their turn (common/WorkAhead.h, MatchAhead.h); each record's turn then writes
// what that did.
int CMBXCompare::CompareTextAll() {
    VelmoraCOMMON::FileListing comRows;
    ThrowIfUnreadable(VelmoraCOMMON::ListFolderTree(m_strCompareDirectory, QStringLiteral("比較先フォルダ"), comRows));

    const size_t count = m_arrTextInfo.size();
    if (count > 0 && m_pStatusDlg) {
        m_pStatusDlg->m_nTotal = int(count);
        m_pStatusDlg->ShowWindow();
    }
    const auto pairUp = [&](size_t j, stTurn& turn) -> AheadJob {
        const CFileTextInfo& record = *m_arrTextInfo[j];
        {
            const LogBatch kept(turn.PairingLog);
            turn.Found = SearchFile(turn.ComPath, record.m_strSorPath, record.m_strKey, comRows);
        }
        if (!turn.Found) return {};
        stMatchJob job{record.m_strSorPath, turn.ComPath, ReadSettingAhead(record.m_strSorPath),
                       ReadSettingAhead(turn.ComPath)};
        const qint64 cost = MatchMemory(job.SorPath, job.ComPath);
        return {cost, [&turn, job = std::move(job)]() mutable { turn.Outcome = MatchPair(std::move(job)); }};
    };
    CWorkAhead<stTurn> ahead(count, WorkAheadBudget(), pairUp);
    for (size_t i = 0; i < count; ++i) {
        ahead.Prepare();
        CFileTextInfo& record = *m_arrTextInfo[i];
        if (m_pStatusDlg) m_pStatusDlg->UpdateStatus(int(i + 1), 1, VelmoraCOMMON::GetFileName(record.m_strSorPath));
        PumpMessages();
        stTurn turn = ahead.Take();
        WriteLogLines(turn.PairingLog);
        if (!turn.Found) continue;
        record.m_bComFound = TRUE;
        record.m_strComPath = turn.ComPath;
        stMatchOutcome& outcome = turn.Outcome;
        WriteLogLines(outcome.Log);
        record.m_bDiffer = outcome.Differ;
        record.m_bSorReadable = outcome.SorReadable;
        record.m_bComReadable = outcome.ComReadable;
        record.m_arrRegexGivenUp = std::move(outcome.RegexGivenUp);
        if (outcome.Compared) {
            ++m_nCompareCount;
            if (record.m_bDiffer) ++m_nDifferCount;
        }
        LogRegexGivenUp(record);
        // The workbook needs the lines only when it writes this pair's sheet;
        // parked until then, the run holds the lines of a few pairs at a time.
        if (!outcome.Packed || !m_lineSpill.Store(outcome.Block, record.m_parked))
            record.m_arrLines = std::move(outcome.Lines);
        BufferShelf::GiveBack(outcome.Block);
    }
    BufferShelf::EmptyAll();
    AddCompareOnlyTextRecords(comRows);
    TraceF("CMBXCompare::CompareTextAll");
    return 1;
}

BOOL CMBXCompare::SearchFile(QString& comPath, const QString& sorPath, const QString& sorKey,
                             VelmoraCOMMON::FileListing& comRows) {
    const VelmoraEngine::PairingFolders folders{m_strSourceDirectory, m_strCompareDirectory, m_nDirHierarchyCount};
    return VelmoraEngine::SearchFile(comPath, sorPath, sorKey, comRows, folders);
}

void CMBXCompare::AddCompareOnlyTextRecords(const VelmoraCOMMON::FileListing& comRows) {
    const auto isText = [this](const QString& path) { return IsTextFile(path); };
    for (const QString& path : VelmoraEngine::CompareOnlyPaths(comRows, isText)) {
        auto record = std::make_unique<CFileTextInfo>();
        record->m_strComPath = path;
        m_arrTextInfo.push_back(std::move(record));
    }
}

bool CMBXCompare::FileSettingRead(const QString& path, int32_t& fileType, char16_t& delimiter, char16_t& quote) {
    ClearFileSetting();
    std::optional<stTextFileSetting> setting;
    if (!ReadFileSetting(path, setting)) return false;
    try {
        return UseFileSetting(setting ? &*setting : nullptr, fileType, delimiter, quote);
    } catch (const std::exception& e) {
        TraceCaught(QStringLiteral("CMBXCompare::FileSettingRead"), e);
    }
    return false;
}

stSettingRead CMBXCompare::ReadSettingAhead(const QString& path) {
    stSettingRead read;
    const LogBatch kept(read.Log);
    read.Ok = ReadFileSetting(path, read.Setting);
    return read;
}

bool CMBXCompare::ReadFileSetting(const QString& path, std::optional<stTextFileSetting>& out) {
    try {
        out.reset();
        ComRef<IFileIndividualSets> fileSets;
        m_pProject->get_FileIndividualSets(fileSets.put());
        if (!fileSets) {
            TraceF("CMBXCompare::FileSettingRead");
            return false;
        }
        ComRef<IFileIndividualSet> fileSet;
        const HRESULT found =
            fileSets->get_FileIndividualSetByFileName(Bstr(VelmoraCOMMON::GetFileName(path)).GetBSTR(), fileSet.put());
        if (found != S_OK || !fileSet) return true;  // no per-file setting: lines used as read

        ComRef<ITextSets> textSets;
        m_pProject->get_TextSets(textSets.put());
        if (!textSets) {
            TraceF("CMBXCompare::get_TextSets");
            return false;
        }
        BstrOut code;
        fileSet->get_IndividualSetCD(code.put());
        ComRef<ITextSet> textSet;
        const HRESULT hr = textSets->get_TextSetByCD(Bstr(code.text()).GetBSTR(), textSet.put());
        if (hr != S_OK || !textSet) {
            TraceF("CMBXCompare::get_TextSet");
            return false;
        }

        stTextFileSetting setting;
        setting.FileType = Text(textSet.get(), &ITextSet::get_FileType);
        LONG excCount = 0;
        textSet->get_CountExc(&excCount);
        for (LONG i = 0; i < excCount; ++i) {
            BstrOut reg, memo;
            LONG setType = 0, startNo = 0, len = 0, colNo = 0;
            if (FAILED(textSet->GetExc(i, reg.put(), &setType, &startNo, &len, &colNo, memo.put()))) continue;
            setting.Exc.push_back(
                {reg.text(), int32_t(setType), int32_t(startNo), int32_t(len), int32_t(colNo), memo.text()});
        }
        setting.QuotationMK = Text(textSet.get(), &ITextSet::get_QuotationMK);
        setting.DelimiterID = Text(textSet.get(), &ITextSet::get_DelimiterID);
        setting.Delimiter = Text(textSet.get(), &ITextSet::get_Delimiter);
        LONG fixCount = 0;
        textSet->get_CountFix(&fixCount);
        for (LONG i = 0; i < fixCount; ++i) {
            LONG width = 0;
            if (SUCCEEDED(textSet->GetFix(i, &width))) setting.Fix.push_back(int32_t(width));
        }
        out = std::move(setting);
        return true;
    } catch (const std::exception& e) {
        TraceCaught(QStringLiteral("CMBXCompare::FileSettingRead"), e);
    }
    return false;
}
