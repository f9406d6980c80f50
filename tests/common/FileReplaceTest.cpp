// Replacing a file: failures the tests cannot cause for real (a failing
// fsync, a full disk, a folder closed even to root) are simulated through
// the writer's system calls; every failure leaves the old file byte for byte.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <map>
#include <sys/mman.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TestSupport.h"
#include "common/FileReplace.h"

namespace {

namespace fs = std::filesystem;
using VelmoraCOMMON::FileReplaceCalls;
using VelmoraCOMMON::FileReplaceSystemCalls;
using VelmoraCOMMON::ReplaceFile;

// What the simulated system calls do; reset for every case.
struct Faults {
    bool noTemporary = false;  // creating a temporary ".mbx-*" fails with EACCES
    bool noLockFile = false;   // creating the lock file ".mbx-*.lock" fails with EACCES
    int writeAfter = -1;       // pwrite fails once with `writeError` after this many bytes (-1: never)
    int writeError = ENOSPC;
    bool fsyncFails = false;   // fsync fails with EIO
    bool renameFails = false;  // rename fails with EXDEV
    bool killedInFsync = false;  // the process is killed (SIGKILL) while it flushes
    int lockError = 0;           // record locks fail with this error (0: they work)
    bool noLinks = false;        // hard links fail with EPERM, rename flags with EINVAL (FUSE, a VirtualBox share)
    long written = 0;
};
Faults faults;
FileReplaceCalls real;

int FaultyOpen(const char* path, int flags, mode_t mode) {
    const bool lockFile = std::string_view(path).ends_with(".lock");
    if (std::strstr(path, "/.mbx-") && (lockFile ? faults.noLockFile : faults.noTemporary)) {
        errno = EACCES;
        return -1;
    }
    return real.open(path, flags, mode);
}

ssize_t FaultyPwrite(int fd, const void* data, size_t size, off_t offset) {
    if (faults.writeAfter >= 0) {
        const long room = faults.writeAfter - faults.written;
        if (room <= 0) {
            faults.writeAfter = -1;
            errno = faults.writeError;
            return -1;
        }
        size = std::min<size_t>(size, size_t(room));
    }
    const ssize_t n = real.pwrite(fd, data, size, offset);
    if (n > 0) faults.written += n;
    return n;
}

int FaultyFsync(int fd) {
    if (faults.killedInFsync) ::raise(SIGKILL);
    if (faults.fsyncFails) {
        errno = EIO;
        return -1;
    }
    return real.fsync(fd);
}

int FaultyRename(const char* from, const char* to) {
    if (faults.renameFails) {
        errno = EXDEV;
        return -1;
    }
    return real.rename(from, to);
}

int FaultyLockRecord(int fd, int command, struct flock* lock) {
    if (faults.lockError) {
        errno = faults.lockError;
        return -1;
    }
    return real.lockRecord(fd, command, lock);
}

int FaultyLink(const char* from, const char* to) {
    if (faults.noLinks) {
        errno = EPERM;
        return -1;
    }
    return real.link(from, to);
}

int FaultyRenameNoReplace(const char* from, const char* to) {
    if (faults.noLinks) {
        errno = EINVAL;
        return -1;
    }
    return real.renameNoReplace(from, to);
}

// The lock file's name, as a replacement of the file makes it (seen in its
// check, which then refuses).
std::string LockName(const fs::path& file) {
    std::string name;
    VelmoraCOMMON::FileReplaceResult refusal;
    refusal.hr = E_ABORT;
    ReplaceFile(QString::fromStdString(file.string()), "", [&] {
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().string().ends_with(".lock")) name = entry.path().filename().string();
        return refusal;
    });
    EXPECT_FALSE(name.empty());
    return name;
}

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::freshDir("replace");
        real = FileReplaceSystemCalls();
        FileReplaceSystemCalls() = {FaultyOpen,       FaultyPwrite, FaultyFsync,          FaultyRename,
                                    FaultyLockRecord, FaultyLink,   FaultyRenameNoReplace};
        faults = {};
    }
    void TearDown() override { FileReplaceSystemCalls() = real; }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Replaces path in a child process that is killed while it flushes, as
    // kill -9 kills a save; answers the temporary it left (its lock file
    // stays too, unlocked).
    std::string KilledReplacement(const fs::path& path) {
        const std::vector<std::string> before = Entries();
        // A child draws the parent's next random numbers: move them on, so
        // that each child names its temporary anew.
        QRandomGenerator::global()->generate();
        const pid_t child = ::fork();
        if (child == 0) {
            faults.killedInFsync = true;
            ReplaceFile(QString::fromStdString(path.string()), "half written");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        for (const std::string& name : Entries())
            if (std::find(before.begin(), before.end(), name) == before.end() && !name.ends_with(".lock")) return name;
        ADD_FAILURE() << "the killed replacement left nothing";
        return {};
    }

    fs::path dir_;
};

TEST_F(FileReplaceTest, FailuresKeepTheOldFileAndSayWhy) {
    struct Case {
        const char* behaviour;
        Faults faults;
        QString reason;
        HRESULT hr;
    };
    const Case cases[] = {
        {"fsync fails", {.fsyncFails = true}, QStringLiteral("デバイスの入出力エラーです"), STG_E_WRITEFAULT},
        {"the disk is full", {.writeAfter = 10}, QStringLiteral("ディスクの空き領域が不足しています"), HRESULT_FROM_WIN32(112)},
        {"rename fails", {.renameFails = true}, QStringLiteral("別のファイル システムへは移動できません"), STG_E_WRITEFAULT},
    };
    const std::string old = "old contents, longer than the new ones, and then some";
    for (const Case& c : cases) {
        const fs::path file = dir_ / "p.mbxproj";
        testsupport::writeFile(file, old);
        faults = c.faults;
        const auto result = ReplaceFile(QString::fromStdString(file.string()), QByteArray(40, 'n'));
        faults = {};
        EXPECT_EQ(c.hr, result.hr) << c.behaviour;
        EXPECT_EQ(c.reason, result.reason) << c.behaviour;
        EXPECT_EQ(old, testsupport::readFile(file)) << c.behaviour;
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries()) << c.behaviour;
    }
}

