// VARIANT lifetime and coercion. Numbers convert through one of three
// carriers (signed, unsigned, real) with range checks; text converts in the
// invariant form ("1.5", "-2", "1E+20"); booleans are -1 and 0.
#include <QLocale>
#include <QString>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "com/oleauto.h"

namespace {

// These are the value types that copy, clear and conversion handle directly. VT_DATE and VT_CY are
// among them, but coerce converts them only to their own type, so other pairs with them end in
// DISP_E_TYPEMISMATCH, not DISP_E_BADVARTYPE.
bool isSimpleType(VARTYPE vt) {
    switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_I8: case VT_UI8: case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_BOOL: case VT_BSTR:
    case VT_ERROR: case VT_DISPATCH: case VT_UNKNOWN: case VT_DATE: case VT_CY:
        return true;
    default:
        return false;
    }
}

// A by-reference type is accepted when it points at a VARIANT or at a simple value. VT_EMPTY and
// VT_NULL are refused because they carry no value to point at.
bool isByRefSupported(VARTYPE vt) {
    if (!(vt & VT_BYREF)) return false;
    VARTYPE base = vt & ~VT_BYREF;
    return base == VT_VARIANT || (isSimpleType(base) && base != VT_EMPTY && base != VT_NULL);
}

// A by-value view of a VT_BYREF variant (no ownership taken).
bool dereference(const VARIANT* src, VARIANT* view) {
    VARTYPE base = src->vt & ~VT_BYREF;
    if (!src->byref) return false;
    // A pointed-to VARIANT is copied shallowly, as it is. Only one hop is followed, so an inner
    // VARIANT that is itself by-reference fails.
    if (base == VT_VARIANT) {
        const VARIANT* inner = src->pvarVal;
        if (inner->vt & VT_BYREF) return false;  // one level only
        *view = *inner;
        return true;
    }
    // VariantInit zeroes the eight union bytes first, so copying only the pointee's size leaves
    // the rest zero: VT_BYREF|VT_I2 pointing at 5 gives a VT_I2 view with iVal 5 and nothing in
    // the upper bytes.
    VariantInit(view);
    view->vt = base;
    std::size_t size = 0;
    switch (base) {
    case VT_I1: case VT_UI1: size = 1; break;
    case VT_I2: case VT_UI2: case VT_BOOL: size = 2; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: size = 4; break;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: size = 8; break;
    // The view holds the same BSTR or interface pointer with no copy or AddRef, so it must never
    // be cleared; VariantChangeType only reads it.
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: size = sizeof(void*); break;
    default: return false;
    }
    std::memcpy(&view->llVal, src->byref, size);
    return true;
}

// Holds one parsed or read number. Only the field named by kind holds the value; the other two
// stay zero.
struct Number {
    enum Kind { Signed, Unsigned, Real } kind = Signed;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    double r = 0;
};

Number signedNumber(std::int64_t v) { return {Number::Signed, v, 0, 0}; }
Number unsignedNumber(std::uint64_t v) { return {Number::Unsigned, 0, v, 0}; }
Number realNumber(double v) { return {Number::Real, 0, 0, v}; }

