// How finely a file's times tell its changes apart.
#pragma once

#include <QString>
#include <cstdint>

// How far apart two changes of the file at path must be for its times to
// differ, in nanoseconds: the kernel's clock tick on the local file systems
// that keep nanoseconds, else the coarsest resolution in use (FAT's two
// seconds; shares keep the server's times).
std::int64_t FileTimeResolutionNs(const QString& path);