// A writable file in a folder where no file can be made is never written in
// place (a kill midway would leave part old, part new): the replacement is
// refused, naming the folder, whether the lock file or the temporary cannot
// be made.
TEST_F(FileReplaceTest, FolderWithoutRoomForANewFileIsRefused) {
    const fs::path file = dir_ / "p.mbxproj";
    for (const Faults& fault : {Faults{.noLockFile = true}, Faults{.noTemporary = true}}) {
        testsupport::writeFile(file, "old contents");
        faults = fault;
        for (const fs::path& target : {file, dir_ / "new.mbxproj"}) {
            const auto result = ReplaceFile(QString::fromStdString(target.string()), "new");
            EXPECT_EQ(E_ACCESSDENIED, result.hr);
            EXPECT_EQ(VelmoraCOMMON::FileReplaceRefusal::FolderNotWritable, result.refusal);
            EXPECT_EQ(QString::fromStdString(dir_.string()), result.folder);
            EXPECT_EQ(u"アクセス権がありません", result.reason);
        }
        faults = {};
        EXPECT_EQ("old contents", testsupport::readFile(file));
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries());
    }
}

// A link stays a link; the file it points to gets the new contents.
TEST_F(FileReplaceTest, ThroughALinkTheTargetIsReplaced) {
    const fs::path target = dir_ / "elsewhere" / "real.mbxproj";
    testsupport::writeFile(target, "old");
    fs::create_symlink(target, dir_ / "link.mbxproj");
    ASSERT_TRUE(ReplaceFile(QString::fromStdString((dir_ / "link.mbxproj").string()), "new").ok());
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.mbxproj"));
    EXPECT_EQ("new", testsupport::readFile(target));
    EXPECT_EQ(std::vector<std::string>{"real.mbxproj"},
              std::vector<std::string>{fs::directory_iterator(dir_ / "elsewhere")->path().filename().string()});
}

// The temporary name is short, so a name of the longest length still saves.
TEST_F(FileReplaceTest, LongestNameSaves) {
    const fs::path file = dir_ / (std::string(255 - 8, 'x') + ".mbxproj");
    testsupport::writeFile(file, "old");
    ASSERT_TRUE(ReplaceFile(QString::fromStdString(file.string()), "new").ok());
    EXPECT_EQ("new", testsupport::readFile(file));
}

// What killed replacements of the same file left behind (temporaries and the
// unlocked lock file) goes at its next replacement; another file's stay, and
// so do temporaries of earlier versions (which do not tell their file) until
// they are a minute old.
TEST_F(FileReplaceTest, NextReplacementRemovesWhatKilledOnesLeft) {
    const fs::path file = dir_ / "p.mbxproj";
    testsupport::writeFile(file, "old");
    std::string own;
    for (int kill = 0; kill < 3; ++kill) {
        const std::string left = KilledReplacement(file);
        if (!own.empty()) {
            EXPECT_EQ(own.substr(0, own.size() - 6), left.substr(0, left.size() - 6)) << "one prefix a file";
        }
        own = left;
        std::vector<std::string> entries{own, own.substr(0, own.size() - 6) + "lock", "p.mbxproj"};
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, Entries()) << "each killed one removed the one before";
    }
    EXPECT_EQ(0u, own.rfind(".mbx-", 0));
    const std::string other = KilledReplacement(dir_ / "q.mbxproj");
    EXPECT_NE(own.substr(0, own.size() - 6), other.substr(0, other.size() - 6));
    testsupport::writeFile(dir_ / ".mbx-abc123", "earlier version, just now");
    testsupport::writeFile(dir_ / ".mbx-def456", "earlier version, long ago");
    const timespec longAgo[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ::utimensat(AT_FDCWD, (dir_ / ".mbx-def456").c_str(), longAgo, 0);
    testsupport::writeFile(dir_ / ".mbx-notes.txt", "not a temporary");
    EXPECT_EQ("old", testsupport::readFile(file));

    ASSERT_TRUE(ReplaceFile(QString::fromStdString(file.string()), "new").ok());
    EXPECT_EQ("new", testsupport::readFile(file));
    std::vector<std::string> expected{".mbx-abc123", ".mbx-notes.txt", other,
                                      other.substr(0, other.size() - 6) + "lock", "p.mbxproj"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Entries());
}

// Holds the lock of a replacement of the file whose temporaries begin with
// `prefix`, as a running replacement does, until it ends.
class HeldLock {
public:
    explicit HeldLock(const fs::path& path) : path_(path), fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0666)) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        EXPECT_EQ(0, ::fcntl(fd_, F_OFD_SETLK, &whole));
    }
    // Ends as a replacement ends: the lock file goes, then the lock.
    ~HeldLock() {
        fs::remove(path_);
        ::close(fd_);
    }

private:
    fs::path path_;
    int fd_;
};

