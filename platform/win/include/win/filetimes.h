// How finely a file's times tell its changes apart.
#pragma once

#include <QString>
#include <cstdint>

// The least step of the times of the file system holding path, in
// nanoseconds: the kernel's clock tick on the local file systems that keep
// nanoseconds, else the coarsest in use (FAT's two seconds; a share keeps
// what its server's disk keeps).
std::int64_t FileSystemTimeStepNs(const QString& path);

// How far apart two changes of a file must be for its times to differ, in
// nanoseconds, given its file system's step and its modification and
// status-change times (nanoseconds since the epoch). The file's own times
// can tell a coarser step than its file system's type: with no fraction of
// a second in either they are whole seconds (an ext4 with 128-byte inodes,
// ext3, a share of such a disk), and whole even seconds both are FAT's two.
std::int64_t FileTimeResolutionNs(std::int64_t fileSystemStepNs, std::int64_t modifiedNs, std::int64_t changedNs);
