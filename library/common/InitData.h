// The settings object: the values of MOBRIX.INI in the local application-data
// folder (KORVANE/MO-BRIX/MOBRIX.INI). The library reads it once to learn the
// log level; the desktop program reads it at start and writes it at exit.
#pragma once

#include <QString>
#include <span>

class CMBXInitData {
public:
    CMBXInitData() = default;
    virtual ~CMBXInitData() = default;

    // Empties every field of theInitData.
    static void ClearData();
    // Reads the settings file into theInitData. Without a local application-data
    // folder every field stays empty; without the file LogLevel is "ERROR" and
    // only the path is set; a missing key reads as the empty string; a value
    // keeps at most its first 260 characters.
    static void LoadFile();
    // Writes theInitData back to the file (the desktop program defines it).
    static void SaveFile();

    static QString GetProjectDirectory();
    static QString GetProjectName();
    static void SetProjectDirectory(QString directory);
    static void SetProjectName(QString name);

    // One stored value: its section, its key and its field, in file order.
    struct Entry {
        const char16_t* section;
        const char16_t* key;
        QString CMBXInitData::*field;
    };
    static std::span<const Entry> Entries();

    QString m_strIniFilePath;  // full path of the settings file, set by LoadFile
    QString m_strLogLevel;     // "ERROR": error lines only; anything else: trace lines too
    QString m_strProjectDirectory;
    QString m_strProjectName;
    // Page values, carried through unchanged: m_str + page + key.
    QString m_strMaintenanceSearchDirectory;
    QString m_strMaintenanceSearchFile;
    QString m_strCompareSourceDirectory;
    QString m_strCompareCopmareDirectory;  // the key is spelled "CopmareDirectory"
    QString m_strCompareResultDirectory;
    QString m_strCompareEvidenceFileName;
    QString m_strCompareDirHierarchyCount;  // a number, kept as text
    QString m_strEvidenceSourceDirectory;
    QString m_strEvidenceResultDirectory;
    QString m_strEvidenceEvidenceFileName;
};

// The one settings object of this module.
extern CMBXInitData theInitData;
