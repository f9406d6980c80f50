// The file-backed registry and the registrar. Every test process has its
// own registry folder (MOBRIX_REGISTRY_DIR).
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "com/registrar.h"
#include "com/registry.h"

namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

// Each test process points this variable at its own folder, so tests can damage files or change
// their permissions without affecting each other.
fs::path registryDir() { return fs::path(qgetenv("MOBRIX_REGISTRY_DIR").toStdString()); }
// The HKEY_CLASSES_ROOT hive lives in this single file; several tests write, read or chmod it
// directly to check how the registry reacts.
fs::path classesFile() { return registryDir() / "HKEY_CLASSES_ROOT.reg"; }

// The pointer stays valid only as long as the QString it came from, so it must be used within the
// same full expression as its source.
const char16_t* w(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

HKEY create(HKEY root, const QString& path) {
    HKEY key = nullptr;
    // Uses EXPECT rather than ASSERT so a failure is recorded and a null key comes back; callers
    // close whatever handle they get.
    EXPECT_EQ(RegCreateKeyExW(root, w(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    return key;
}

void setString(HKEY key, const QString& name, const QString& value) {
    // An empty name becomes nullptr, which addresses the key's default value. The size is in bytes
    // and includes the terminating NUL, so "default" takes (7 + 1) * 2 = 16 bytes.
    EXPECT_EQ(RegSetValueExW(key, name.isEmpty() ? nullptr : w(name), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.utf16()), DWORD((value.size() + 1) * 2)),
              ERROR_SUCCESS);
}

// The string value, or "<missing>".
QString get(HKEY root, const QString& path, const QString& name = QString()) {
    QString value;
    // Any failure, including a missing key or value, yields the "<missing>" marker, a text that no
    // test stores as a real value.
    return com::RegGetString(root, path, name, &value) == ERROR_SUCCESS ? value : QStringLiteral("<missing>");
}

bool exists(HKEY root, const QString& path) {
    HKEY key = nullptr;
    // A key counts as existing only if it opens for reading; the handle is closed at once.
    if (RegOpenKeyExW(root, w(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

QStringList subkeys(HKEY root, const QString& path) {
    QStringList names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, w(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    // Holds 256 UTF-16 units; enumeration stops at the first call that does not succeed, so a
    // longer name would end the list early.
    char16_t name[256];
    for (DWORD i = 0;; ++i) {
        // Reset on every pass, because each call overwrites it with the length of the name it
        // returned, counted without the NUL.
        DWORD size = 256;
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names << QString::fromUtf16(name, size);
    }
    RegCloseKey(key);
    return names;
}

TEST(Registry, KeysAndValues) {
    HKEY key = create(HKEY_CURRENT_USER, QStringLiteral("Software\\KORVANE\\MO-BRIX\\Workspace"));
    setString(key, QStringLiteral("Look"), QStringLiteral("tab\there\nnew line \\ backslash 日本語"));
    setString(key, QString(), QStringLiteral("default"));
    const DWORD number = 0xDEADBEEF;
    // REG_DWORD data must be exactly 4 bytes; the next call passes 2 and is refused.
    EXPECT_EQ(RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"Bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 2),
              ERROR_INVALID_PARAMETER);
    // Type 3, REG_BINARY in the Win32 numbering, is refused outright, so only the types exercised
    // here are accepted.
    EXPECT_EQ(RegSetValueExW(key, u"Binary", 0, 3, reinterpret_cast<const BYTE*>(&number), 4), ERROR_INVALID_PARAMETER);

    // Names are case-insensitive; values survive the file round trip.
    const QString path = QStringLiteral("software\\korvane\\mo-brix\\WORKSPACE");
    // The path and the value name are spelled in a different case from when they were written. The
    // text with a tab, a newline, a backslash and non-ASCII characters must come back unchanged
    // after the round trip through the file.
    EXPECT_EQ(get(HKEY_CURRENT_USER, path, QStringLiteral("look")), QStringLiteral("tab\there\nnew line \\ backslash 日本語"));
    EXPECT_EQ(get(HKEY_CURRENT_USER, path), QStringLiteral("default"));

    DWORD type = 0, read = 0, size = sizeof read;
    EXPECT_EQ(RegQueryValueExW(key, u"NUMBER", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(read, number);

    // Size first, then a too-small buffer, then the text.
    size = 0;
    // A null data pointer asks only for the size: "default" is 7 characters plus the NUL, which is
    // 8 UTF-16 units or 16 bytes.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, DWORD(8 * 2));
    char16_t buffer[8];
    DWORD small = 4;
    // A 4-byte buffer is refused with ERROR_MORE_DATA, and small is overwritten with the 16 bytes
    // actually needed.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &small), ERROR_MORE_DATA);
    EXPECT_EQ(small, DWORD(16));
    // size still holds the 16 bytes from the first query, which matches the 8-unit buffer exactly.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("default"));

    EXPECT_EQ(RegDeleteValueW(key, u"look"), ERROR_SUCCESS);
    // A second delete of the same value fails, which shows the first delete removed it rather than
    // hiding it.
    EXPECT_EQ(RegDeleteValueW(key, u"look"), ERROR_FILE_NOT_FOUND);
    // Both the data and size pointers are null and the name is in a different case; the answer
    // still depends only on whether the value exists.
    EXPECT_EQ(RegQueryValueExW(key, u"Look", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Once a handle is closed it is gone, so closing it again reports an invalid handle.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    // The other hive is untouched.
    EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, QStringLiteral("Software")));
    // A path that was never created does not open, so exists cannot be satisfied by a partial
    // match.
    EXPECT_FALSE(exists(HKEY_CURRENT_USER, QStringLiteral("Software\\Nobody")));
}

TEST(Registry, DeletingAndEnumerating) {
    // Each key is closed as soon as it is made; only the keys themselves matter for this test.
    for (const char* name : {"b", "C", "a", "B2"}) RegCloseKey(create(HKEY_CLASSES_ROOT, QStringLiteral("Top\\") + name));
    RegCloseKey(create(HKEY_CLASSES_ROOT, QStringLiteral("Top\\a\\deep")));
    // Enumeration is alphabetical ignoring case (a, b, B2, C), not in the order the keys were
    // created.
    EXPECT_EQ(subkeys(HKEY_CLASSES_ROOT, QStringLiteral("Top")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B2"), QStringLiteral("C")}));

    HKEY a = nullptr;
    // The key was created as "a" but opens as "A"; this handle stays open while the key is deleted
    // below.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Top\\A", 0, KEY_READ, &a), ERROR_SUCCESS);
    // RegDeleteKeyW refuses a key that still has a subkey, here "deep".
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Top\\a"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Top\\b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Top\\b"), ERROR_FILE_NOT_FOUND);
    // Deletes "a" together with "deep" even though a handle to "a" is still open.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Top\\a"), ERROR_SUCCESS);
    // An open handle of a deleted key answers so.
    EXPECT_EQ(RegSetValueExW(a, u"x", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"y"), 4), ERROR_KEY_DELETED);
    RegCloseKey(a);

    char16_t name[2];
    DWORD size = 2;
    HKEY top = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Top", 0, KEY_READ, &top), ERROR_SUCCESS);
    // Only B2 and C remain, so index 0 is "B2", which needs 3 units including the NUL but has room
    // for only 2.
    EXPECT_EQ(RegEnumKeyExW(top, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);  // "B2"
    // Reset because the failed call rewrote the size.
    size = 2;
    // Index 2 is past the two remaining subkeys, so the enumeration reports that there are no more
    // items.
    EXPECT_EQ(RegEnumKeyExW(top, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // A null subkey name clears everything below the handle's key but keeps the key itself.
    EXPECT_EQ(RegDeleteTreeW(top, nullptr), ERROR_SUCCESS);  // everything below, the key stays
    EXPECT_TRUE(subkeys(HKEY_CLASSES_ROOT, QStringLiteral("Top")).isEmpty());
    EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, QStringLiteral("Top")));
    RegCloseKey(top);
}

TEST(Registry, DamagedFileIsReportedAndKept) {
    const std::string damaged = "MOBRIX registry 1\nK\tCLSID\nV\tx\tq\tunknown type\n";
    testsupport::writeFile(classesFile(), damaged);
    // Owner-only permissions make sure the permission check passes, so any refusal comes from the
    // damaged content.
    fs::permissions(classesFile(), fs::perms::owner_read | fs::perms::owner_write);

    testing::internal::CaptureStderr();
    HKEY key = nullptr;
    // Reading and creating keys are both refused while the file is damaged, so nothing can
    // overwrite what it holds.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BADDB);
    // The registrar passes the same error on, wrapped as an HRESULT.
    EXPECT_EQ(com::RunRegistryScript(u"HKCR { Thing = s 'x' }", true, {}), HRESULT_FROM_WIN32(ERROR_BADDB));
    const std::string said = testing::internal::GetCapturedStderr();
    // The report must name both the file and the bad line, so a user can find and repair it.
    EXPECT_NE(said.find(classesFile().string()), std::string::npos) << said;
    EXPECT_NE(said.find("line 3"), std::string::npos) << said;
    // The damaged file is kept byte for byte, not rewritten or truncated.
    EXPECT_EQ(testsupport::readFile(classesFile()), damaged);

    // The other hive still works.
    RegCloseKey(create(HKEY_CURRENT_USER, QStringLiteral("Fine")));
}

TEST(Registry, FilesOthersCanWriteAreRefused) {
    // Creates the hive file while its permissions are still owner-only.
    RegCloseKey(create(HKEY_CLASSES_ROOT, QStringLiteral("Safe")));
    const std::string before = testsupport::readFile(classesFile());
    struct Case {
        const char* name;
        fs::path path;
        fs::perms perms;
    } cases[] = {
        {"group-writable file", classesFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write},
        {"world-writable file", classesFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write},
        {"group-writable folder", registryDir(), fs::perms::owner_all | fs::perms::group_all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old permissions are saved here and restored at the end of each case, so every case
        // starts from the owner-only state.
        const fs::perms old = fs::status(c.path).permissions();
        fs::permissions(c.path, c.perms);
        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        // Both reading and writing are refused while the file or its folder can be written by
        // others.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Safe", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"More", 0, nullptr, 0, 0, nullptr, &key, nullptr),
                  ERROR_ACCESS_DENIED);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.path.string()), std::string::npos) << said;
        EXPECT_NE(said.find("writable by group or others"), std::string::npos) << said;
        fs::permissions(c.path, old);
    }
    // No refused call touched the file, and the key made at the start is still there once the
    // permissions are restored.
    EXPECT_EQ(testsupport::readFile(classesFile()), before);
    EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, QStringLiteral("Safe")));
}

TEST(Registry, FileOfAnotherUserIsRefused) {
    // Giving the file to another owner needs root, so the test is skipped for ordinary users.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
    RegCloseKey(create(HKEY_CLASSES_ROOT, QStringLiteral("Safe")));
    // Hands the file to a different user and group id, so the ownership check is the only thing
    // that can fail.
    ASSERT_EQ(chown(classesFile().c_str(), 12345, 12345), 0);
    testing::internal::CaptureStderr();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Safe", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not owned by the current user"), std::string::npos);
}

// Writers in several processes at once: no update is lost.
TEST(Registry, WritersInOtherProcessesAreSerialised) {
    // Four writers creating 25 keys each should leave 100 subkeys under Race.
    constexpr int kWriters = 4, kKeys = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // Each writer is a separate process, so any serialisation must happen through the file,
        // not through locks inside one process.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int k = 0; k < kKeys; ++k) {
                HKEY key = nullptr;
                // The names are unique per writer and index, so every create must add a new key,
                // and an update lost while rewriting the file would show up as fewer than 100
                // keys.
                const QString path = QStringLiteral("Race\\W%1K%2").arg(w).arg(k);
                if (RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const char16_t*>(path.utf16()), 0, nullptr, 0, 0,
                                    nullptr, &key, nullptr) != ERROR_SUCCESS)
                    ++failures;
                RegCloseKey(key);
            }
            // _exit skips exit handlers and test teardown in the child; the number of failures, at
            // most 25, fits in the exit status.
            _exit(failures);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child that crashed, or that counted any failed create, fails the test here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All 4 × 25 = 100 keys must be present once every writer has finished.
    EXPECT_EQ(subkeys(HKEY_CURRENT_USER, QStringLiteral("Race")).size(), kWriters * kKeys);
}

TEST(Registry, WritesReplaceTheFileAtomically) {
    RegCloseKey(create(HKEY_CLASSES_ROOT, QStringLiteral("One")));
    struct stat first {};
    ASSERT_EQ(stat(classesFile().c_str(), &first), 0);
    // The hive file is created readable and writable by its owner only.
    EXPECT_EQ(first.st_mode & 0777, 0600u);
    RegCloseKey(create(HKEY_CLASSES_ROOT, QStringLiteral("Two")));
    struct stat second {};
    ASSERT_EQ(stat(classesFile().c_str(), &second), 0);
    // A different inode shows the second write built a new file and renamed it over the old one
    // instead of rewriting it in place.
    EXPECT_NE(first.st_ino, second.st_ino);  // a new file renamed into place
    // No temporary files are left behind.
    int files = 0;
    // Any file in the folder whose name contains ".reg." is counted as a leftover temporary file.
    for (const auto& entry : fs::directory_iterator(registryDir()))
        if (entry.path().filename().string().find(".reg.") != std::string::npos) ++files;
    EXPECT_EQ(files, 0);
}

// ---- the registrar

const com::Replacements kReplacements{{QStringLiteral("MODULE"), QStringLiteral("/opt/it's {odd}/lib.so")},
                                      {QStringLiteral("APPID"), QStringLiteral("{A}")}};

TEST(Registrar, InstallAndRemove) {
    // The script marks Shared NoRemove, so removal keeps the key and deletes only what the script
    // lists under it. Whole is marked ForceRemove, so an existing Whole is wiped before it is
    // written. The doubled quote stands for one quote and %% for one percent sign.
    const char16_t* script = uR"(
        HKCR {
            NoRemove Shared { val Mine = s 'x'  Owned = s 'mine' }
            ForceRemove Whole = s 'Thing' {
                InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Both' }
                val AppID = s '%APPID%'
                val Count = d 42
                'Quoted Name' = s 'it''s %%'
            }
        })";
    // A stale subkey that the install must remove, because Whole is marked ForceRemove.
    RegCloseKey(create(HKEY_CLASSES_ROOT, QStringLiteral("Whole\\Stale")));
    ASSERT_EQ(com::RunRegistryScript(script, true, kReplacements), S_OK);
    EXPECT_EQ(get(HKEY_CLASSES_ROOT, QStringLiteral("Whole")), QStringLiteral("Thing"));
    // The replacement text, with its quote, space and braces, is stored verbatim rather than being
    // parsed as script.
    EXPECT_EQ(get(HKEY_CLASSES_ROOT, QStringLiteral("Whole\\InprocServer32")), QStringLiteral("/opt/it's {odd}/lib.so"));
    EXPECT_EQ(get(HKEY_CLASSES_ROOT, QStringLiteral("Whole\\InprocServer32"), QStringLiteral("ThreadingModel")),
              QStringLiteral("Both"));
    EXPECT_EQ(get(HKEY_CLASSES_ROOT, QStringLiteral("Whole"), QStringLiteral("AppID")), QStringLiteral("{A}"));
    EXPECT_EQ(get(HKEY_CLASSES_ROOT, QStringLiteral("Whole\\Quoted Name")), QStringLiteral("it's %"));
    // Only the two subkeys from the script remain; Stale was removed with the old Whole.
    EXPECT_EQ(subkeys(HKEY_CLASSES_ROOT, QStringLiteral("Whole")),
              (QStringList{QStringLiteral("InprocServer32"), QStringLiteral("Quoted Name")}));  // Stale replaced
    HKEY whole = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Whole", 0, KEY_READ, &whole), ERROR_SUCCESS);
    DWORD count = 0, size = 4;
    // The d entry is stored as a 4-byte DWORD holding 42.
    EXPECT_EQ(RegQueryValueExW(whole, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size), ERROR_SUCCESS);
    EXPECT_EQ(count, 42u);
    RegCloseKey(whole);

    // Someone else's key below a shared one survives removal.
    RegCloseKey(create(HKEY_CLASSES_ROOT, QStringLiteral("Shared\\Owned\\Foreign")));
    RegCloseKey(create(HKEY_CLASSES_ROOT, QStringLiteral("Shared\\Other")));
    // Passing false runs the same script as a removal.
    ASSERT_EQ(com::RunRegistryScript(script, false, kReplacements), S_OK);
    EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, QStringLiteral("Whole")));
    // Keys under Shared that the script does not list survive, and so does Owned, because it still
    // holds a foreign subkey.
    EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, QStringLiteral("Shared\\Other")));
    EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, QStringLiteral("Shared\\Owned\\Foreign")));
    // The value the script lists under the kept Shared key is removed.
    EXPECT_EQ(get(HKEY_CLASSES_ROOT, QStringLiteral("Shared"), QStringLiteral("Mine")), QStringLiteral("<missing>"));

    // Removing what is not there is fine.
    EXPECT_EQ(com::RunRegistryScript(script, false, kReplacements), S_OK);
}

