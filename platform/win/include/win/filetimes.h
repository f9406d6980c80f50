// How finely a file's times tell its changes apart.
#pragma once

#include <QString>
#include <cstdint>

// How far apart two changes of the file at path must be for its times to
// differ, in nanoseconds, given its modification and status-change times
// (nanoseconds since the epoch). The file system's own step sets the least:
// the kernel's clock tick on the local file systems that keep nanoseconds,
// else the coarsest in use (FAT's two seconds; a share keeps what its
// server's disk keeps). The file's own times can tell a coarser one: with
// no fraction of a second in either they are whole seconds (an ext4 with
// 128-byte inodes, ext3, a share of such a disk), and whole even seconds
// both are FAT's two.
std::int64_t FileTimeResolutionNs(const QString& path, std::int64_t modifiedNs, std::int64_t changedNs);
