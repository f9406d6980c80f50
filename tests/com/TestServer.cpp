// The test server library: two classes, their dispatch tables by hand, one
// object map, one module and the four exports.
#include "TestServer.h"

#include <QString>
#include <QStringList>
#include <iterator>
#include <stdexcept>

#include "com/atl.h"

namespace {

// Lifecycle counters shared by both classes; the tests read them through the exported
// TestServerCountsOf.
TestServerCounts counts{};

// Registry script for the module's AppID; %APPID% is filled in with the module's app id at
// registration, as the tests' expected values show, and NoRemove keeps the AppID parent when
// unregistering.
constexpr char16_t kAppIdScript[] = uR"(
HKCR
{
    NoRemove AppID
    {
        '%APPID%' = s 'TestServer'
        'TestServer.DLL'
        {
            val AppID = s '%APPID%'
        }
    }
})";

// ForceRemove on the CLSID key deletes it with all subkeys before writing, so a re-registration
// leaves exactly this set; NoRemove CLSID keeps the shared parent on unregistration.
constexpr char16_t kThingScript[] = uR"(
HKCR
{
    Test.Thing = s 'Thing Class'
    {
        CLSID = s '{5A1C0D1E-2222-4A4A-9C9C-000000000001}'
    }
    NoRemove CLSID
    {
        ForceRemove {5A1C0D1E-2222-4A4A-9C9C-000000000001} = s 'Thing Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            val Flags = d 0x2A
            Version = s '1.0'
        }
    }
})";

constexpr char16_t kCounterScript[] = uR"(
HKCR
{
    NoRemove CLSID
    {
        ForceRemove {5A1C0D1E-2222-4A4A-9C9C-000000000002} = s 'Counter Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
        }
    }
})";

// Length-counted copy, so embedded NULs survive; the caller owns the result.
BSTR toBstr(const QString& s) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), static_cast<UINT>(s.size()));
}

// ---- dispatch tables, written the way the IDL compiler writes them

HRESULT invokeThing(IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    // Reached only for Thing objects through the IThing table, so the downcast from IDispatch is
    // valid.
    auto* thing = static_cast<IThing*>(self);
    HRESULT hr = S_OK;
    // All three start empty so the VariantClear calls at the end are valid on every path,
    // including early breaks.
    VARIANT a, b, c;
    VariantInit(&a);
    VariantInit(&b);
    VariantInit(&c);
    switch (id) {
    case 1:
        if (flags & DISPATCH_PROPERTYPUT) {
            hr = com::DispGetPutValue(params, VT_BSTR, &a, argErr);
            if (SUCCEEDED(hr)) hr = thing->put_Name(a.bstrVal);
        } else {
            BSTR name = nullptr;
            hr = thing->get_Name(&name);
            // With no result slot the name is freed here rather than leaked.
            if (SUCCEEDED(hr) && result) {
                result->vt = VT_BSTR;
                result->bstrVal = name;
            } else {
                SysFreeString(name);
            }
        }
        break;
    case 2: {
        // Positional arguments are cArgs minus the named ones; more than Join's three is refused
        // before any is read.
        if (params->cArgs - params->cNamedArgs > 3) { hr = DISP_E_BADPARAMCOUNT; break; }
        hr = com::DispGetArg(params, 0, VT_BSTR, &a, argErr);
        if (SUCCEEDED(hr)) hr = com::DispGetArg(params, 1, VT_I4, &b, argErr);
        // The optional separator is read only when present; otherwise c stays VT_EMPTY and Join
        // falls back to ",".
        if (SUCCEEDED(hr) && !com::DispArgMissing(params, 2)) hr = com::DispGetArg(params, 2, VT_BSTR, &c, argErr);
        if (FAILED(hr)) break;
        BSTR joined = nullptr;
        hr = thing->Join(a.bstrVal, b.lVal, c, &joined);
        if (SUCCEEDED(hr) && result) {
            result->vt = VT_BSTR;
            result->bstrVal = joined;
        } else {
            SysFreeString(joined);
        }
        break;
    }
    case 3:
        hr = thing->Fail();
        break;
    default:
        hr = DISP_E_MEMBERNOTFOUND;
    }
    VariantClear(&a);
    VariantClear(&b);
    VariantClear(&c);
    return hr;
}

