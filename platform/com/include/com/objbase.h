// The COM library: apartments, class objects, creation by CLSID or ProgID.
#pragma once

#include "com/oleauto.h"

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0

extern "C" {
// Apartments are not modelled: initialisation is only counted per thread
// (S_OK the first time, S_FALSE after), and COM works with or without it.
HRESULT CoInitialize(void* pvReserved);
HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit);
void CoUninitialize();
HRESULT OleInitialize(void* pvReserved);
void OleUninitialize();

// Every class context is served in process: the registry's InprocServer32
// names the shared library, loaded once by absolute path and kept loaded.
// Failures: REGDB_E_CLASSNOTREG (no InprocServer32 default value),
// REGDB_E_READREGDB (registry damaged or refused), CO_E_DLLNOTFOUND (path not
// absolute, missing or not loadable; the reason goes to stderr),
// CO_E_ERRORINDLL (no DllGetClassObject), E_INVALIDARG (no context bit).
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);
HRESULT OleRun(IUnknown* pUnknown);  // S_OK: in-process objects are always running
// HKCR\<ProgID>\CLSID's default value; unknown or malformed: CO_E_CLASSSTRING.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
// Asks every loaded server's DllCanUnloadNow but never unloads: a library
// once loaded stays loaded for the life of the process.
void CoFreeUnusedLibraries();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" <-> GUID.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid);
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);  // characters written incl. NUL, 0 if too small

void* CoTaskMemAlloc(std::size_t cb);
void CoTaskMemFree(void* pv);
}

// The entry points an in-process server library exports.
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();
