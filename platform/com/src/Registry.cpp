// The Reg* calls over the hive files. An open key is its hive and path;
// every call looks the path up in the hive as it is on disk now.
#include <QStringList>
#include <cstring>
#include <mutex>
#include <set>

#include "RegistryStore.h"
#include "com/registry.h"

using com::internal::Hive;
using com::internal::RegNode;
using com::internal::RegValue;

struct HKEY__ {
    Hive hive;
    QStringList path;
};

namespace {

// Guards openKeys. It is taken for every lookup, insert and erase of a handle.
std::mutex handleMutex;
// Handles given out by newHandle and not yet closed. resolve dereferences a handle only after
// finding it here, so a closed or unknown handle gives ERROR_INVALID_HANDLE.
std::set<HKEY> openKeys;

// Copies out the hive and path under the lock. The caller can then use them after the lock is
// dropped, even if another thread closes the handle meanwhile.
bool resolve(HKEY key, Hive* hive, QStringList* path) {
    // The two predefined roots are never in openKeys. They stand for a hive's root, which is an
    // empty path.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) {
        *hive = key == HKEY_CLASSES_ROOT ? Hive::ClassesRoot : Hive::CurrentUser;
        path->clear();
        return true;
    }
    std::lock_guard lock(handleMutex);
    if (!openKeys.count(key)) return false;
    *hive = key->hive;
    *path = key->path;
    return true;
}

// Backslash-separated parts with empty parts dropped, so "a\\\\b\\" gives ["a", "b"]. Null or
// empty gives an empty list, meaning the key itself.
QStringList split(LPCWSTR subKey) {
    if (!subKey) return {};
    return QString::fromUtf16(subKey).split(u'\\', Qt::SkipEmptyParts);
}