// Replacements of one file take turns: while another one holds the lock
// file beside it (a record lock, which also a thread of the same process
// meets), nothing is removed or written; a check refuses under the lock. So
// also where the lock file is made at its name, without hard links or
// rename flags.
TEST_F(FileReplaceTest, ReplacementsOfOneFileTakeTurns) {
    for (const bool noLinks : {false, true}) {
        SCOPED_TRACE(noLinks ? "without hard links or rename flags" : "with hard links");
        for (const fs::path& entry : fs::directory_iterator(dir_)) fs::remove(entry);
        faults.noLinks = noLinks;
        const fs::path file = dir_ / "p.mbxproj";
        testsupport::writeFile(file, "old");
        const std::string running = KilledReplacement(file);  // stands for the running one's temporary
        const fs::path lockFile = dir_ / (running.substr(0, running.size() - 6) + "lock");
        ASSERT_TRUE(fs::exists(lockFile)) << "the killed one's lock file, unlocked";
        std::atomic<bool> done{false};
        std::atomic<bool> checked{false};
        std::thread next;
        {
            const HeldLock held(lockFile);
            next = std::thread([&] {
                const auto result = ReplaceFile(QString::fromStdString(file.string()), "new", [&] {
                    checked = true;
                    return VelmoraCOMMON::FileReplaceResult{};
                });
                EXPECT_TRUE(result.ok());
                done = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(checked);
            EXPECT_FALSE(done);
            EXPECT_TRUE(fs::exists(dir_ / running));
            EXPECT_EQ("old", testsupport::readFile(file));
            fs::remove(dir_ / running);  // the running one ends
        }
        next.join();
        EXPECT_TRUE(checked);
        EXPECT_EQ("new", testsupport::readFile(file));
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries()) << "the lock file goes with the lock";

        VelmoraCOMMON::FileReplaceResult refusal;
        refusal.hr = STG_E_NOTCURRENT;
        refusal.reason = u"changed elsewhere"_qs;
        const auto result =
            ReplaceFile(QString::fromStdString(file.string()), "newer", [&] { return refusal; });
        EXPECT_EQ(STG_E_NOTCURRENT, result.hr);
        EXPECT_EQ(u"changed elsewhere"_qs, result.reason);
        EXPECT_EQ("new", testsupport::readFile(file));
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries());
    }
}

// Without hard links or rename flags, threads that replace one file again
// and again, each appending its line to what it read and refused when the
// file changed since, take turns: no two hold the lock at once, every
// replacement lands or is refused as changed, and no landed line is lost.
TEST_F(FileReplaceTest, WithoutHardLinksOrRenameFlagsReplacementsTakeTurns) {
    faults.noLinks = true;
    const fs::path file = dir_ / "p.mbxproj";
    testsupport::writeFile(file, "");
    constexpr int kSavers = 3, kSaves = 30;
    std::atomic<int> holders{0}, overlaps{0}, failures{0};
    std::atomic<bool> landed[kSavers][kSaves] = {};
    std::vector<std::thread> savers;
    for (int slot = 0; slot < kSavers; ++slot)
        savers.emplace_back([&, slot] {
            for (int n = 0; n < kSaves; ++n) {
                struct stat read {};
                ::stat(file.c_str(), &read);
                const std::string line = "t" + std::to_string(slot) + "-" + std::to_string(n) + "\n";
                const std::string bytes = testsupport::readFile(file) + line;
                int checks = 0;
                const auto result = ReplaceFile(QString::fromStdString(file.string()), QByteArray::fromStdString(bytes), [&] {
                    if (++checks == 1 && holders++ != 0) ++overlaps;
                    VelmoraCOMMON::FileReplaceResult answer;
                    struct stat now {};
                    ::stat(file.c_str(), &now);
                    if (!(VelmoraCOMMON::FileIdentity::Of(now) == VelmoraCOMMON::FileIdentity::Of(read)))
                        answer.hr = STG_E_NOTCURRENT;
                    if (checks == 2 || !answer.ok()) --holders;
                    return answer;
                });
                landed[slot][n] = result.ok();
                if (!result.ok() && result.hr != STG_E_NOTCURRENT) ++failures;
            }
        });
    for (std::thread& saver : savers) saver.join();
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(0, failures.load());
    const std::string lines = testsupport::readFile(file);
    int count = 0;
    for (int slot = 0; slot < kSavers; ++slot)
        for (int n = 0; n < kSaves; ++n)
            if (landed[slot][n]) {
                ++count;
                const std::string line = "t" + std::to_string(slot) + "-" + std::to_string(n) + "\n";
                EXPECT_NE(std::string::npos, lines.find(line)) << "lost: " << line;
            }
    EXPECT_GT(count, 0);
    EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries());
}

// A replacement that cannot take the lock within its wait is refused, never
// run unlocked; the file and the holder's lock file stay.
TEST_F(FileReplaceTest, LockHeldTooLongRefuses) {
    const fs::path file = dir_ / "p.mbxproj";
    testsupport::writeFile(file, "old");
    const std::string running = KilledReplacement(file);
    fs::remove(dir_ / running);
    const fs::path lockFile = dir_ / (running.substr(0, running.size() - 6) + "lock");
    const HeldLock held(lockFile);
    bool checked = false;
    const auto result = ReplaceFile(QString::fromStdString(file.string()), "new", [&] {
        checked = true;
        return VelmoraCOMMON::FileReplaceResult{};
    });
    EXPECT_EQ(STG_E_LOCKVIOLATION, result.hr);
    EXPECT_EQ(VelmoraCOMMON::FileReplaceRefusal::Busy, result.refusal);
    EXPECT_FALSE(checked);
    EXPECT_EQ("old", testsupport::readFile(file));
    EXPECT_EQ((std::vector<std::string>{lockFile.filename().string(), "p.mbxproj"}), Entries());
}

// The check runs again right before the new file takes the old one's place:
// another program that wrote the file while the new one was written keeps
// its contents, and the temporary goes.
TEST_F(FileReplaceTest, ChangeWhileWritingIsSeenBeforeTheRename) {
    const fs::path file = dir_ / "p.mbxproj";
    testsupport::writeFile(file, "old");
    int checks = 0;
    const auto result = ReplaceFile(QString::fromStdString(file.string()), "new", [&] {
        VelmoraCOMMON::FileReplaceResult answer;
        if (++checks == 1) {
            testsupport::writeFile(file, "the other program's");  // lands after the first check
        } else if (testsupport::readFile(file) != "old") {
            answer.hr = STG_E_NOTCURRENT;
            answer.reason = u"changed elsewhere"_qs;
        }
        return answer;
    });
    EXPECT_EQ(2, checks);
    EXPECT_EQ(STG_E_NOTCURRENT, result.hr);
    EXPECT_EQ("the other program's", testsupport::readFile(file));
    EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries());
}

