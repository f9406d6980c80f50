// The registry: a file-backed key/value store with the subset of the Reg*
// API the system uses (HKEY_CLASSES_ROOT and HKEY_CURRENT_USER only).
//
// Where it lives: the folder $MOBRIX_REGISTRY_DIR when set, else
// $XDG_DATA_HOME/KORVANE/registry (~/.local/share/KORVANE/registry when
// XDG_DATA_HOME is unset). One file per hive: "HKEY_CLASSES_ROOT.reg" and
// "HKEY_CURRENT_USER.reg"; ".lock" serialises writers between processes.
//
// File format (UTF-8, one record per line, fields separated by TAB):
//   MOBRIX registry 1                   first line, always
//   K <TAB> seg1 <TAB> seg2 ...         a key, by its path from the hive root
//                                       ("K" alone is the root itself)
//   V <TAB> name <TAB> s <TAB> text     a REG_SZ value of the last K line
//   V <TAB> name <TAB> d <TAB> 1234     a REG_DWORD value (decimal)
// An empty value name is the key's default value. In every field "\\",
// "\t", "\n" and "\r" stand for backslash, tab, line feed and carriage return.
// Blank lines are ignored; anything else makes the file damaged, as does a
// key name that is empty or holds a backslash or a NUL.
//
// Rules:
// - Key and value names compare case-insensitively and keep the case they
//   were created with; subkeys enumerate in case-insensitive name order.
// - Writes take an exclusive flock on ".lock", re-read the hive under the
//   lock, change it and replace the file atomically (temporary file in the
//   same folder, then rename). A registration holds the lock throughout and
//   writes each hive once at its end (registrar.h), so that no reader sees
//   a server's keys missing while they are replaced.
// - A damaged hive file is reported on stderr with its path and every call
//   on that hive fails with ERROR_BADDB; the file is never emptied or rewritten.
// - The registry decides which library code is loaded, so a folder or hive
//   file that is not owned by the current user, or that group or others can
//   write, is refused (stderr message naming it, ERROR_ACCESS_DENIED).
// - Only REG_SZ and REG_DWORD values are stored.
// - Keys nest at most kMaxKeyDepth levels below a hive's root, as on
//   Windows: creating a deeper key fails with ERROR_INVALID_PARAMETER, and a
//   hive file holding one is damaged (ERROR_BADDB).
#pragma once

#include <QString>
#include <cstdint>

#include "com/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))

namespace com {
inline constexpr int kMaxKeyDepth = 512;
}

// Windows error codes the registry answers with.
#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0              // done
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2       // no such key or value
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5        // registry file refused, or key not deletable (has subkeys)
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6       // not an open key
#endif
#ifndef ERROR_OUTOFMEMORY
#define ERROR_OUTOFMEMORY 14         // allocation failed
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87   // bad argument or unsupported value type
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234          // buffer too small; the size needed is returned
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259      // enumeration ended
#endif
#ifndef ERROR_BADDB
#define ERROR_BADDB 1009             // the hive file is damaged
#endif
#ifndef ERROR_CANTREAD
#define ERROR_CANTREAD 1012          // the hive file cannot be read
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013         // the hive file cannot be written
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018       // the open key has been deleted
#endif

#define REG_NONE 0
#define REG_SZ 1
#define REG_DWORD 4

#define REG_OPTION_NON_VOLATILE 0x0
#define REG_CREATED_NEW_KEY 0x1
#define REG_OPENED_EXISTING_KEY 0x2

// Access rights are accepted and ignored: the files' own permissions guard them.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

extern "C" {
// Opens or creates hKey\lpSubKey (all missing keys on the way are created).
// lpClass, dwOptions, samDesired and lpSecurityAttributes are ignored.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, const void* lpSecurityAttributes, PHKEY phkResult,
                     DWORD* lpdwDisposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCloseKey(HKEY hKey);
// REG_SZ: lpData is UTF-16, cbData bytes (a terminating NUL and anything
// after it is dropped). REG_DWORD: cbData must be 4.
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
// As on Windows: *lpcbData in, buffer size; out, bytes stored or needed
// (REG_SZ includes the terminating NUL); ERROR_MORE_DATA when too small;
// lpData null asks for type and size only.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData);
LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
// Deletes lpSubKey with everything below it; a null or empty lpSubKey
// deletes every subkey and value of hKey itself.
LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
// The dwIndex-th subkey name; *lpcchName in, buffer size in characters
// (with NUL); out, characters copied (without NUL). Other outputs unused.
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD* lpcchName, DWORD* lpReserved,
                   LPWSTR lpClass, DWORD* lpcchClass, void* lpftLastWriteTime);
}
#define RegDeleteTree RegDeleteTreeW

namespace com {

// Convenience over the calls above for the runtime and the registrar.
// Reads a REG_SZ value of root\subKey (empty name: the default value).
LONG RegGetString(HKEY root, const QString& subKey, const QString& valueName, QString* out);

// The folder the registry lives in, after applying the environment.
QString RegistryFolder();

}  // namespace com
