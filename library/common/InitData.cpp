/*
 * Holds theInitData and fills it from the settings file through profile calls, with static access
 * to the project values. Entries() lists each stored value as section, key and member pointer, so
 * ClearData and LoadFile walk the same list and a value added there is cleared and read with no
 * other change. LoadFile clears first, so a failed or partial load keeps nothing from an earlier
 * one.
 */
#include "common/InitData.h"

#include "common/Log.h"
#include "win/profile.h"
#include "win/shell.h"

// Priority 1000 constructs it before the log globals at 1001 and 1002, so logging during their
// construction can already read the log level.
CMBXInitData theInitData __attribute__((init_priority(1000)));

namespace {
// A value longer than 260 characters is cut to its first 260, the null taking the last place.
constexpr qsizetype kValueBuffer = 261;  // characters, the terminating null included
}

std::span<const CMBXInitData::Entry> CMBXInitData::Entries() {
    // Built once, on the first call; the order is the order of reading.
    static const Entry entries[] = {
        {u"SetMOBRIX", u"LogLevel", &CMBXInitData::m_strLogLevel},
        {u"ProjectDlg", u"ProjectDirectory", &CMBXInitData::m_strProjectDirectory},
        {u"ProjectDlg", u"ProjectName", &CMBXInitData::m_strProjectName},
        {u"MaintenancePage", u"SearchDirectory", &CMBXInitData::m_strMaintenanceSearchDirectory},
        {u"MaintenancePage", u"SearchFile", &CMBXInitData::m_strMaintenanceSearchFile},
        {u"ComparePage", u"SourceDirectory", &CMBXInitData::m_strCompareSourceDirectory},
        {u"ComparePage", u"CopmareDirectory", &CMBXInitData::m_strCompareCopmareDirectory},
        {u"ComparePage", u"ResultDirectory", &CMBXInitData::m_strCompareResultDirectory},
        {u"ComparePage", u"EvidenceFileName", &CMBXInitData::m_strCompareEvidenceFileName},
        {u"ComparePage", u"DirHierarchyCount", &CMBXInitData::m_strCompareDirHierarchyCount},
        {u"CreateEvidencePage", u"SourceDirectory", &CMBXInitData::m_strEvidenceSourceDirectory},
        {u"CreateEvidencePage", u"ResultDirectory", &CMBXInitData::m_strEvidenceResultDirectory},
        {u"CreateEvidencePage", u"EvidenceFileName", &CMBXInitData::m_strEvidenceEvidenceFileName},
    };
    return entries;
}

void CMBXInitData::ClearData() {
    theInitData.m_strIniFilePath.clear();
    for (const Entry& entry : Entries()) (theInitData.*entry.field).clear();
}

void CMBXInitData::LoadFile() {
    ClearData();
    try {
        QString folder;
        // Without the folder the log level stays empty, which WritesTraceLines counts as not
        // "ERROR", so trace lines are written.
        if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder) != S_OK) return;
        theInitData.m_strIniFilePath = folder + QStringLiteral("/KORVANE/MO-BRIX/MOBRIX.INI");
        // The default holds only without the file; with it, a missing LogLevel key reads as the
        // empty string.
        theInitData.m_strLogLevel = QStringLiteral("ERROR");
        // Without the file only the path stays set, so that the program's
        // writer creates the file at exit.
        if (!PathFileExistsW(theInitData.m_strIniFilePath)) return;
        for (const Entry& entry : Entries()) {
            // Zeroed for each entry, so the value read always ends with a null.
            WCHAR buffer[kValueBuffer] = {};
            GetPrivateProfileStringW(entry.section, entry.key, u"", buffer, kValueBuffer,
                                     theInitData.m_strIniFilePath);
            theInitData.*entry.field = QString::fromUtf16(buffer);
        }
    } catch (const std::exception& error) {
        // The values read so far stay in force.
        WriteLog(QStringLiteral("E"), QStringLiteral("CMBXInitData::LoadFile\t") + ExceptionMessage(error));
    }
}

// These act on theInitData alone, never on another instance.
QString CMBXInitData::GetProjectDirectory() { return theInitData.m_strProjectDirectory; }
QString CMBXInitData::GetProjectName() { return theInitData.m_strProjectName; }
void CMBXInitData::SetProjectDirectory(QString directory) { theInitData.m_strProjectDirectory = std::move(directory); }
void CMBXInitData::SetProjectName(QString name) { theInitData.m_strProjectName = std::move(name); }

QString GetLogLevel() { return theInitData.m_strLogLevel; }
