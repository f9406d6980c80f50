/*
 * Converts between COM dispatch calls and the server's own types. The return helpers fill the
 * caller's result VARIANT, or drop the value when no result was asked for. The arg helpers read
 * positional arguments, and the put helpers read the value of a property put. The text readers
 * copy or view a by-value BSTR directly; any other argument is coerced into a temporary VARIANT
 * that is cleared once its value is taken. A missing argument takes the caller's fallback before
 * any coercion is tried.
 */
#include "server/Dispatch.h"

namespace excel::server {

HRESULT returnObject(IDispatch* obj, VARIANT* result) {
    // Factories return null when memory runs out, so a null object is reported as out of memory.
    if (!obj) return E_OUTOFMEMORY;
    if (!result) {
        // With no result slot the reference handed over is released here, or the object would
        // never be freed.
        obj->Release();
        return S_OK;
    }
    // The slot is not cleared first, because DispatchObject::Invoke sets it to VT_EMPTY before
    // dispatch.
    result->vt = VT_DISPATCH;
    result->pdispVal = obj;
    return S_OK;
}

namespace {
// Stores `v` as a VARIANT of type `vt` in its `field`, when a result is wanted.
template <class T>
HRESULT returnScalar(VARTYPE vt, T VARIANT::*field, T v, VARIANT* result) {
    // A null result means the caller ignores the value, which still counts as success.
    if (result) {
        result->vt = vt;
        result->*field = v;
    }
    return S_OK;
}
}  // namespace

HRESULT returnI4(LONG v, VARIANT* result) { return returnScalar(VT_I4, &VARIANT::lVal, v, result); }

HRESULT returnR8(double v, VARIANT* result) { return returnScalar(VT_R8, &VARIANT::dblVal, v, result); }

HRESULT returnR4(float v, VARIANT* result) { return returnScalar(VT_R4, &VARIANT::fltVal, v, result); }

HRESULT returnBool(bool v, VARIANT* result) {
    // True becomes VARIANT_TRUE (all bits set), as the COM Boolean requires, not 1.
    return returnScalar(VT_BOOL, &VARIANT::boolVal, v ? VARIANT_TRUE : VARIANT_FALSE, result);
}

HRESULT returnText(const QString& v, VARIANT* result) {
    if (result) {
        result->vt = VT_BSTR;
        // The copy is length-counted, so embedded NUL characters in the QString are kept.
        result->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(v.constData()), UINT(v.size()));
        if (!result->bstrVal) {
            // Resetting the type keeps the result from claiming a BSTR it does not hold.
            result->vt = VT_EMPTY;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

VARIANT* argRaw(DISPPARAMS* params, UINT position) {
    if (!params || argMissing(params, position)) return nullptr;
    const UINT positional = params->cArgs - params->cNamedArgs;
    // DISPPARAMS stores named arguments first and positional ones in reverse. With cArgs=3 and
    // cNamedArgs=1, position 0 maps to rgvarg[2] and position 1 to rgvarg[1].
    VARIANT* v = &params->rgvarg[params->cNamedArgs + (positional - 1 - position)];
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    return v;
}

HRESULT argItem(DISPPARAMS* params, UINT* argErr, LONG count, const std::function<int(const QString&)>& findName,
                int& found) {
    VARIANT* index = argRaw(params, 0);
    if (!index) return DISP_E_PARAMNOTOPTIONAL;
    found = -1;
    if (index->vt == VT_BSTR) {
        QString name;
        argText(params, 0, name, argErr);
        found = findName(name);
    } else {
        LONG n = 0;
        if (HRESULT hr = argI4(params, 0, n, argErr); FAILED(hr)) return hr;
        // With count=3, positions 1..3 give 0..2; 0 or 4 leave found at -1.
        if (n >= 1 && n <= count) found = n - 1;
    }
    return found < 0 ? DISP_E_BADINDEX : S_OK;
}

namespace {
template <class T, class Get>
HRESULT coerced(DISPPARAMS* params, UINT position, VARTYPE vt, T& out, UINT* argErr, std::optional<T> fallback,
                Get get) {
    // The fallback applies only when the argument is missing; a present argument is always
    // coerced.
    if (fallback && argMissing(params, position)) {
        out = *fallback;
        return S_OK;
    }
    VARIANT v;
    // Initialising first makes the VariantClear below valid even when coercion fails.
    VariantInit(&v);
    const HRESULT hr = com::DispGetArg(params, position, vt, &v, argErr);
    if (SUCCEEDED(hr)) out = get(v);
    // The coerced copy, a BSTR included, is freed here, so `get` must copy out what it needs.
    VariantClear(&v);
    return hr;
}
}  // namespace

namespace {
// The length comes from SysStringLen, so embedded NULs are included. The view lives only as long
// as the BSTR.
QStringView viewOf(BSTR b) { return QStringView(b, qsizetype(SysStringLen(b))); }

// The positional argument when it is a by-value BSTR, else null.
const VARIANT* bstrArg(const DISPPARAMS* params, UINT position) {
    if (com::DispArgMissing(params, position)) return nullptr;
    // By-reference BSTRs are not unwrapped here; they take the coercing path instead.
    const VARIANT* v = &params->rgvarg[params->cArgs - 1 - position];
    return v->vt == VT_BSTR ? v : nullptr;
}

// The property put value when it is a by-value BSTR, else null.
const VARIANT* bstrPutValue(const DISPPARAMS* params) {
    if (!params || !params->rgdispidNamedArgs) return nullptr;
    // Named values occupy rgvarg[0..cNamedArgs). The loop is also bounded by cArgs, so it never
    // reads past the arguments.
    for (UINT i = 0; i < params->cNamedArgs && i < params->cArgs; ++i)
        if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT)
            return params->rgvarg[i].vt == VT_BSTR ? &params->rgvarg[i] : nullptr;
    return nullptr;
}
}  // namespace

HRESULT argText(DISPPARAMS* params, UINT position, QString& out, UINT* argErr) {
    if (const VARIANT* v = bstrArg(params, position)) {
        out = viewOf(v->bstrVal).toString();
        return S_OK;
    }
    return coerced<QString>(params, position, VT_BSTR, out, argErr, {}, [](const VARIANT& v) {
        return QString::fromUtf16(v.bstrVal, qsizetype(SysStringLen(v.bstrVal)));
    });
}

HRESULT argTextView(DISPPARAMS* params, UINT position, QStringView& out, QString& storage, UINT* argErr) {
    if (const VARIANT* v = bstrArg(params, position)) {
        out = viewOf(v->bstrVal);
        return S_OK;
    }
    const HRESULT hr = argText(params, position, storage, argErr);
    // `out` points at storage even on failure, so callers must check hr before using it.
    out = storage;
    return hr;
}

HRESULT argI4(DISPPARAMS* params, UINT position, LONG& out, UINT* argErr, std::optional<LONG> fallback) {
    return coerced<LONG>(params, position, VT_I4, out, argErr, fallback, [](const VARIANT& v) { return v.lVal; });
}

HRESULT argR8(DISPPARAMS* params, UINT position, double& out, UINT* argErr, std::optional<double> fallback) {
    return coerced<double>(params, position, VT_R8, out, argErr, fallback, [](const VARIANT& v) { return v.dblVal; });
}

HRESULT argBool(DISPPARAMS* params, UINT position, bool& out, UINT* argErr, std::optional<bool> fallback) {
    // Any nonzero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
    return coerced<bool>(params, position, VT_BOOL, out, argErr, fallback,
                         [](const VARIANT& v) { return v.boolVal != VARIANT_FALSE; });
}

namespace {
template <class T, class Get>
HRESULT putValue(DISPPARAMS* params, VARTYPE vt, T& out, UINT* argErr, Get get) {
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = com::DispGetPutValue(params, vt, &v, argErr);
    if (SUCCEEDED(hr)) out = get(v);
    VariantClear(&v);
    return hr;
}
}  // namespace

HRESULT putText(DISPPARAMS* params, QString& out, UINT* argErr) {
    if (const VARIANT* v = bstrPutValue(params)) {
        out = viewOf(v->bstrVal).toString();
        return S_OK;
    }
    return putValue(params, VT_BSTR, out, argErr, [](const VARIANT& v) {
        return QString::fromUtf16(v.bstrVal, qsizetype(SysStringLen(v.bstrVal)));
    });
}

HRESULT putTextView(DISPPARAMS* params, QStringView& out, QString& storage, UINT* argErr) {
    if (const VARIANT* v = bstrPutValue(params)) {
        out = viewOf(v->bstrVal);
        return S_OK;
    }
    const HRESULT hr = putText(params, storage, argErr);
    out = storage;
    return hr;
}

HRESULT putR8(DISPPARAMS* params, double& out, UINT* argErr) {
    return putValue(params, VT_R8, out, argErr, [](const VARIANT& v) { return v.dblVal; });
}

HRESULT putBool(DISPPARAMS* params, bool& out, UINT* argErr) {
    return putValue(params, VT_BOOL, out, argErr, [](const VARIANT& v) { return v.boolVal != VARIANT_FALSE; });
}

HRESULT putColor(DISPPARAMS* params, std::uint32_t& out, UINT* argErr) {
    double d = 0;
    // The value is read as a double, so any numeric type coerces.
    const HRESULT hr = putR8(params, d, argErr);  // any numeric type, VT_UI4 included
    if (FAILED(hr)) return hr;
    // For example, 255.9 passes and truncates to 255, while -1 and 16777216 are refused.
    if (d < 0 || d > 0xFFFFFF) return E_INVALIDARG;
    out = std::uint32_t(d);
    return S_OK;
}

}  // namespace excel::server
