/*
 * Estimates how finely a file system stores file times from its statfs type, then refines that for
 * one file by whether its times fall on whole or even seconds.
 */
#include "win/filetimes.h"

#include <QFile>
#include <algorithm>
#include <sys/vfs.h>

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

}  // namespace

std::int64_t FileSystemTimeStepNs(const QString& path) {
    struct statfs fs {};
    if (::statfs(QFile::encodeName(path).constData(), &fs) == 0) {
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x01021994:  // tmpfs
        case 0xF2F52010:  // f2fs
            return 50'000'000;
        }
    }
    // A file system not listed above, or one statfs cannot read, gets the coarse two-second step.
    return 2 * kSecond;
}

std::int64_t FileTimeResolutionNs(std::int64_t fileSystemStepNs, std::int64_t modifiedNs, std::int64_t changedNs) {
    // With whole-second times, 3 s and 5 s give at least one second, while 4 s and 6 s give two.
    if (modifiedNs % kSecond != 0 || changedNs % kSecond != 0) return fileSystemStepNs;
    const bool even = modifiedNs % (2 * kSecond) == 0 && changedNs % (2 * kSecond) == 0;
    return std::max(fileSystemStepNs, even ? 2 * kSecond : kSecond);
}