// Storage without record locks (NFS without its lock service) is locked by
// the lock file itself, which names its maker: one whose process is gone (or
// from another host and old) is taken over, with the temporaries of killed
// saves; one whose process runs is waited for. The change check still refuses.
TEST_F(FileReplaceTest, StorageWithoutRecordLocksIsLockedByTheLockFile) {
    const struct {
        int error;
        const char16_t* reason;
    } cases[] = {{ENOLCK, u"ファイルのロックを使用できません"},
                 {EOPNOTSUPP, u"この操作はサポートされていません"},
                 {ENOSYS, u"この操作はサポートされていません"}};
    const fs::path file = dir_ / "p.mbxproj";
    for (const auto& c : cases)
    for (const bool noLinks : {false, true}) {
        SCOPED_TRACE(std::string(std::strerror(c.error)) + (noLinks ? ", no hard links or rename flags" : ""));
        for (const fs::path& entry : fs::directory_iterator(dir_)) fs::remove(entry);
        testsupport::writeFile(file, "old");
        faults.lockError = c.error;
        faults.noLinks = noLinks;
        KilledReplacement(file);
        int checks = 0;
        auto result = ReplaceFile(QString::fromStdString(file.string()), "new", [&] {
            ++checks;
            return VelmoraCOMMON::FileReplaceResult{};
        });
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(2, checks);
        EXPECT_EQ(QString::fromUtf16(c.reason), result.noRecordLocksReason);
        EXPECT_EQ("new", testsupport::readFile(file));
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries()) << "the killed save's files went";

        VelmoraCOMMON::FileReplaceResult refusal;
        refusal.hr = STG_E_NOTCURRENT;
        result = ReplaceFile(QString::fromStdString(file.string()), "newer", [&] { return refusal; });
        EXPECT_EQ(STG_E_NOTCURRENT, result.hr);
        EXPECT_EQ("new", testsupport::readFile(file));
        faults = {};
    }

    faults.lockError = ENOLCK;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const fs::path lock = dir_ / LockName(file);
    const timespec longAgo[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    testsupport::writeFile(lock, "elsewhere 1\n");
    ::utimensat(AT_FDCWD, lock.c_str(), longAgo, 0);
    EXPECT_TRUE(ReplaceFile(QString::fromStdString(file.string()), "over an old lock of another host").ok());
    const std::string holder = std::string(host) + ' ' + std::to_string(::getpid());
    testsupport::writeFile(lock, holder + '\n');
    const auto result = ReplaceFile(QString::fromStdString(file.string()), "while a save runs");
    EXPECT_EQ(VelmoraCOMMON::FileReplaceRefusal::Busy, result.refusal);
    EXPECT_EQ(QString::fromStdString(lock.string()), result.lockFile) << "the lock-out names what blocks";
    EXPECT_EQ(QString::fromStdString(holder), result.lockHolder);
    EXPECT_EQ("over an old lock of another host", testsupport::readFile(file));
    EXPECT_TRUE(fs::exists(lock));
}

// A process id that no process has.
pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The marker "<lock file>-<inode>" of a save killed while it removed a left
// lock file never keeps saves waiting: one whose maker is gone goes at once,
// with record locks (nobody holds it) and without (the process it names is
// gone), whatever lock file it was made for.
TEST_F(FileReplaceTest, MarkersOfKilledSavesGo) {
    const fs::path file = dir_ / "p.mbxproj";
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string gone = std::string(host) + ' ' + std::to_string(GonePid()) + '\n';
    for (const int lockError : {0, ENOLCK}) {
        SCOPED_TRACE(lockError ? "without record locks" : "with record locks");
        for (const fs::path& entry : fs::directory_iterator(dir_)) fs::remove(entry);
        faults.lockError = lockError;
        testsupport::writeFile(file, "old");
        const fs::path lock = dir_ / LockName(file);
        testsupport::writeFile(lock, gone);  // left by a killed save
        struct stat st {};
        ::stat(lock.c_str(), &st);
        char inode[32];
        std::snprintf(inode, sizeof inode, "%llx", static_cast<unsigned long long>(st.st_ino));
        for (const std::string& marker : {lock.string() + '-' + inode, lock.string() + "-1234abcd"}) {
            testsupport::writeFile(marker, gone);
            ::chmod(marker.c_str(), 0600);
        }
        EXPECT_TRUE(ReplaceFile(QString::fromStdString(file.string()), "new").ok());
        EXPECT_EQ("new", testsupport::readFile(file));
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries());
    }
}

// The lock file a save makes has the project file's group and mode 0666,
// whatever the saver's umask, so every writer of the project can lock it.
// Without record locks the lock file is the lock: it has the project file's
// mode, so that only those who may write the project can move it.
TEST_F(FileReplaceTest, LockFileIsOpenToEveryWriter) {
    const fs::path file = dir_ / "p.mbxproj";
    const mode_t umaskBefore = ::umask(022);
    for (const int lockError : {0, ENOLCK})
    for (const mode_t mode : {mode_t(0664), mode_t(0660), mode_t(0600)}) {
        SCOPED_TRACE(std::to_string(mode) + (lockError ? " without record locks" : ""));
        faults.lockError = lockError;
        testsupport::writeFile(file, "old");
        ::chmod(file.c_str(), mode);
        struct stat target {};
        ::stat(file.c_str(), &target);
        struct stat lock {};
        bool seen = false;
        ASSERT_TRUE(ReplaceFile(QString::fromStdString(file.string()), "new", [&] {
            for (const auto& entry : fs::directory_iterator(dir_))
                if (entry.path().string().ends_with(".lock")) seen = ::stat(entry.path().c_str(), &lock) == 0;
            return VelmoraCOMMON::FileReplaceResult{};
        }).ok());
        ASSERT_TRUE(seen);
        EXPECT_EQ(lockError ? mode : 0666u, lock.st_mode & 07777);
        EXPECT_EQ(target.st_gid, lock.st_gid);
        ::umask(077);
    }
    ::umask(umaskBefore);
}

