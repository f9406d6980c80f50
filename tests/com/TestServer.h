// The interfaces, classes and registry scripts of the small server the COM
// tests load: Thing (not aggregatable) and Counter (aggregatable).
#pragma once

#include "com/com.h"
#include "com/comdef.h"

// {5A1C0D1E-1111-4A4A-9C9C-000000000001}
inline constexpr IID IID_IThing{0x5A1C0D1E, 0x1111, 0x4A4A, {0x9C, 0x9C, 0, 0, 0, 0, 0, 0x01}};
// {5A1C0D1E-1111-4A4A-9C9C-000000000002}
inline constexpr IID IID_ICounter{0x5A1C0D1E, 0x1111, 0x4A4A, {0x9C, 0x9C, 0, 0, 0, 0, 0, 0x02}};
// {5A1C0D1E-2222-4A4A-9C9C-000000000001}
inline constexpr CLSID CLSID_Thing{0x5A1C0D1E, 0x2222, 0x4A4A, {0x9C, 0x9C, 0, 0, 0, 0, 0, 0x01}};
// {5A1C0D1E-2222-4A4A-9C9C-000000000002}
inline constexpr CLSID CLSID_Counter{0x5A1C0D1E, 0x2222, 0x4A4A, {0x9C, 0x9C, 0, 0, 0, 0, 0, 0x02}};
inline constexpr char16_t kTestAppId[] = u"{5A1C0D1E-3333-4A4A-9C9C-000000000001}";

// DISPIDs: Name 1 (get/put), Join 2 (method), Fail 3 (method).
struct IThing : IDispatch {
    STDMETHOD(get_Name)(BSTR* name) PURE;
    STDMETHOD(put_Name)(BSTR name) PURE;
    // `text` repeated `count` times, joined by `separator` ("," when missing).
    STDMETHOD(Join)(BSTR text, LONG count, VARIANT separator, BSTR* result) PURE;
    // Throws a C++ exception (the dispatch layer must contain it).
    STDMETHOD(Fail)() PURE;
protected:
    ~IThing() = default;
};
template <> struct InterfaceId<IThing> { static constexpr const IID& value = IID_IThing; };

// DISPIDs: Count 1 (get), Bump 2 (method).
struct ICounter : IDispatch {
    STDMETHOD(get_Count)(LONG* count) PURE;
    STDMETHOD(Bump)() PURE;
protected:
    ~ICounter() = default;
};
template <> struct InterfaceId<ICounter> { static constexpr const IID& value = IID_ICounter; };

// Constructions and destructions of the server's objects, read by the tests
// through the exported TestServerCounts.
struct TestServerCounts {
    int constructed;
    int destroyed;
    int finalConstructs;
    int finalReleases;
};
using PFN_TestServerCounts = TestServerCounts* (*)();
_COM_SMARTPTR_TYPEDEF(IThing, IID_IThing);