// Text in the invariant form: [sign] digits [. digits] [e [sign] digits].
HRESULT parseNumber(BSTR text, Number* out) {
    // A null BSTR reads as empty text, which has no digits and fails as a type mismatch.
    // Surrounding whitespace is dropped before the shape is checked.
    QString t = QString::fromUtf16(text ? text : u"").trimmed();
    int i = 0;
    const int n = static_cast<int>(t.size());
    auto digits = [&] {
        int start = i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') ++i;
        return i - start;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    int whole = digits();
    bool integral = true;
    int fraction = 0;
    if (i < n && t[i] == u'.') {
        ++i;
        fraction = digits();
        integral = false;
    }
    // At least one digit is needed on one side of the point: "5." and ".5" pass, "." and "-" do
    // not.
    if (whole + fraction == 0) return DISP_E_TYPEMISMATCH;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        if (digits() == 0) return DISP_E_TYPEMISMATCH;
        integral = false;
    }
    // Anything left over, such as "1,5" or "12abc", fails the shape check before any conversion is
    // attempted.
    if (i != n) return DISP_E_TYPEMISMATCH;
    bool ok = false;
    // Whole numbers keep full 64-bit precision. Text with a minus sign is read as signed ("-2"
    // gives -2); other text is read as unsigned with a leading plus removed ("+7" gives 7).
    if (integral) {
        if (t.startsWith(u'-')) {
            qlonglong v = QLocale::c().toLongLong(t, &ok);
            if (ok) { *out = signedNumber(v); return S_OK; }
        } else {
            qulonglong v = QLocale::c().toULongLong(t.startsWith(u'+') ? t.mid(1) : t, &ok);
            if (ok) { *out = unsignedNumber(v); return S_OK; }
        }
        // Too long for 64 bits: carry it as a real, range-checked later.
    }
    // Reals, and integers too long for 64 bits such as "99999999999999999999", are read as
    // doubles. A value that does not read or is not finite, such as "1E999", is reported as an
    // overflow rather than a mismatch.
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return DISP_E_OVERFLOW;
    *out = realNumber(v);
    return S_OK;
}

HRESULT toNumber(const VARIANT* v, Number* out) {
    switch (v->vt) {
    // Empty reads as zero and a boolean as -1 or 0; each integer type keeps its signedness through
    // the carrier it is put in. VT_I1 goes through signed char because plain char may be unsigned.
    case VT_EMPTY: *out = signedNumber(0); return S_OK;
    case VT_I1: *out = signedNumber(static_cast<signed char>(v->cVal)); return S_OK;
    case VT_UI1: *out = unsignedNumber(v->bVal); return S_OK;
    case VT_I2: *out = signedNumber(v->iVal); return S_OK;
    case VT_UI2: *out = unsignedNumber(v->uiVal); return S_OK;
    case VT_I4: *out = signedNumber(v->lVal); return S_OK;
    case VT_UI4: *out = unsignedNumber(v->ulVal); return S_OK;
    case VT_INT: *out = signedNumber(v->intVal); return S_OK;
    case VT_UINT: *out = unsignedNumber(v->uintVal); return S_OK;
    case VT_I8: *out = signedNumber(v->llVal); return S_OK;
    case VT_UI8: *out = unsignedNumber(v->ullVal); return S_OK;
    case VT_R4: *out = realNumber(v->fltVal); return S_OK;
    case VT_R8: *out = realNumber(v->dblVal); return S_OK;
    case VT_BOOL: *out = signedNumber(v->boolVal ? -1 : 0); return S_OK;
    case VT_BSTR: return parseNumber(v->bstrVal, out);
    // VT_NULL, VT_ERROR, VT_DATE, VT_CY and interfaces have no numeric reading here.
    default: return DISP_E_TYPEMISMATCH;
    }
}

