// Registration of an in-process server library, as regsvr does it.
#pragma once

#include <QString>

#include "com/types.h"

// Loads the server library at `absolutePath` (kept loaded) and runs its
// DllRegisterServer, or DllUnregisterServer when `unregister`. Returns the
// export's result; E_INVALIDARG for a relative path, CO_E_DLLNOTFOUND when the
// library cannot be loaded, CO_E_ERRORINDLL when it lacks the export.
// The export's registry changes are written at once when it returns, under
// the registry's lock held throughout: readers see the old or the new
// registration, and two registrations at once run one after the other.
HRESULT ComRegisterServer(const QString& absolutePath, bool unregister);
