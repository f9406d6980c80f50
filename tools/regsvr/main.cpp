// regsvr [/u] <library path>
// Loads the server library and runs its DllRegisterServer (or, with /u,
// DllUnregisterServer). A relative path is taken from the current folder.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>

#include "com/comdef.h"
#include "com/server.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: regsvr [/u] <library path>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    QString path;
    // "/u" and "-u" are accepted in any case and in any position. The first other argument becomes
    // the path, and any further argument is a usage error.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.compare(QLatin1String("/u"), Qt::CaseInsensitive) == 0 ||
            arg.compare(QLatin1String("-u"), Qt::CaseInsensitive) == 0)
            unregister = true;
        else if (path.isEmpty())
            path = arg;
        else
            return usage();
    }
    if (path.isEmpty()) return usage();
    // A relative path is resolved against the current folder before it is handed to
    // ComRegisterServer.
    path = QFileInfo(path).absoluteFilePath();

    const HRESULT hr = ComRegisterServer(path, unregister);
    const char* what = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    if (FAILED(hr)) {
        // A failure prints the HRESULT as eight hex digits together with its system message, then
        // exits with 1. A usage error exits with 2, and success exits with 0.
        std::fprintf(stderr, "%s in %s failed: 0x%08X (%s)\n", what, QFile::encodeName(path).constData(),
                     static_cast<unsigned>(hr),
                     QString::fromUtf16(_com_error(hr).ErrorMessage()).toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s in %s succeeded.\n", what, QFile::encodeName(path).constData());
    return 0;
}