TEST(Registrar, BadScriptsChangeNothing) {
    const char16_t* bad[] = {
        u"HKCR { Key = s 'unterminated }",
        u"HKCR { Key = s 'x' ",
        u"HKLM { Key }",
        u"HKCR { Key = b '00' }",
        u"HKCR { Key = d 'many' }",
        u"HKCR { First = s 'x' Second = s '%UNKNOWN%' }",
        u"HKCR { val = s 'x' }",
        u"HKCR { 'a\\b' }",
    };
    for (const char16_t* script : bad) {
        SCOPED_TRACE(QString::fromUtf16(script).toStdString());
        testing::internal::CaptureStderr();
        // The script is checked in full before anything is written, so even First, which comes
        // before the unknown replacement, is never created.
        EXPECT_EQ(com::RunRegistryScript(script, true, kReplacements), DISP_E_EXCEPTION);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("registry script, line 1"), std::string::npos);
        EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, QStringLiteral("First")));
    }
    // Because no script got as far as writing, the classes hive file was never created.
    EXPECT_FALSE(fs::exists(classesFile()));
}

// Keys nest at most 512 levels: a deeper script, key or hive file is refused
// with its reason instead of overflowing the stack; so is a hive whose key
// name no call can spell.
TEST(Registry, DeepKeysAndUnspellableNamesAreRefused) {
    // "Delete K" parses every level and writes nothing.
    auto nestedScript = [](int depth) {
        // Builds "HKCR { Delete K { K { ... } } }" with depth nested K keys; the Delete marker
        // makes the script parse every level without writing anything.
        QString script = u"HKCR { Delete"_s;
        for (int i = 0; i < depth; ++i) script += u" K {"_s;
        for (int i = 0; i < depth; ++i) script += u" }"_s;
        return script + u" }"_s;
    };
    // Exactly 512 levels, the limit, are accepted.
    ASSERT_EQ(com::RunRegistryScript(w(nestedScript(512)), true, {}), S_OK);
    // 513 is one level past the limit, and 100000 checks that the depth is refused before nesting
    // that deep can overflow the stack.
    for (int depth : {513, 100000}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(com::RunRegistryScript(w(nestedScript(depth)), true, {}), DISP_E_EXCEPTION) << depth;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("keys nested deeper than 512 levels"), std::string::npos);
    }
    EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, u"K"_s));

    // 512 components joined by backslashes make the deepest key allowed; creating anything below
    // it is refused.
    QStringList path(512, u"K"_s);
    HKEY deepest = create(HKEY_CLASSES_ROOT, path.join(u'\\'));
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(deepest, u"one more", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(deepest);

    const std::pair<std::string, std::string> damaged[] = {
        {"MOBRIX registry 1\nK" + QStringList(100000, u"K"_s).join(u'\t').prepend(u'\t').toStdString() + "\n",
         "line 2: key nested deeper than 512 levels"},
        // A name that starts with NUL would open as its own parent, so a walk of the tree never ends.
        {[] {
             // The hive's third line holds a key name that begins with a NUL; sizeof hive - 1
             // drops only the literal's closing NUL and keeps the embedded one, which a plain
             // const char* constructor would stop at.
             const char hive[] = "MOBRIX registry 1\nK\tK\nK\tK\t\0x\n";
             return std::string(hive, sizeof hive - 1);
         }(),
         "line 3: bad key name"},
    };
    for (const auto& [hive, reason] : damaged) {
        testsupport::writeFile(classesFile(), hive);
        // Owner-only permissions ensure that the parse, not the permission check, is what rejects
        // the file.
        fs::permissions(classesFile(), fs::perms::owner_read | fs::perms::owner_write);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"K", 0, KEY_READ, &key), ERROR_BADDB) << reason;
        const std::string said = testing::internal::GetCapturedStderr();
        // Only the first 300 characters are shown on failure, because the report for the deep key
        // line could be very long.
        EXPECT_NE(said.find(reason), std::string::npos) << said.substr(0, 300);
        // Each damaged hive is kept unchanged, just as in the earlier damaged-file test.
        EXPECT_EQ(testsupport::readFile(classesFile()), hive);
    }
}

}  // namespace
