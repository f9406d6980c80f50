// What the fuzz targets share: a private work folder for the process (on
// tmpfs when there is one, so the many writes stay cheap) and small file helpers.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace fuzz {

// A folder made once per process (removed at exit) below which every target
// writes its files; making it points the registry and XDG_DATA_HOME there too.
const QString& WorkDir();

void WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// Ends the run with a message: libFuzzer records the input as a crash.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