// Something other than a file at the lock file's name refuses the save,
// naming the lock file and what is there; it and the project file stay.
TEST_F(FileReplaceTest, WhatIsAtTheLockFilesNameIsNamed) {
    const fs::path file = dir_ / "p.mbxproj";
    testsupport::writeFile(file, "old");
    const fs::path lock = dir_ / LockName(file);
    const struct {
        const char* kind;
        std::function<void()> make;
    } cases[] = {
        {"フォルダ", [&] { fs::create_directory(lock); }},
        {"シンボリックリンク", [&] { fs::create_symlink(file, lock); }},
        {"名前付きパイプ（FIFO）", [&] { ::mkfifo(lock.c_str(), 0666); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        c.make();
        const auto result = ReplaceFile(QString::fromStdString(file.string()), "new");
        EXPECT_EQ(STG_E_WRITEFAULT, result.hr);
        EXPECT_EQ(VelmoraCOMMON::FileReplaceRefusal::LockInTheWay, result.refusal);
        EXPECT_EQ(QString::fromStdString(lock.string()), result.lockFile);
        EXPECT_EQ(QString::fromUtf8(c.kind), result.reason);
        EXPECT_EQ("old", testsupport::readFile(file));
        EXPECT_EQ(2u, Entries().size());
        fs::remove(lock);
    }
}

// A folder, a FIFO or a socket where the file should be is never replaced.
TEST_F(FileReplaceTest, WhatIsNoFileIsNeverReplaced) {
    const fs::path path = dir_ / "p.mbxproj";
    const struct {
        const char* kind;
        std::function<void()> make;
        fs::file_type type;
    } cases[] = {
        {"フォルダ", [&] { fs::create_directory(path); }, fs::file_type::directory},
        {"名前付きパイプ（FIFO）", [&] { ::mkfifo(path.c_str(), 0666); }, fs::file_type::fifo},
    };
    for (const auto& c : cases) {
        c.make();
        const auto result = ReplaceFile(QString::fromStdString(path.string()), "new");
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(VelmoraCOMMON::FileReplaceRefusal::NotAFile, result.refusal);
        EXPECT_EQ(QString::fromUtf8(c.kind), result.reason);
        EXPECT_EQ(c.type, fs::symlink_status(path).type());
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries());
        fs::remove(path);
    }
}

// Two users of one project in real shared folders. Runs as root, which
// makes the users; each save runs in a child as one of them.
class SharedFolderTest : public ::testing::Test {
protected:
    static constexpr uid_t kUserA = 40001, kUserB = 40002;
    static constexpr gid_t kGroup = 40100, kOtherGroup = 40101;

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
        char name[] = "/tmp/mobrix-shared.XXXXXX";  // a path both users can reach
        ASSERT_NE(nullptr, ::mkdtemp(name));
        root_ = name;
        ::chmod(root_.c_str(), 0755);
    }
    void TearDown() override {
        if (!root_.empty()) fs::remove_all(root_);
    }

    // A folder of the given mode, owner and group.
    fs::path Folder(const char* name, mode_t mode, uid_t uid, gid_t gid) {
        const fs::path folder = root_ / name;
        fs::create_directory(folder);
        EXPECT_EQ(0, ::chown(folder.c_str(), uid, gid));
        EXPECT_EQ(0, ::chmod(folder.c_str(), mode));
        return folder;
    }
    static void Own(const fs::path& path, uid_t uid, gid_t gid, mode_t mode) {
        EXPECT_EQ(0, ::chown(path.c_str(), uid, gid));
        EXPECT_EQ(0, ::chmod(path.c_str(), mode));
    }
    // The lock file of the project file p.mbxproj in folder, as a killed save
    // of `uid` by an earlier version leaves it with a umask of 022.
    static fs::path LeftLock(const fs::path& folder, uid_t uid, gid_t gid, mode_t mode = 0644) {
        const fs::path file = folder / "p.mbxproj";
        const std::string lock = LockName(file);
        testsupport::writeFile(folder / lock, "");
        Own(folder / lock, uid, gid, mode);
        return folder / lock;
    }

    // What a save of another user answered.
    struct Saved {
        HRESULT hr = -1;
        VelmoraCOMMON::FileReplaceRefusal refusal{};
        char owner[64] = {};  // the users whom a refusal names
        char folderOwner[64] = {};
    };

    // Replaces the file with `bytes` as user uid (primary group gid, also in
    // `groups`) under `mask`.
    static Saved SaveAs(uid_t uid, gid_t gid, std::vector<gid_t> groups, const fs::path& file, const char* bytes,
                        mode_t mask = 022) {
        int channel[2];
        EXPECT_EQ(0, ::pipe(channel));
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            Saved answer;
            if (Become(uid, gid, groups)) {
                ::umask(mask);
                const auto result = ReplaceFile(QString::fromStdString(file.string()), bytes);
                answer.hr = result.hr;
                answer.refusal = result.refusal;
                std::snprintf(answer.owner, sizeof answer.owner, "%s", result.owner.toUtf8().constData());
                std::snprintf(answer.folderOwner, sizeof answer.folderOwner, "%s", result.folderOwner.toUtf8().constData());
            }
            (void)!::write(channel[1], &answer, sizeof answer);
            ::_exit(0);
        }
        ::close(channel[1]);
        Saved answer;
        EXPECT_EQ(ssize_t(sizeof answer), ::read(channel[0], &answer, sizeof answer));
        ::close(channel[0]);
        ::waitpid(child, nullptr, 0);
        return answer;
    }

    // Turns the process into user uid (primary group gid, also in `groups`).
    static bool Become(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
        return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
               ::setresuid(uid, uid, uid) == 0;
    }

    static std::vector<std::string> Entries(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
};

