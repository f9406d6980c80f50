// Shell folder and file-system helpers as the Windows shell offers them.
// Paths use "/" here; the local application-data folder is the XDG data home.
#pragma once

#include <QString>

#include "com/types.h"

#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_FLAG_CREATE 0x8000

// Win32 error codes answered by SHCreateDirectoryExW and the profile functions.
#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2
#endif
#ifndef ERROR_PATH_NOT_FOUND
#define ERROR_PATH_NOT_FOUND 3
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5
#endif
#ifndef ERROR_FILE_EXISTS
#define ERROR_FILE_EXISTS 80
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87
#endif
#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161
#endif
#ifndef ERROR_ALREADY_EXISTS
#define ERROR_ALREADY_EXISTS 183
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206
#endif

// The folder of a CSIDL into `path`, without a trailing separator.
// CSIDL_LOCAL_APPDATA is $XDG_DATA_HOME when that is an absolute path, else
// $HOME/.local/share (the passwd entry's home when HOME is unset). Answers
// S_OK; E_FAIL when no folder can be determined (path is then emptied);
// E_INVALIDARG for any other CSIDL. CSIDL_FLAG_CREATE creates the folder.
// The owner window and the token are ignored.
HRESULT SHGetFolderPathW(HWND owner, int csidl, void* token, DWORD flags, QString& path);

// Creates an absolute folder with every missing parent. Answers ERROR_SUCCESS;
// ERROR_ALREADY_EXISTS when the folder exists, ERROR_FILE_EXISTS when a
// non-folder has its name, ERROR_BAD_PATHNAME for a relative or empty path,
// ERROR_ACCESS_DENIED, ERROR_FILENAME_EXCED_RANGE or ERROR_PATH_NOT_FOUND.
int SHCreateDirectoryExW(HWND owner, const QString& path, const void* security);

// TRUE when a file or folder of that path exists (links followed).
BOOL PathFileExistsW(const QString& path);

// TRUE when a folder of that path exists (links followed); a file is none.
BOOL PathIsDirectoryW(const QString& path);