// The number as an integer in [lo, hi]; reals round half to even, as OLE does.
HRESULT toInteger(const Number& n, std::int64_t lo, std::uint64_t hi, std::int64_t* s, std::uint64_t* u,
                  bool* negative) {
    // Both s and u are filled so the caller can take whichever matches the target's signedness. lo
    // is signed and hi unsigned so that the full INT64_MIN..UINT64_MAX span can be expressed.
    switch (n.kind) {
    case Number::Signed:
        // Negative values are checked against lo and the others against hi as unsigned, which
        // avoids comparing across signedness when hi is UINT64_MAX. For example, -1 into VT_UI1
        // (lo 0) overflows.
        if (n.s < lo || (n.s >= 0 && std::uint64_t(n.s) > hi)) return DISP_E_OVERFLOW;
        *negative = n.s < 0;
        *s = n.s;
        *u = static_cast<std::uint64_t>(n.s);
        return S_OK;
    case Number::Unsigned:
        if (n.u > hi) return DISP_E_OVERFLOW;
        *negative = false;
        *s = static_cast<std::int64_t>(n.u);
        *u = n.u;
        return S_OK;
    case Number::Real: {
        if (!std::isfinite(n.r)) return DISP_E_OVERFLOW;
        // For example, 2.5 gives 2 and 3.5 gives 4. -0.5 gives -0, which fails r < 0 and so comes
        // out as unsigned 0.
        double r = std::nearbyint(n.r);  // default rounding mode: to nearest, ties to even
        if (r < 0) {
            // The bounds -2^63 and 2^64 are compared as doubles before any cast, because
            // converting an out-of-range double to an integer is undefined. Only after that is the
            // cast value compared with lo or hi.
            if (r < -9223372036854775808.0 || static_cast<std::int64_t>(r) < lo) return DISP_E_OVERFLOW;
            *negative = true;
            *s = static_cast<std::int64_t>(r);
            *u = static_cast<std::uint64_t>(*s);
            return S_OK;
        }
        if (r >= 18446744073709551616.0 || static_cast<std::uint64_t>(r) > hi) return DISP_E_OVERFLOW;
        *negative = false;
        *u = static_cast<std::uint64_t>(r);
        *s = static_cast<std::int64_t>(*u);
        return S_OK;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

double toReal(const Number& n) {
    switch (n.kind) {
    // Integers above 2^53 in magnitude may lose low bits here, since a double has a 53-bit
    // significand.
    case Number::Signed: return static_cast<double>(n.s);
    case Number::Unsigned: return static_cast<double>(n.u);
    case Number::Real: return n.r;
    }
    return 0;
}

QString realText(double v, int digits) {
    // Uses seven significant digits for float and fifteen for double, so 0.1f prints as "0.1".
    // Qt's lower-case exponent is raised, turning "1e+20" into "1E+20".
    QString text = QString::number(v, 'g', digits);
    text.replace(u'e', u'E');
    return text;
}

HRESULT toText(const VARIANT* v, USHORT flags, BSTR* out) {
    QString text;
    switch (v->vt) {
    // Empty becomes an empty string.
    case VT_EMPTY: break;
    case VT_BOOL:
        text = QString::fromUtf16((flags & VARIANT_ALPHABOOL) ? (v->boolVal ? u"True" : u"False")
                                                              : (v->boolVal ? u"-1" : u"0"));
        break;
    case VT_R4: text = realText(v->fltVal, 7); break;
    case VT_R8: text = realText(v->dblVal, 15); break;
    default: {
        Number n;
        HRESULT hr = toNumber(v, &n);
        if (FAILED(hr)) return hr;
        // Only integer kinds reach here: the real types are handled above, and a BSTR source never
        // asks for text. Each is printed in its own signedness, so UINT64_MAX is not shown as -1.
        text = n.kind == Number::Unsigned ? QString::number(n.u) : QString::number(n.s);
    }
    }
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
    // A null allocation is reported as out of memory.
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT toBool(const VARIANT* v, VARIANT_BOOL* out) {
    // "True" and "False" are matched in any case after trimming. Other text must read as a number,
    // where any non-zero value is true: "2" gives true, "0.0" gives false and "yes" gives a type
    // mismatch.
    if (v->vt == VT_BSTR) {
        QString t = QString::fromUtf16(v->bstrVal ? v->bstrVal : u"").trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) { *out = VARIANT_TRUE; return S_OK; }
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) { *out = VARIANT_FALSE; return S_OK; }
    }
    Number n;
    HRESULT hr = toNumber(v, &n);
    if (FAILED(hr)) return hr;
    bool value = n.kind == Number::Signed ? n.s != 0 : n.kind == Number::Unsigned ? n.u != 0 : n.r != 0;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Coerces the by-value `src` to `vt` into `dest`, which is empty on entry.
HRESULT coerce(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
    // The checks run in this order. A same-type request is a plain copy. An empty target yields
    // empty from any source, even VT_NULL. After that, VT_NULL and VT_ERROR convert to and from
    // nothing.
    if (src->vt == vt) return VariantCopy(dest, src);
    if (vt == VT_EMPTY) return S_OK;
    if (src->vt == VT_NULL || src->vt == VT_ERROR || vt == VT_NULL || vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        dest->vt = vt;
        dest->punkVal = nullptr;
        // Empty becomes a null interface of the asked type, and a null interface stays null.
        if (src->vt == VT_EMPTY) return S_OK;
        if (src->vt != VT_DISPATCH && src->vt != VT_UNKNOWN) { dest->vt = VT_EMPTY; return DISP_E_TYPEMISMATCH; }
        if (!src->punkVal) return S_OK;
        // QueryInterface writes the new reference into dest, which then owns it. On failure dest
        // is reset to empty so it holds no half-set pointer.
        HRESULT hr = src->punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                                  reinterpret_cast<void**>(&dest->punkVal));
        if (FAILED(hr)) VariantInit(dest);
        return hr;
    }
    // Interfaces do not convert to text, booleans or numbers.
    if (src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) {
        BSTR text = nullptr;
        HRESULT hr = toText(src, flags, &text);
        if (FAILED(hr)) return hr;
        dest->vt = VT_BSTR;
        dest->bstrVal = text;
        return S_OK;
    }
    if (vt == VT_BOOL) {
        VARIANT_BOOL b;
        HRESULT hr = toBool(src, &b);
        if (FAILED(hr)) return hr;
        dest->vt = VT_BOOL;
        dest->boolVal = b;
        return S_OK;
    }
    Number n;
    HRESULT hr = toNumber(src, &n);
    if (FAILED(hr)) return hr;
    if (vt == VT_R8 || vt == VT_R4) {
        double r = toReal(n);
        if (vt == VT_R4) {
            // A finite value beyond FLT_MAX, such as 1E39, overflows VT_R4; an infinite double
            // stays infinite.
            if (std::isfinite(r) && std::fabs(r) > FLT_MAX) return DISP_E_OVERFLOW;
            dest->fltVal = static_cast<float>(r);
        } else {
            dest->dblVal = r;
        }
        dest->vt = vt;
        return S_OK;
    }
    // These are the target's bounds, with VT_INT and VT_UINT taken as 32-bit. "300" into VT_UI1
    // overflows because 300 > 255, and 2.5 into VT_I4 gives 2.
    std::int64_t lo;
    std::uint64_t hi;
    switch (vt) {
    case VT_I1: lo = INT8_MIN; hi = INT8_MAX; break;
    case VT_UI1: lo = 0; hi = UINT8_MAX; break;
    case VT_I2: lo = INT16_MIN; hi = INT16_MAX; break;
    case VT_UI2: lo = 0; hi = UINT16_MAX; break;
    case VT_I4: case VT_INT: lo = INT32_MIN; hi = INT32_MAX; break;
    case VT_UI4: case VT_UINT: lo = 0; hi = UINT32_MAX; break;
    case VT_I8: lo = INT64_MIN; hi = INT64_MAX; break;
    case VT_UI8: lo = 0; hi = UINT64_MAX; break;
    // Simple target types with no conversion path here, such as VT_DATE, are a mismatch; types
    // outside the simple set are a bad type.
    default: return isSimpleType(vt) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
    }
    std::int64_t s;
    std::uint64_t u;
    bool negative;
    hr = toInteger(n, lo, hi, &s, &u, &negative);
    if (FAILED(hr)) return hr;
    // Clearing the whole 8-byte slot first means a narrow result such as VT_I1 leaves no bytes
    // behind from the previous value.
    dest->llVal = 0;
    switch (vt) {
    case VT_I1: dest->cVal = static_cast<char>(s); break;
    case VT_UI1: dest->bVal = static_cast<BYTE>(u); break;
    case VT_I2: dest->iVal = static_cast<SHORT>(s); break;
    case VT_UI2: dest->uiVal = static_cast<USHORT>(u); break;
    case VT_I4: dest->lVal = static_cast<LONG>(s); break;
    case VT_INT: dest->intVal = static_cast<INT>(s); break;
    case VT_UI4: dest->ulVal = static_cast<ULONG>(u); break;
    case VT_UINT: dest->uintVal = static_cast<UINT>(u); break;
    case VT_I8: dest->llVal = s; break;
    case VT_UI8: dest->ullVal = u; break;
    default: break;
    }
    dest->vt = vt;
    return S_OK;
}

}  // namespace

extern "C" {

// Resets the type, the reserved words and the union's first eight bytes; a null argument is
// ignored.
void VariantInit(VARIANTARG* pvarg) {
    if (!pvarg) return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    VARTYPE vt = pvarg->vt;
    // Text and empty variants are reset as a whole struct, with no further type check.
    if (vt == VT_BSTR || vt == VT_EMPTY) {  // the texts of late-bound calls, and cleared results
        if (vt == VT_BSTR) SysFreeString(pvarg->bstrVal);
        *pvarg = VARIANT{};
        return S_OK;
    }
    // An unknown type is refused and left untouched. An interface is released, while a
    // by-reference variant is simply reset without touching what it points at.
    if (!isSimpleType(vt) && !isByRefSupported(vt)) return DISP_E_BADVARTYPE;
    if (vt == VT_BSTR) SysFreeString(pvarg->bstrVal);
    else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && pvarg->punkVal) pvarg->punkVal->Release();
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    // Copying onto itself is a no-op, which also keeps the clear below from freeing the value
    // about to be copied.
    if (pvargDest == pvargSrc) return S_OK;
    VARTYPE vt = pvargSrc->vt;
    if (!isSimpleType(vt) && !isByRefSupported(vt)) return DISP_E_BADVARTYPE;
    // The destination is cleared before the source is duplicated, so if the string allocation
    // fails, dest is left empty rather than holding its old value.
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) return hr;
    VARIANT copy = *pvargSrc;
    if (vt == VT_BSTR && copy.bstrVal) {
        // The string is copied by byte length, so embedded nulls and odd byte counts survive.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(pvargSrc->bstrVal),
                                             SysStringByteLen(pvargSrc->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && copy.punkVal) {
        // The copy takes its own reference. A by-reference variant copies only the pointer.
        copy.punkVal->AddRef();
    }
    *pvargDest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    // Only a simple target type is accepted; by-reference and other targets give
    // DISP_E_BADVARTYPE.
    if (!isSimpleType(vt)) return DISP_E_BADVARTYPE;
    // In place and already of the type: the copy and the release of the old value would cancel out.
    if (pvargDest == pvarSrc && pvarSrc->vt == vt) return S_OK;
    VARIANT source;
    // A by-reference source is read through a view that owns nothing, and a by-value source is a
    // bitwise copy whose contents dest still owns. Either way, source is never cleared.
    if (pvarSrc->vt & VT_BYREF) {
        if (!isByRefSupported(pvarSrc->vt) || !dereference(pvarSrc, &source)) return DISP_E_BADVARTYPE;
    } else if (isSimpleType(pvarSrc->vt)) {
        source = *pvarSrc;
    } else {
        return DISP_E_BADVARTYPE;
    }
    // Built aside, so that dest == src works and a failure leaves dest as it was.
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = coerce(&result, &source, wFlags, vt);
    if (FAILED(hr)) {
        // Releases anything coerce may have left in result.
        VariantClear(&result);
        return hr;
    }
    // The old value of dest is released only after success. When dest and src are the same
    // variant, this frees the source's old contents, which result does not share.
    VariantClear(pvargDest);
    *pvargDest = result;
    return S_OK;
}

}  // extern "C"
