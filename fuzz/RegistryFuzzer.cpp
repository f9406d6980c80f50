// The registry's two readers: a hive file and a registry script. The first
// input byte chooses; the rest is the hive file (read, enumerated, written
// back by a change, read again) or the script (UTF-8; registered, then
// unregistered, into an empty registry).
#include <QDir>
#include <QFile>
#include <cstdio>
#include <sys/stat.h>

#include "FuzzSupport.h"
#include "com/registrar.h"
#include "com/registry.h"

namespace {

QString HivePath() { return qEnvironmentVariable("MOBRIX_REGISTRY_DIR") + QStringLiteral("/HKEY_CLASSES_ROOT.reg"); }

// Walks every key below `key`, reading each default value.
void Walk(HKEY key, int depth) {
    if (depth > com::kMaxKeyDepth) fuzz::Fail("a key deeper than the limit");
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        char16_t value[64];
        DWORD type = 0, bytes = sizeof value;
        RegQueryValueExW(child, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
        Walk(child, depth + 1);
        RegCloseKey(child);
    }
}

void Hive(const QByteArray& bytes) {
    // A new file each time, as the registry's own writer makes one, so its
    // cache (by the file's identity) never takes it for the previous input.
    const QString next = HivePath() + QStringLiteral(".next");
    fuzz::WriteBytes(next, bytes);
    ::chmod(QFile::encodeName(next).constData(), 0600);
    ::rename(QFile::encodeName(next).constData(), QFile::encodeName(HivePath()).constData());
    Walk(HKEY_CLASSES_ROOT, 1);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, u"FuzzAdded", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegCloseKey(key);
    // What was written back reads again.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"FuzzAdded", 0, KEY_READ, &key) != ERROR_SUCCESS)
        fuzz::Fail("a hive written back does not read again");
    RegCloseKey(key);
    Walk(HKEY_CLASSES_ROOT, 1);
}

void Script(const QByteArray& bytes) {
    QFile::remove(HivePath());
    const QString script = QString::fromUtf8(bytes);
    const com::Replacements replacements{{QStringLiteral("MODULE"), QStringLiteral("/lib/x.so")},
                                         {QStringLiteral("APPID"), QStringLiteral("{00000000-0000-0000-0000-000000000000}")}};
    if (com::RunRegistryScript(reinterpret_cast<const char16_t*>(script.utf16()), true, replacements) != S_OK) return;
    Walk(HKEY_CLASSES_ROOT, 1);
    com::RunRegistryScript(reinterpret_cast<const char16_t*>(script.utf16()), false, replacements);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QDir().mkpath(fuzz::WorkDir() + QStringLiteral("/registry"));
    ::chmod(QFile::encodeName(fuzz::WorkDir() + QStringLiteral("/registry")).constData(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1) Script(rest);
    else Hive(rest);
    return 0;
}
