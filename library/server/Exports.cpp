// The four entry points of the in-process server.
#include "common/Log.h"
#include "server/VelmoraModule.h"

namespace {

void trace(const QString& text) { WriteLog(QStringLiteral("F"), text); }

// The library defines no class-library factories, so registering or
// unregistering them cannot fail.
bool UpdateFactoryRegistry(bool /*install*/) { return true; }

// DllRegisterServer (install) or DllUnregisterServer: the AppID script, the
// classes of the object map, the class-library factories.
HRESULT UpdateServerRegistry(bool install) {
    const QString name = install ? QStringLiteral("VelmoraCOMMON::DllRegisterServer")
                                 : QStringLiteral("VelmoraCOMMON::DllUnregisterServer");
    theModule.UpdateRegistryAppId(install);  // result not used
    HRESULT hr = install ? theModule.RegisterServer() : theModule.UnregisterServer();
    if (hr != S_OK) {
        trace(name + (install ? QStringLiteral("_RegisterServer") : QStringLiteral("_UnregisterServer")));
        return hr;
    }
    if (!UpdateFactoryRegistry(install)) {
        trace(name + QStringLiteral("_UpdateRegistryAll"));
        return SELFREG_E_CLASS;
    }
    trace(name);
    return S_OK;
}

// Runs `body`; an exception writes the export's "E" line and answers `onError`.
template <class Body>
HRESULT Guarded(const char* exportName, HRESULT onError, Body body) {
    QString message;
    try {
        return body();
    } catch (const std::exception& error) {
        message = ExceptionMessage(error);
    } catch (...) {
    }
    WriteLog(QStringLiteral("E"),
             QStringLiteral("VelmoraCOMMON::") + QLatin1String(exportName) + QStringLiteral("\t") + message);
    return onError;
}

}  // namespace

extern "C" COM_EXPORT HRESULT DllCanUnloadNow() {
    // After an exception the library stays loaded.
    return Guarded("DllCanUnloadNow", S_FALSE, [] {
        if (theModule.GetLockCount() < 1) {
            trace(QStringLiteral("VelmoraCOMMON::DllCanUnloadNow"));
            return S_OK;
        }
        trace(QStringLiteral("VelmoraCOMMON::DllCanUnloadNow_GetCount"));
        return S_FALSE;
    });
}

extern "C" COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (ppv) *ppv = nullptr;
    return Guarded("DllGetClassObject", E_UNEXPECTED, [&] {
        if (theModule.GetClassObject(rclsid, riid, ppv) == S_OK) {
            trace(QStringLiteral("VelmoraCOMMON::DllGetClassObject_GetObject"));
            return S_OK;
        }
        trace(QStringLiteral("VelmoraCOMMON::DllGetClassObject"));
        // The class library's own factory list holds no classes here.
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}

extern "C" COM_EXPORT HRESULT DllRegisterServer() {
    // A failure inside is reported as a failed registration, never as success.
    return Guarded("DllRegisterServer", SELFREG_E_CLASS, [] { return UpdateServerRegistry(true); });
}

extern "C" COM_EXPORT HRESULT DllUnregisterServer() {
    return Guarded("DllUnregisterServer", SELFREG_E_CLASS, [] { return UpdateServerRegistry(false); });
}