// Names and the call kinds each DISPID accepts; Name is both readable and writable under one id.
constexpr com::DispMember kThingMembers[] = {
    {u"Name", 1, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT},
    {u"Join", 2, DISPATCH_METHOD},
    {u"Fail", 3, DISPATCH_METHOD},
};

// Flags are not checked here: any id but 2 reads Count, and only ids 1 and 2 are in the Counter
// table.
HRESULT invokeCounter(IDispatch* self, DISPID id, WORD, DISPPARAMS*, VARIANT* result, UINT*) {
    auto* counter = static_cast<ICounter*>(self);
    if (id == 2) return counter->Bump();
    LONG count = 0;
    HRESULT hr = counter->get_Count(&count);
    if (SUCCEEDED(hr) && result) {
        result->vt = VT_I4;
        result->lVal = count;
    }
    return hr;
}

constexpr com::DispMember kCounterMembers[] = {
    {u"Count", 1, DISPATCH_PROPERTYGET},
    {u"Bump", 2, DISPATCH_METHOD},
};

}  // namespace

// Ties IThing to its hand-written table of names and invoke function.
template <> struct com::DispTableOf<IThing> {
    static constexpr DispTable value{&IID_IThing, u"IThing", kThingMembers, std::size(kThingMembers), &invokeThing};
};
template <> struct com::DispTableOf<ICounter> {
    static constexpr DispTable value{&IID_ICounter, u"ICounter", kCounterMembers, std::size(kCounterMembers),
                                     &invokeCounter};
};

namespace {

class CThing : public com::CoClass<CThing, IThing> {
public:
    CThing() { ++counts.constructed; }
    ~CThing() override { ++counts.destroyed; }
    HRESULT FinalConstruct() {
        ++counts.finalConstructs;
        return S_OK;
    }
    void FinalRelease() {
        ++counts.finalReleases;
        // References taken and dropped during teardown must not destroy it twice.
        AddRef();
        Release();
    }

    STDMETHODIMP get_Name(BSTR* name) override {
        if (!name) return E_POINTER;
        *name = toBstr(name_);
        return S_OK;
    }
    STDMETHODIMP put_Name(BSTR name) override {
        name_ = QString::fromUtf16(name ? name : u"");
        return S_OK;
    }
    STDMETHODIMP Join(BSTR text, LONG count, VARIANT separator, BSTR* result) override {
        if (!result) return E_POINTER;
        if (count < 0) return E_INVALIDARG;
        QString sep = QStringLiteral(",");
        // Only a BSTR separator is used; VT_EMPTY or a missing argument keeps ",", so Join("ab",
        // 3, "-") gives "ab-ab-ab" and Join("ab", 2, missing) gives "ab,ab".
        if (separator.vt == VT_BSTR) sep = QString::fromUtf16(separator.bstrVal ? separator.bstrVal : u"");
        QStringList parts;
        for (LONG i = 0; i < count; ++i) parts << QString::fromUtf16(text ? text : u"");
        *result = toBstr(parts.join(sep));
        return S_OK;
    }
    // The exception leaves the object; the dispatch layer turns it into DISP_E_EXCEPTION with the
    // message as description.
    STDMETHODIMP Fail() override { throw std::runtime_error("broken"); }

private:
    QString name_;
};

class CCounter : public com::CoClass<CCounter, ICounter> {
public:
    // Lets CCounter be created inside an outer object; CThing lacks this and is refused with
    // CLASS_E_NOAGGREGATION.
    static constexpr bool kAggregatable = true;
    CCounter() { ++counts.constructed; }
    ~CCounter() override { ++counts.destroyed; }
    void FinalRelease() { ++counts.finalReleases; }
    STDMETHODIMP get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = count_;
        return S_OK;
    }
    STDMETHODIMP Bump() override {
        ++count_;
        return S_OK;
    }

private:
    LONG count_ = 0;
};

// Pairs each CLSID with its class and registry script for creation and registration.
com::ObjectEntry objectMap[] = {
    com::ObjectEntryFor<CThing>(CLSID_Thing, kThingScript),
    com::ObjectEntryFor<CCounter>(CLSID_Counter, kCounterScript),
};

// The module built from the object map, the app id and the AppID script.
com::Module module(objectMap, kTestAppId, kAppIdScript);

}  // namespace

// Defines the library's exports, including DllCanUnloadNow, which the tests call.
COM_SERVER_MODULE(module)
COM_SERVER_EXPORTS()

extern "C" COM_EXPORT TestServerCounts* TestServerCountsOf() { return &counts; }
