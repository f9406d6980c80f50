// The COM library: apartments (counted only), class objects served in
// process from libraries named by the registry, ProgIDs, and server
// registration. A loaded server library stays loaded for the life of the
// process: CoFreeUnusedLibraries asks DllCanUnloadNow but never unloads.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <vector>
#include <mutex>

#include "Internal.h"
#include "RegistryStore.h"
#include "com/objbase.h"
#include "com/registry.h"
#include "com/server.h"

namespace com::internal {

namespace {

std::mutex libraryMutex;
std::map<QString, void*> libraries;  // absolute path -> dlopen handle, never closed

}  // namespace

void Complain(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

HRESULT ServerEntryPoint(const QString& path, const char* symbol, void** address) {
    *address = nullptr;
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        Complain(QStringLiteral("COM: server library path is not absolute: \"%1\"").arg(path));
        return CO_E_DLLNOTFOUND;
    }
    void* handle = nullptr;
    {
        std::lock_guard lock(libraryMutex);
        auto it = libraries.find(path);
        if (it != libraries.end()) handle = it->second;
    }
    if (!handle) {
        if (!QFileInfo(path).isFile()) {
            Complain(QStringLiteral("COM: server library does not exist: %1").arg(path));
            return CO_E_DLLNOTFOUND;
        }
        // Loaded without the lock held: the library's initialisers may use COM.
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            Complain(QStringLiteral("COM: cannot load %1: %2").arg(path, QString::fromLocal8Bit(why ? why : "")));
            return CO_E_DLLNOTFOUND;
        }
        std::lock_guard lock(libraryMutex);
        libraries.emplace(path, handle);
    }
    *address = dlsym(handle, symbol);
    if (!*address) {
        Complain(QStringLiteral("COM: %1 does not export %2").arg(path, QString::fromLatin1(symbol)));
        return CO_E_ERRORINDLL;
    }
    return S_OK;
}

}  // namespace com::internal

using com::internal::Complain;
using com::internal::GuidToString;
using com::internal::ServerEntryPoint;

namespace {

thread_local int initCount = 0;

}  // namespace

extern "C" {

// Apartments are not modelled: initialisation is counted, and COM works
// with or without it.
HRESULT CoInitialize(void*) { return initCount++ == 0 ? S_OK : S_FALSE; }
HRESULT CoInitializeEx(void* reserved, DWORD) { return CoInitialize(reserved); }
void CoUninitialize() {
    if (initCount > 0) --initCount;
}
HRESULT OleInitialize(void* reserved) { return CoInitialize(reserved); }
void OleUninitialize() { CoUninitialize(); }

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(dwClsContext & CLSCTX_ALL)) return E_INVALIDARG;
    const QString clsid = GuidToString(rclsid);
    QString path;
    LONG err = com::RegGetString(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\%1\\InprocServer32").arg(clsid), QString(),
                                 &path);
    if (err == ERROR_FILE_NOT_FOUND || (err == ERROR_SUCCESS && path.isEmpty())) return REGDB_E_CLASSNOTREG;
    if (err != ERROR_SUCCESS) return REGDB_E_READREGDB;
    void* entry = nullptr;
    HRESULT hr = ServerEntryPoint(path, "DllGetClassObject", &entry);
    if (FAILED(hr)) return hr;
    return reinterpret_cast<PFN_DllGetClassObject>(entry)(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return hr;
}

HRESULT OleRun(IUnknown* pUnknown) { return pUnknown ? S_OK : E_INVALIDARG; }

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    *lpclsid = GUID_NULL;
    const QString progId = QString::fromUtf16(lpszProgID);
    if (progId.isEmpty() || progId.contains(u'\\')) return CO_E_CLASSSTRING;
    QString text;
    if (com::RegGetString(HKEY_CLASSES_ROOT, progId + QStringLiteral("\\CLSID"), QString(), &text) != ERROR_SUCCESS)
        return CO_E_CLASSSTRING;
    return com::internal::GuidFromString(text, lpclsid) ? S_OK : CO_E_CLASSSTRING;
}

void CoFreeUnusedLibraries() {
    std::vector<void*> handles;
    {
        std::lock_guard lock(com::internal::libraryMutex);
        for (const auto& [path, handle] : com::internal::libraries) handles.push_back(handle);
    }
    for (void* handle : handles)
        if (auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"))) canUnload();
}

}  // extern "C"

HRESULT ComRegisterServer(const QString& absolutePath, bool unregister) {
    if (!QDir::isAbsolutePath(absolutePath)) return E_INVALIDARG;
    void* entry = nullptr;
    HRESULT hr = ServerEntryPoint(QDir::cleanPath(absolutePath), unregister ? "DllUnregisterServer" : "DllRegisterServer",
                                  &entry);
    if (FAILED(hr)) return hr;
    // One registration replaces the server's keys for every reader at once,
    // and waits for any other registration to end. A registry that cannot be
    // locked fails the export's own registry calls, which report it their way.
    com::internal::HiveTransaction transaction;
    hr = reinterpret_cast<PFN_DllRegisterServer>(entry)();
    const LONG err = transaction.Commit();
    return FAILED(hr) || !err ? hr : HRESULT_FROM_WIN32(static_cast<DWORD>(err));
}
