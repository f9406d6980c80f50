// Helpers shared by the runtime's source files.
#pragma once

#include <QString>

#include "com/objbase.h"

namespace com::internal {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString GuidToString(REFGUID guid);
// Parses the braced form; false when malformed.
bool GuidFromString(const QString& text, GUID* guid);

// Loads a server library by absolute path once per process and returns the
// address of `symbol` in it. Failures are reported on stderr and answered
// with CO_E_DLLNOTFOUND (not absolute, missing, not loadable) or
// CO_E_ERRORINDLL (symbol missing).
HRESULT ServerEntryPoint(const QString& path, const char* symbol, void** address);

// Writes one line to stderr.
void Complain(const QString& text);

}  // namespace com::internal
