#include "win/filetimes.h"

#include <QFile>
#include <sys/vfs.h>

std::int64_t FileTimeResolutionNs(const QString& path) {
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
    return 2'000'000'000;
}
