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

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::freshDir("replace");
        real = FileReplaceSystemCalls();
        FileReplaceSystemCalls() = {FaultyOpen, FaultyPwrite, FaultyFsync, FaultyRename};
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
        {"fsync fails", {.fsyncFails = true}, QStringLiteral("Input/output error"), STG_E_WRITEFAULT},
        {"the disk is full", {.writeAfter = 10}, QStringLiteral("ディスクの空き領域が不足しています"), HRESULT_FROM_WIN32(112)},
        {"rename fails", {.renameFails = true}, QStringLiteral("Invalid cross-device link"), STG_E_WRITEFAULT},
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
        if (!own.empty()) EXPECT_EQ(own.substr(0, own.size() - 6), left.substr(0, left.size() - 6)) << "one prefix a file";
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
// meets), nothing is removed or written; a check refuses under the lock.
TEST_F(FileReplaceTest, ReplacementsOfOneFileTakeTurns) {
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

}  // namespace
