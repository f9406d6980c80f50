/*
 * Supplies POSIX versions of a few Windows shell calls: the local application-data folder from
 * XDG_DATA_HOME or the home folder, folder creation with Win32 error codes, and existence checks
 * through stat. Paths go to the system as UTF-8.
 */
#include "win/shell.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString absoluteOrEmpty(const char* value) {
    if (!value || value[0] != '/') return {};
    return QString::fromUtf8(value);
}

// HOME counts only when absolute; otherwise the password entry of the current user is asked.
QString homeFolder() {
    QString home = absoluteOrEmpty(std::getenv("HOME"));
    if (!home.isEmpty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may report no limit as -1, and then a fixed buffer size is used.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return absoluteOrEmpty(found->pw_dir);
    return {};
}

QString localAppDataFolder() {
    QString folder = absoluteOrEmpty(std::getenv("XDG_DATA_HOME"));
    if (folder.isEmpty()) {
        QString home = homeFolder();
        if (home.isEmpty()) return {};
        folder = home + QStringLiteral("/.local/share");
    }
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    return folder;
}

int win32ErrorOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_PATH_NOT_FOUND;
    }
}

}  // namespace

HRESULT SHGetFolderPathW(HWND, int csidl, void*, DWORD, QString& path) {
    path.clear();
    // Only the local application-data folder is known, with or without the create flag.
    if ((csidl & ~CSIDL_FLAG_CREATE) != CSIDL_LOCAL_APPDATA) return E_INVALIDARG;
    QString folder = localAppDataFolder();
    if (folder.isEmpty()) return E_FAIL;
    if (csidl & CSIDL_FLAG_CREATE) {
        int rc = SHCreateDirectoryExW(nullptr, folder, nullptr);
        if (rc != ERROR_SUCCESS && rc != ERROR_ALREADY_EXISTS) return E_FAIL;
    }
    path = folder;
    return S_OK;
}

int SHCreateDirectoryExW(HWND, const QString& path, const void*) {
    if (!path.startsWith(u'/')) return ERROR_BAD_PATHNAME;
    const QByteArray bytes = path.toUtf8();
    struct stat st{};
    // An existing directory answers ERROR_ALREADY_EXISTS and any other existing file
    // ERROR_FILE_EXISTS, before anything is created.
    if (stat(bytes.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;

    // Create every prefix that ends before a separator, then the whole path;
    // an existing folder (made by a racing process, too) is fine on the way.
    for (qsizetype end = 1; end <= bytes.size(); ++end) {
        // For "/a//b" the prefixes made are "/a" and "/a//b": end stops only before a '/' or at
        // the end, and the next check skips a prefix ending in '/'.
        if (end < bytes.size() && bytes[end] != '/') continue;
        if (bytes[end - 1] == '/') continue;
        const QByteArray prefix = bytes.left(end);
        if (mkdir(prefix.constData(), 0777) == 0) continue;
        const int error = errno;
        if (error == EEXIST && stat(prefix.constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        // A prefix that exists but is not a directory makes the path unreachable.
        return error == EEXIST ? ERROR_PATH_NOT_FOUND : win32ErrorOf(error);
    }
    return ERROR_SUCCESS;
}

BOOL PathFileExistsW(const QString& path) {
    if (path.isEmpty()) return FALSE;
    struct stat st{};
    return stat(path.toUtf8().constData(), &st) == 0 ? TRUE : FALSE;
}

BOOL PathIsDirectoryW(const QString& path) {
    if (path.isEmpty()) return FALSE;
    struct stat st{};
    return stat(path.toUtf8().constData(), &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}
