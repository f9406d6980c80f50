/*
 * Only writes an "F" log line when a CMBXUtl object is made and again when it is released.
 */
#include "server/MBXUtl.h"

#include "common/Log.h"

HRESULT CMBXUtl::FinalConstruct() {
    WriteLog(QStringLiteral("F"), QStringLiteral("CMBXUtl::FinalConstruct"));
    return S_OK;
}

void CMBXUtl::FinalRelease() { WriteLog(QStringLiteral("F"), QStringLiteral("CMBXUtl::FinalRelease")); }