// A lock file that a killed save of the other user left by an earlier
// version (0644, so the saver cannot open it for writing; or 0600, so it
// cannot even be read, and old) is no save under way: it is replaced at
// once, in a folder open to all and in a group folder; the project keeps its
// group.
TEST_F(SharedFolderTest, LockLeftByAnotherUsersKilledSaveIsReplaced) {
    const struct {
        const char* name;
        mode_t mode;
        gid_t group;
        mode_t lockMode;
    } cases[] = {{"open", 0777, 0, 0644}, {"group", 02775, kGroup, 0644}, {"unreadable", 0777, 0, 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Folder(c.name, c.mode, 0, c.group);
        const fs::path file = folder / "p.mbxproj";
        testsupport::writeFile(file, "A's");
        Own(file, kUserA, kGroup, 0664);
        const fs::path lock = LeftLock(folder, kUserA, kGroup, c.lockMode);
        const timespec longAgo[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        ::utimensat(AT_FDCWD, lock.c_str(), longAgo, 0);
        EXPECT_EQ(S_OK, SaveAs(kUserB, kUserB, {kGroup}, file, "B's").hr);
        EXPECT_EQ("B's", testsupport::readFile(file));
        struct stat st {};
        ::stat(file.c_str(), &st);
        EXPECT_EQ(kGroup, st.st_gid);
        EXPECT_EQ(0664u, st.st_mode & 07777);
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries(folder));
    }
}

// A lock file of another user that a running save holds is waited for and
// then refused as busy, never replaced; nothing is written.
TEST_F(SharedFolderTest, LockHeldByAnotherUserIsWaitedFor) {
    const fs::path folder = Folder("open", 0777, 0, 0);
    const fs::path file = folder / "p.mbxproj";
    testsupport::writeFile(file, "A's");
    Own(file, kUserA, kGroup, 0666);
    const fs::path lock = LeftLock(folder, kUserA, kGroup);
    const int fd = ::open(lock.c_str(), O_RDWR);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(0, ::fcntl(fd, F_OFD_SETLK, &whole));
    const Saved saved = SaveAs(kUserB, kUserB, {}, file, "B's");
    ::close(fd);
    EXPECT_EQ(STG_E_LOCKVIOLATION, saved.hr);
    EXPECT_EQ(VelmoraCOMMON::FileReplaceRefusal::Busy, saved.refusal);
    EXPECT_EQ("A's", testsupport::readFile(file));
    EXPECT_EQ((std::vector<std::string>{lock.filename().string(), "p.mbxproj"}), Entries(folder));
}

// A save keeps the file's owner and group: root's save of a user's project
// leaves it the user's, so the user's next save in a sticky folder works; a
// user keeps a group of the file that is not the user's primary one.
TEST_F(SharedFolderTest, SaveKeepsTheFilesOwnerAndGroup) {
    const fs::path sticky = Folder("sticky", 01777, 0, 0);
    const fs::path file = sticky / "p.mbxproj";
    testsupport::writeFile(file, "A's");
    Own(file, kUserA, kGroup, 0644);
    ASSERT_TRUE(ReplaceFile(QString::fromStdString(file.string()), "root's").ok());
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(kUserA, st.st_uid);
    EXPECT_EQ(kGroup, st.st_gid);
    EXPECT_EQ(S_OK, SaveAs(kUserA, kGroup, {kGroup}, file, "A's again").hr);
    EXPECT_EQ("A's again", testsupport::readFile(file));

    const fs::path open = Folder("open", 0777, 0, 0);
    const fs::path other = open / "p.mbxproj";
    testsupport::writeFile(other, "A's");
    Own(other, kUserA, kOtherGroup, 0664);
    EXPECT_EQ(S_OK, SaveAs(kUserA, kGroup, {kGroup, kOtherGroup}, other, "A's again").hr);
    ::stat(other.c_str(), &st);
    EXPECT_EQ(kUserA, st.st_uid);
    EXPECT_EQ(kOtherGroup, st.st_gid);
}

// In a sticky folder only the file's owner (or the folder's) may replace it,
// whatever the file's mode: another user's save is refused as such, and the
// file and the folder stay as they were.
TEST_F(SharedFolderTest, StickyFolderRefusesAnotherUsersSave) {
    const fs::path folder = Folder("sticky", 01777, 0, 0);
    const fs::path file = folder / "p.mbxproj";
    testsupport::writeFile(file, "root's");
    Own(file, 0, 0, 0666);
    for (bool leftLock : {false, true}) {
        SCOPED_TRACE(leftLock ? "with root's left lock file" : "without a lock file");
        if (leftLock) LeftLock(folder, 0, 0);
        const Saved saved = SaveAs(kUserB, kUserB, {}, file, "B's");
        EXPECT_EQ(E_ACCESSDENIED, saved.hr);
        EXPECT_EQ(VelmoraCOMMON::FileReplaceRefusal::StickyFolder, saved.refusal);
        EXPECT_EQ("root's", testsupport::readFile(file));
        const std::vector<std::string> entries = Entries(folder);
        EXPECT_EQ(leftLock ? 2u : 1u, entries.size());
    }
}

// In a sticky folder the file's owner is never locked out by a lock file
// nobody holds: one that a killed save of the folder's owner left is used;
// an earlier version's that the owner can neither open nor remove refuses
// the save, naming it.
TEST_F(SharedFolderTest, StickyFolderNeverLocksTheOwnerOut) {
    const struct {
        const char* name;
        mode_t lockMode;
        HRESULT hr;
        VelmoraCOMMON::FileReplaceRefusal refusal;
        const char* names;  // whom the refusal asks to remove the lock file
    } cases[] = {{"left by a save", 0666, S_OK, VelmoraCOMMON::FileReplaceRefusal::None, " / "},
                 {"left by an earlier version", 0644, E_ACCESSDENIED, VelmoraCOMMON::FileReplaceRefusal::LockLeft,
                  "ユーザーID 40002 / ユーザーID 40002"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Folder(c.name, 01777, kUserB, kUserB);
        const fs::path file = folder / "p.mbxproj";
        testsupport::writeFile(file, "A's");
        Own(file, kUserA, kGroup, 0644);
        LeftLock(folder, kUserB, kUserB, c.lockMode);
        const Saved saved = SaveAs(kUserA, kGroup, {kGroup}, file, "A's again");
        EXPECT_EQ(c.hr, saved.hr);
        EXPECT_EQ(c.refusal, saved.refusal);
        EXPECT_EQ(c.names, std::string(saved.owner) + " / " + saved.folderOwner);
        EXPECT_EQ(c.hr == S_OK ? "A's again" : "A's", testsupport::readFile(file));
    }
}

// A file the saver cannot read is never replaced, whatever the folder lets
// the saver do: what it holds would be lost. A's project made under umask
// 077 stays A's, byte for byte, and the refusal names its owner.
TEST_F(SharedFolderTest, FileTheSaverCannotReadIsNeverReplaced) {
    const struct {
        const char* name;
        mode_t mode;
        gid_t group;
    } cases[] = {{"open", 0777, 0}, {"group", 02775, kGroup}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Folder(c.name, c.mode, 0, c.group);
        const fs::path file = folder / "p.mbxproj";
        ASSERT_EQ(S_OK, SaveAs(kUserA, kGroup, {kGroup}, file, "A's", 077).hr);
        const Saved saved = SaveAs(kUserB, kUserB, {kGroup}, file, "B's");
        EXPECT_EQ(E_ACCESSDENIED, saved.hr);
        EXPECT_EQ(VelmoraCOMMON::FileReplaceRefusal::Unreadable, saved.refusal);
        EXPECT_STREQ("ユーザーID 40001", saved.owner);
        EXPECT_EQ("A's", testsupport::readFile(file));
        struct stat st {};
        ::stat(file.c_str(), &st);
        EXPECT_EQ(kUserA, st.st_uid);
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries(folder));
    }
}

// What another user put at the lock file's name is named with whom to ask
// where the saver may not move it (a sticky folder); elsewhere the saver is
// told to move it.
TEST_F(SharedFolderTest, WhatAnotherUserPutAtTheLockFilesNameNamesItsOwner) {
    const struct {
        const char* name;
        mode_t mode;
        const char* names;
    } cases[] = {{"sticky", 01777, "ユーザーID 40002 / root"}, {"open", 0777, " / "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = Folder(c.name, c.mode, 0, 0);
        const fs::path file = folder / "p.mbxproj";
        testsupport::writeFile(file, "A's");
        Own(file, kUserA, kGroup, 0644);
        const fs::path lock = folder / LockName(file);
        fs::create_directory(lock);
        Own(lock, kUserB, kUserB, 0755);
        const Saved saved = SaveAs(kUserA, kGroup, {kGroup}, file, "A's again");
        EXPECT_EQ(VelmoraCOMMON::FileReplaceRefusal::LockInTheWay, saved.refusal);
        EXPECT_EQ(c.names, std::string(saved.owner) + " / " + saved.folderOwner);
        EXPECT_EQ("A's", testsupport::readFile(file));
    }
}

// Several processes of two users save one project in turn, each appending
// its line to what it read; a save is refused when the file changed since.
class TakingTurnsTest : public SharedFolderTest {
protected:
    static constexpr int kSavers = 4;  // two processes of each user
    static constexpr int kSaves = 15;  // per process

    // What the savers of a run share.
    struct Tally {
        std::atomic<int> holders;   // saves between their first and their last check
        std::atomic<int> overlaps;  // saves that found another one there
        std::atomic<int> failures;  // saves refused or failed for another reason than the change
        std::atomic<int> next[kSavers];  // the next save of each saver
        std::atomic<bool> landed[kSavers][kSaves];
    };
    struct Run {
        mode_t umask;
        bool kills;          // saves kill themselves at random points
        bool noRecordLocks;  // record locks fail with ENOLCK
        bool noLinks;        // hard links fail with EPERM, rename flags with EINVAL
    };
    struct Saver {
        uid_t uid;
        gid_t gid;
    };

    static QRandomGenerator& KillDraw() {
        static QRandomGenerator draw;
        return draw;
    }

    // The saver's next save: kills itself at a random point when asked to.
    static void SaveOnce(int slot, const fs::path& file, Tally* tally, bool kills) {
        const int n = tally->next[slot]++;
        if (n >= kSaves) ::_exit(0);
        struct stat read {}, after {};
        std::string bytes;
        do {
            ::stat(file.c_str(), &read);
            bytes = testsupport::readFile(file);
            ::stat(file.c_str(), &after);
        } while (!(VelmoraCOMMON::FileIdentity::Of(read) == VelmoraCOMMON::FileIdentity::Of(after)));
        bytes += "s" + std::to_string(slot) + "-" + std::to_string(n) + "\n";
        static int killAt;  // 1, 2: in that check; 3: while flushing
        killAt = kills ? int(KillDraw().bounded(12)) : 0;
        FileReplaceSystemCalls().fsync = [](int fd) {
            if (killAt == 3) ::raise(SIGKILL);
            return ::fsync(fd);
        };
        int checks = 0;
        const auto result = ReplaceFile(QString::fromStdString(file.string()), QByteArray::fromStdString(bytes), [&] {
            if (++checks == killAt) ::raise(SIGKILL);
            if (checks == 1 && tally->holders++ != 0) ++tally->overlaps;
            VelmoraCOMMON::FileReplaceResult answer;
            struct stat now {};
            ::stat(file.c_str(), &now);
            if (!(VelmoraCOMMON::FileIdentity::Of(now) == VelmoraCOMMON::FileIdentity::Of(read)))
                answer.hr = STG_E_NOTCURRENT;
            if (checks == 2 || !answer.ok()) --tally->holders;
            return answer;
        });
        if (result.ok()) tally->landed[slot][n] = true;
        if (!result.ok() && result.hr != STG_E_NOTCURRENT) ++tally->failures;
    }

    // Starts saver `slot` in a child process, which saves until its saves are done.
    static pid_t Start(int slot, const Saver& saver, const fs::path& file, Tally* tally, const Run& run) {
        QRandomGenerator::global()->generate();
        const pid_t child = ::fork();
        if (child != 0) return child;
        if (!Become(saver.uid, saver.gid, {kGroup})) ::_exit(1);
        ::umask(run.umask);
        KillDraw().seed(quint32(::getpid()));
        if (run.noRecordLocks)
            FileReplaceSystemCalls().lockRecord = [](int, int, struct flock*) {
                errno = ENOLCK;
                return -1;
            };
        if (run.noLinks) {
            FileReplaceSystemCalls().link = [](const char*, const char*) {
                errno = EPERM;
                return -1;
            };
            FileReplaceSystemCalls().renameNoReplace = [](const char*, const char*) {
                errno = EINVAL;
                return -1;
            };
        }
        for (;;) SaveOnce(slot, file, tally, run.kills);
    }

    // Runs the savers until each made its saves; answers the project's lines.
    static std::string SaveInTurns(const Saver (&savers)[2], const fs::path& file, Tally* tally, const Run& run) {
        std::map<pid_t, int> running;
        for (int slot = 0; slot < kSavers; ++slot) running[Start(slot, savers[slot % 2], file, tally, run)] = slot;
        while (!running.empty()) {
            int status = 0;
            const pid_t ended = ::wait(&status);
            if (ended < 0) break;
            const int slot = running[ended];
            running.erase(ended);
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                running[Start(slot, savers[slot % 2], file, tally, run)] = slot;
            else
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saver " << slot;
        }
        return testsupport::readFile(file);
    }

    struct SharedFolder {
        const char* name;
        mode_t mode;
        gid_t group;
        mode_t fileMode;  // the project's, owned by user A
        Saver savers[2];
    };

    // Whatever the umask, no two saves hold the lock at once, every save
    // lands or is refused as changed elsewhere, and no landed save is lost:
    // with record locks and without, with hard links and rename flags and
    // without, with saves killed midway and without.
    void SaveInTurnsIn(const SharedFolder& f) {
        const Run runs[] = {{022, false, false, false}, {002, false, true, false}, {022, true, false, false},
                            {002, true, true, false},   {077, false, false, true}, {022, true, false, true},
                            {002, true, true, true}};
        for (const Run& run : runs) {
            char mask[8];
            std::snprintf(mask, sizeof mask, "%03o", unsigned(run.umask));
            SCOPED_TRACE(std::string("umask ") + mask + (run.kills ? " with kills" : "") +
                         (run.noRecordLocks ? " without record locks" : "") +
                         (run.noLinks ? " without hard links or rename flags" : ""));
            const fs::path folder = Folder(f.name, f.mode, 0, f.group);
            const fs::path file = folder / "p.mbxproj";
            testsupport::writeFile(file, "");
            Own(file, kUserA, kGroup, f.fileMode);
            void* shared = ::mmap(nullptr, sizeof(Tally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
            ASSERT_NE(MAP_FAILED, shared);
            Tally* tally = new (shared) Tally{};
            const std::string lines = SaveInTurns(f.savers, file, tally, run);
            int landed = 0;
            for (int slot = 0; slot < kSavers; ++slot)
                for (int n = 0; n < kSaves; ++n) {
                    if (!tally->landed[slot][n]) continue;
                    ++landed;
                    const std::string line = "s" + std::to_string(slot) + "-" + std::to_string(n) + "\n";
                    EXPECT_NE(std::string::npos, lines.find(line)) << "lost: " << line;
                }
            EXPECT_GT(landed, 0);
            if (!run.kills) { EXPECT_EQ(0, tally->overlaps.load()); }
            EXPECT_EQ(0, tally->failures.load());
            EXPECT_TRUE(lines.empty() || lines.back() == '\n');
            struct stat st {};
            ::stat(file.c_str(), &st);
            EXPECT_EQ(f.fileMode, st.st_mode & 07777);
            ASSERT_TRUE(ReplaceFile(QString::fromStdString(file.string()), QByteArray::fromStdString(lines)).ok());
            EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries(folder)) << "what killed saves left went";
            ::munmap(shared, sizeof(Tally));
            fs::remove_all(folder);
        }
    }
};

// Two users with write access through the project's group.
TEST_F(TakingTurnsTest, InAFolderOpenToAll) {
    SaveInTurnsIn({"open", 0777, 0, 0664, {{kUserA, kGroup}, {kUserB, kUserB}}});
}

TEST_F(TakingTurnsTest, InAGroupFolder) {
    SaveInTurnsIn({"group", 02775, kGroup, 0664, {{kUserA, kGroup}, {kUserB, kUserB}}});
}

// Only the owner and root may replace the project there.
TEST_F(TakingTurnsTest, InAStickyFolder) {
    SaveInTurnsIn({"sticky", 01777, 0, 0644, {{kUserA, kGroup}, {0, 0}}});
}

}  // namespace