// The handle is registered before the caller gets it, so every handle a caller holds can be
// resolved and closed.
LONG newHandle(Hive hive, const QStringList& path, PHKEY result) {
    try {
        HKEY key = new HKEY__{hive, path};
        std::lock_guard lock(handleMutex);
        openKeys.insert(key);
        *result = key;
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

// Runs `read` on the open key's node; ERROR_KEY_DELETED when it is gone.
template <class Fn>
LONG readKey(HKEY key, Fn read) {
    Hive hive;
    QStringList path;
    if (!resolve(key, &hive, &path)) return ERROR_INVALID_HANDLE;
    // Holding the shared tree keeps it alive while `read` runs, even if a newer tree replaces it
    // in the cache.
    std::shared_ptr<const RegNode> root;
    if (LONG err = com::internal::ReadHive(hive, &root)) return err;
    const RegNode* node = root->find(path);
    return node ? read(*node) : ERROR_KEY_DELETED;
}

// The path comes from the handle before locking. The node is looked up again inside UpdateHive's
// callback, on the hive read under the lock, so a key deleted by another process is seen as
// ERROR_KEY_DELETED.
template <class Fn>
LONG updateKey(HKEY key, Fn change) {
    Hive hive;
    QStringList path;
    if (!resolve(key, &hive, &path)) return ERROR_INVALID_HANDLE;
    return com::internal::UpdateHive(hive, [&](RegNode& root, bool* changed) -> LONG {
        RegNode* node = root.find(path);
        return node ? change(*node, changed) : ERROR_KEY_DELETED;
    });
}

}  // namespace

extern "C" {

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM, const void*, PHKEY phkResult,
                     DWORD* lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Hive hive;
    QStringList path;
    if (!resolve(hKey, &hive, &path)) return ERROR_INVALID_HANDLE;
    const QStringList sub = split(lpSubKey);
    // Keeps keys within the depth that parse accepts back. For example, a handle 3 deep with
    // "a\\b" gives 5.
    if (path.size() + sub.size() > com::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    bool created = false;
    // Walks each part, reusing an existing child whatever its case and creating only missing ones.
    // If every part exists, *changed stays false and nothing is written.
    LONG err = updateKey(hKey, [&](RegNode& node, bool* changed) -> LONG {
        RegNode* at = &node;
        for (const QString& part : sub) {
            RegNode* next = at->child(part);
            if (!next) {
                // The map key is the folded name; the node keeps the caller's spelling.
                next = &at->subkeys[com::internal::FoldName(part)];
                next->name = part;
                created = *changed = true;
            }
            at = next;
        }
        return ERROR_SUCCESS;
    });
    if (err) return err;
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    // The handle keeps the caller's spelling. Later lookups fold case, so it still finds keys
    // stored in another case.
    return newHandle(hive, path + sub, phkResult);
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Hive hive;
    QStringList path;
    if (!resolve(hKey, &hive, &path)) return ERROR_INVALID_HANDLE;
    const QStringList sub = split(lpSubKey);
    // Only checks existence now; the key may be deleted later, and the handle then gives
    // ERROR_KEY_DELETED.
    LONG err = readKey(hKey, [&](const RegNode& node) -> LONG {
        return node.find(sub) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (err) return err;
    return newHandle(hive, path + sub, phkResult);
}

LONG RegCloseKey(HKEY hKey) {
    // Closing a predefined root does nothing and succeeds.
    if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    {
        std::lock_guard lock(handleMutex);
        // Erasing first means a second close of the same handle fails here and never deletes it
        // twice.
        if (!openKeys.erase(hKey)) return ERROR_INVALID_HANDLE;
    }
    delete hKey;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    RegValue v;
    // A null name becomes the empty name, that is, the key's default value.
    v.name = lpValueName ? QString::fromUtf16(lpValueName) : QString();
    v.type = dwType;
    if (dwType == REG_SZ) {
        // Null data with zero size stores empty text. The loop below then reads nothing.
        if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
        const auto* text = reinterpret_cast<const char16_t*>(lpData);
        qsizetype n = 0;
        while (n < qsizetype(cbData / sizeof(char16_t)) && text[n]) ++n;  // up to the first NUL
        v.text = QString::fromUtf16(text, n);
    } else if (dwType == REG_DWORD) {
        // A DWORD must be exactly 4 bytes.
        if (!lpData || cbData != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
        std::memcpy(&v.number, lpData, sizeof(DWORD));
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    return updateKey(hKey, [&](RegNode& node, bool* changed) -> LONG {
        if (RegValue* old = node.value(v.name)) {
            // An identical value leaves *changed false, so the file is not rewritten. A replaced
            // value keeps its place but takes the new name's spelling.
            if (old->type == v.type && old->text == v.text && old->number == v.number) return ERROR_SUCCESS;
            *old = v;
        } else {
            node.values.push_back(v);
        }
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD*, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    // lpData without lpcbData leaves no way to know the buffer's size.
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    const QString name = lpValueName ? QString::fromUtf16(lpValueName) : QString();
    return readKey(hKey, [&](const RegNode& node) -> LONG {
        const RegValue* v = node.value(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        // Text needs room for a terminating NUL: "abc" needs 8 bytes.
        const DWORD needed = v->type == REG_SZ ? DWORD((v->text.size() + 1) * sizeof(char16_t)) : DWORD(sizeof(DWORD));
        if (lpType) *lpType = v->type;
        // With no buffer, this is only a size query; it succeeds and reports the needed size.
        if (!lpData) {
            if (lpcbData) *lpcbData = needed;
            return ERROR_SUCCESS;
        }
        // A short buffer gets nothing copied, only the size needed.
        if (*lpcbData < needed) {
            *lpcbData = needed;
            return ERROR_MORE_DATA;
        }
        if (v->type == REG_SZ) {
            std::memcpy(lpData, v->text.utf16(), v->text.size() * sizeof(char16_t));
            std::memset(lpData + v->text.size() * sizeof(char16_t), 0, sizeof(char16_t));
        } else {
            std::memcpy(lpData, &v->number, sizeof(DWORD));
        }
        *lpcbData = needed;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    const QString name = lpValueName ? QString::fromUtf16(lpValueName) : QString();
    return updateKey(hKey, [&](RegNode& node, bool* changed) -> LONG {
        // Matched case-insensitively. Set and parse keep one value per folded name, so only the
        // first match needs removing.
        const QString folded = com::internal::FoldName(name);
        for (auto it = node.values.begin(); it != node.values.end(); ++it) {
            if (com::internal::FoldName(it->name) == folded) {
                node.values.erase(it);
                *changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    QStringList sub = split(lpSubKey);
    // An empty subkey would mean the handle's own key, which this call does not delete.
    if (sub.isEmpty()) return ERROR_INVALID_PARAMETER;
    const QString last = sub.takeLast();
    return updateKey(hKey, [&](RegNode& node, bool* changed) -> LONG {
        RegNode* parent = node.find(sub);
        RegNode* target = parent ? parent->child(last) : nullptr;
        if (!target) return ERROR_FILE_NOT_FOUND;
        // A key with subkeys is refused. Its values, though, go with it.
        if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
        parent->subkeys.erase(com::internal::FoldName(last));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    QStringList sub = split(lpSubKey);
    return updateKey(hKey, [&](RegNode& node, bool* changed) -> LONG {
        // An empty subkey empties the handle's key but keeps the key itself. It counts as changed
        // only if there was something to remove.
        if (sub.isEmpty()) {
            *changed = !node.subkeys.empty() || !node.values.empty();
            node.subkeys.clear();
            node.values.clear();
            return ERROR_SUCCESS;
        }
        const QString last = sub.last();
        RegNode* parent = node.find(sub.mid(0, sub.size() - 1));
        if (!parent || !parent->child(last)) return ERROR_FILE_NOT_FOUND;
        // Erasing the map entry drops the whole subtree at once.
        parent->subkeys.erase(com::internal::FoldName(last));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD* lpcchName, DWORD*, LPWSTR, DWORD*, void*) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    return readKey(hKey, [&](const RegNode& node) -> LONG {
        // Indexes the map, whose order is by folded name. Each call rereads the hive, so keys
        // added or removed between calls shift the indices.
        if (dwIndex >= node.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        auto it = node.subkeys.begin();
        std::advance(it, dwIndex);
        const QString& name = it->second.name;
        // *lpcchName counts characters including the NUL, so "abc" needs at least 4. On
        // ERROR_MORE_DATA it is left as given; on success it excludes the NUL.
        if (*lpcchName <= DWORD(name.size())) return ERROR_MORE_DATA;
        std::memcpy(lpName, name.utf16(), name.size() * sizeof(char16_t));
        lpName[name.size()] = 0;
        *lpcchName = DWORD(name.size());
        return ERROR_SUCCESS;
    });
}

}  // extern "C"

namespace com {

// Reads once through ReadHive without opening a handle. subKey is relative to root, and only a
// REG_SZ value counts. Clearing *out first leaves it empty on every failure.
LONG RegGetString(HKEY root, const QString& subKey, const QString& valueName, QString* out) {
    if (!out) return ERROR_INVALID_PARAMETER;
    out->clear();
    Hive hive;
    QStringList path;
    if (!resolve(root, &hive, &path)) return ERROR_INVALID_HANDLE;
    std::shared_ptr<const RegNode> tree;
    if (LONG err = com::internal::ReadHive(hive, &tree)) return err;
    const RegNode* node = tree->find(path + subKey.split(u'\\', Qt::SkipEmptyParts));
    const RegValue* v = node ? node->value(valueName) : nullptr;
    if (!v || v->type != REG_SZ) return ERROR_FILE_NOT_FOUND;
    *out = v->text;
    return ERROR_SUCCESS;
}

}  // namespace com
