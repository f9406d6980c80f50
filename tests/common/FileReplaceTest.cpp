// Replacing a file: failures the tests cannot cause for real (a failing
// fsync, a full disk, a folder closed even to root) are simulated through
// the writer's system calls; every failure leaves the old file byte for byte.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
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
    bool noTemporary = false;  // creating ".mbx-*" fails with EACCES
    int writeAfter = -1;       // pwrite fails once with `writeError` after this many bytes (-1: never)
    int writeError = ENOSPC;
    bool fsyncFails = false;   // fsync fails with EIO
    bool renameFails = false;  // rename fails with EXDEV
    long written = 0;
};
Faults faults;
FileReplaceCalls real;

int FaultyOpen(const char* path, int flags, mode_t mode) {
    if (faults.noTemporary && std::strstr(path, "/.mbx-")) {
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

    fs::path dir_;
};

TEST_F(FileReplaceTest, FailuresKeepTheOldFileAndSayWhy) {
    struct Case {
        const char* behaviour;
        Faults faults;
        const char* reason;
        HRESULT hr;
    };
    const Case cases[] = {
        {"fsync fails", {.fsyncFails = true}, "Input/output error", STG_E_WRITEFAULT},
        {"the disk is full", {.writeAfter = 10}, "No space left on device", HRESULT_FROM_WIN32(112)},
        {"rename fails", {.renameFails = true}, "Invalid cross-device link", STG_E_WRITEFAULT},
        {"in place: a write fails midway", {.noTemporary = true, .writeAfter = 10, .writeError = EIO},
         "Input/output error", STG_E_WRITEFAULT},
        {"in place: fsync fails", {.noTemporary = true, .fsyncFails = true}, "Input/output error", STG_E_WRITEFAULT},
    };
    const std::string old = "old contents, longer than the new ones, and then some";
    for (const Case& c : cases) {
        const fs::path file = dir_ / "p.mbxproj";
        testsupport::writeFile(file, old);
        faults = c.faults;
        const auto result = ReplaceFile(QString::fromStdString(file.string()), QByteArray(40, 'n'));
        faults = {};
        EXPECT_EQ(c.hr, result.hr) << c.behaviour;
        EXPECT_EQ(QString::fromLatin1(c.reason), result.reason) << c.behaviour;
        EXPECT_EQ(old, testsupport::readFile(file)) << c.behaviour;
        EXPECT_EQ(std::vector<std::string>{"p.mbxproj"}, Entries()) << c.behaviour;
    }
}

// A writable file in a folder where no file can be made is written in place.
TEST_F(FileReplaceTest, NoTemporaryWritesInPlace) {
    const fs::path file = dir_ / "p.mbxproj";
    testsupport::writeFile(file, "old contents, longer than the new ones");
    const auto mode = fs::status(file).permissions();
    struct stat before {};
    ::stat(file.c_str(), &before);
    faults.noTemporary = true;
    ASSERT_TRUE(ReplaceFile(QString::fromStdString(file.string()), "new").ok());
    EXPECT_EQ("new", testsupport::readFile(file));
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(mode, fs::status(file).permissions());

    // Without a file to write in place, the failure to make one is the reason.
    const auto result = ReplaceFile(QString::fromStdString((dir_ / "new.mbxproj").string()), "new");
    EXPECT_EQ(E_ACCESSDENIED, result.hr);
    EXPECT_EQ(u"Permission denied", result.reason);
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

}  // namespace
