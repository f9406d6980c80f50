// Base types of the COM stand-in: integers, GUIDs, HRESULT codes and the
// declaration macros that interfaces generated from the IDL use.
#pragma once

#include <cstdint>
#include <cstring>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = int;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using BOOL = int;
using FLOAT = float;
using DOUBLE = double;
using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using DATE = double;
using VARIANT_BOOL = std::int16_t;
using VARTYPE = std::uint16_t;

// Text is UTF-16, as on Windows.
using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using BSTR = OLECHAR*;

using HWND = void*;
using HINSTANCE = void*;
using HMODULE = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

// Calling convention and declaration macros, kept so generated code reads as MIDL's.
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#define COM_EXPORT __attribute__((visibility("default")))

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)
#define MAKE_HRESULT(sev, fac, code) \
    static_cast<HRESULT>((static_cast<std::uint32_t>(sev) << 31) | (static_cast<std::uint32_t>(fac) << 16) | static_cast<std::uint32_t>(code))
#define _HR(x) static_cast<HRESULT>(x##u)

// One error vocabulary: each code with what it means here.
#define S_OK                       _HR(0x00000000)  // success
#define S_FALSE                    _HR(0x00000001)  // success, nothing found / nothing to do
#define E_NOTIMPL                  _HR(0x80004001)  // member not implemented
#define E_NOINTERFACE              _HR(0x80004002)  // the object does not offer the interface
#define E_POINTER                  _HR(0x80004003)  // a required pointer argument is null
#define E_ABORT                    _HR(0x80004004)  // the operation was aborted
#define E_FAIL                     _HR(0x80004005)  // unspecified failure
#define E_UNEXPECTED               _HR(0x8000FFFF)  // call in an unexpected state
#define E_ACCESSDENIED             _HR(0x80070005)  // access refused (file or registry)
#define E_HANDLE                   _HR(0x80070006)  // invalid handle
#define E_OUTOFMEMORY              _HR(0x8007000E)  // allocation failed
#define E_INVALIDARG               _HR(0x80070057)  // an argument is out of range or malformed
#define CLASS_E_NOAGGREGATION      _HR(0x80040110)  // the class cannot be aggregated
#define CLASS_E_CLASSNOTAVAILABLE  _HR(0x80040111)  // the server does not serve this class
#define REGDB_E_READREGDB          _HR(0x80040150)  // the registry could not be read
#define REGDB_E_WRITEREGDB         _HR(0x80040151)  // the registry could not be written
#define REGDB_E_CLASSNOTREG        _HR(0x80040154)  // the class is not registered
#define REGDB_E_IIDNOTREG          _HR(0x80040155)  // the interface is not registered
#define CO_E_NOTINITIALIZED        _HR(0x800401F0)  // CoInitialize was not called
#define CO_E_CLASSSTRING           _HR(0x800401F3)  // malformed class string or unknown ProgID
#define CO_E_APPNOTFOUND           _HR(0x800401F5)  // the server's module was not found
#define CO_E_DLLNOTFOUND           _HR(0x800401F8)  // the server library could not be loaded
#define CO_E_ERRORINDLL            _HR(0x800401F9)  // the server library lacks its entry points
#define SELFREG_E_TYPELIB          _HR(0x80040200)  // type library registration failed
#define SELFREG_E_CLASS            _HR(0x80040201)  // class registration failed
#define DISP_E_UNKNOWNINTERFACE    _HR(0x80020001)  // bad riid in Invoke/GetIDsOfNames
#define DISP_E_MEMBERNOTFOUND      _HR(0x80020003)  // no such member, or not of that kind
#define DISP_E_PARAMNOTFOUND       _HR(0x80020004)  // missing optional argument marker
#define DISP_E_TYPEMISMATCH        _HR(0x80020005)  // an argument cannot be coerced
#define DISP_E_UNKNOWNNAME         _HR(0x80020006)  // GetIDsOfNames: unknown name
#define DISP_E_NONAMEDARGS         _HR(0x80020007)  // named arguments not supported
#define DISP_E_BADVARTYPE          _HR(0x80020008)  // unsupported VARIANT type
#define DISP_E_EXCEPTION           _HR(0x80020009)  // the member raised an exception
#define DISP_E_OVERFLOW            _HR(0x8002000A)  // coercion overflowed
#define DISP_E_BADINDEX            _HR(0x8002000B)  // index out of range
#define DISP_E_BADPARAMCOUNT       _HR(0x8002000E)  // wrong number of arguments
#define DISP_E_PARAMNOTOPTIONAL    _HR(0x8002000F)  // a required argument is missing
#define TYPE_E_ELEMENTNOTFOUND     _HR(0x8002802B)  // no such type information
#define STG_E_FILENOTFOUND         _HR(0x80030002)  // file not found
#define STG_E_ACCESSDENIED         _HR(0x80030005)  // file cannot be accessed
#define STG_E_WRITEFAULT           _HR(0x8003001D)  // file could not be written
#define STG_E_READFAULT            _HR(0x8003001E)  // file could not be read
#define STG_E_FILEALREADYEXISTS    _HR(0x80030050)  // file exists and will not be replaced
#define STG_E_LOCKVIOLATION        _HR(0x80030021)  // file is locked by another program
#define STG_E_NOTCURRENT           _HR(0x80030102)  // file changed since it was last read or written

#define FACILITY_WIN32 7
#define HRESULT_FROM_WIN32(x) \
    (static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x) : MAKE_HRESULT(1, FACILITY_WIN32, (x) & 0xFFFF))

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
