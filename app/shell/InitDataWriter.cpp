// The settings-file writer: only the desktop program writes MOBRIX.INI.
#include "common/InitData.h"
#include "ShellLog.h"
#include "win/profile.h"
#include "win/shell.h"

void CMBXInitData::SaveFile() {
    try {
        const QString& path = theInitData.m_strIniFilePath;
        const QString folder = path.left(std::max(path.lastIndexOf(u'/'), qsizetype(0)));
        // An empty path (the file was never read) gives no folder: nothing is written.
        if (!PathFileExistsW(folder)) {
            const int rc = SHCreateDirectoryExW(nullptr, folder, nullptr);
            if (rc != ERROR_SUCCESS && rc != ERROR_ALREADY_EXISTS) return;
        }
        for (const Entry& entry : Entries())
            WritePrivateProfileStringW(entry.section, entry.key, theInitData.*entry.field, path);
    } catch (const std::exception& error) {
        LogCaught("CMOBRIXView::SaveFile", error);
    }
}
