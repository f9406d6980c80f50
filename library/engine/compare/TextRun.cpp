// The text run's steps: its records, the comparison loop, the pairing of
// files and the reading of each file's layout and rules from the project.
#include "com/comdef.h"
#include "common/Log.h"
#include "common/PathHelpers.h"
#include "engine/compare/MBXCompare.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"
#include "engine/pairing/FilePairing.h"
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

int CMBXCompare::CompareTextAll() {
    VelmoraCOMMON::FileListing comRows;
    VelmoraCOMMON::GetFilesWithDirectoryKaisou(m_strCompareDirectory, QStringLiteral("*.*"), TRUE, comRows);

    const size_t count = m_arrTextInfo.size();
    if (count > 0 && m_pStatusDlg) {
        m_pStatusDlg->m_nTotal = int(count);
        m_pStatusDlg->ShowWindow();
    }
    for (size_t i = 0; i < count; ++i) {
        CFileTextInfo& record = *m_arrTextInfo[i];
        if (m_pStatusDlg) m_pStatusDlg->UpdateStatus(int(i + 1), 1, VelmoraCOMMON::GetFileName(record.m_strSorPath));
        PumpMessages();
        QString comPath;
        if (!SearchFile(comPath, record.m_strSorPath, record.m_strKey, comRows)) continue;
        record.m_bComFound = TRUE;
        record.m_strComPath = comPath;
        if (CompareText(record)) {
            ++m_nCompareCount;
            if (record.m_bDiffer) ++m_nDifferCount;
        }
        LogRegexGivenUp(record);
        // The workbook needs the lines only when it writes this pair's sheet;
        // parked until then, the run holds one pair's lines at a time.
        m_lineSpill.Park(record.m_arrLines, record.m_parked);
    }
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
    try {
        ClearFileSetting();
        ComRef<IFileIndividualSets> fileSets;
        m_pProject->get_FileIndividualSets(fileSets.put());
        if (!fileSets) {
            TraceF("CMBXCompare::FileSettingRead");
            return false;
        }
        ComRef<IFileIndividualSet> fileSet;
        const HRESULT found =
            fileSets->get_FileIndividualSetByFileName(Bstr(VelmoraCOMMON::GetFileName(path)).GetBSTR(), fileSet.put());
        if (found != S_OK || !fileSet)  // no per-file setting: lines used as read
            return UseFileSetting(nullptr, fileType, delimiter, quote);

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
        return UseFileSetting(&setting, fileType, delimiter, quote);
    } catch (const std::exception& e) {
        TraceCaught(QStringLiteral("CMBXCompare::FileSettingRead"), e);
    }
    return false;
}
