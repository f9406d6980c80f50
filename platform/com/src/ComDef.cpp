// _com_error, _bstr_t and _variant_t.
#include "com/comdef.h"

#include <QString>
#include <cstdio>

namespace {

// Gives a fixed text only for the codes listed; any other code gets null, and ErrorMessage then
// falls back to the hex form.
const char* messageOf(HRESULT hr) {
    switch (hr) {
    case S_OK: return "The operation completed successfully";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_ABORT: return "Operation aborted";
    case E_FAIL: return "Unspecified error";
    case E_UNEXPECTED: return "Catastrophic failure";
    case E_ACCESSDENIED: return "General access denied error";
    case E_OUTOFMEMORY: return "Ran out of memory";
    case E_INVALIDARG: return "One or more arguments are invalid";
    case CLASS_E_NOAGGREGATION: return "Class does not support aggregation";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case CO_E_CLASSSTRING: return "Invalid class string";
    case CO_E_DLLNOTFOUND: return "DLL for class not found";
    case CO_E_ERRORINDLL: return "Error in the DLL";
    case DISP_E_MEMBERNOTFOUND: return "Member not found";
    case DISP_E_PARAMNOTFOUND: return "Parameter not found";
    case DISP_E_TYPEMISMATCH: return "Type mismatch";
    case DISP_E_UNKNOWNNAME: return "Unknown name";
    case DISP_E_EXCEPTION: return "Exception occurred";
    case DISP_E_OVERFLOW: return "Out of present range";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters";
    case DISP_E_PARAMNOTOPTIONAL: return "Parameter not optional";
    default: return nullptr;
    }
}

// Copies text.size() UTF-16 units with an explicit count, so an empty QString still yields a
// non-null, zero-length BSTR; an allocation failure throws _com_error(E_OUTOFMEMORY) instead of
// returning null.
BSTR allocate(const QString& text) {
    BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
    if (!b) _com_issue_error(E_OUTOFMEMORY);
    return b;
}

// A null source stays null without throwing; otherwise SysAllocString scans for the first NUL, so
// only the text before it is copied.
BSTR duplicate(const OLECHAR* s) {
    if (!s) return nullptr;
    BSTR b = SysAllocString(s);
    if (!b) _com_issue_error(E_OUTOFMEMORY);
    return b;
}

}  // namespace

// ---- _com_error

const OLECHAR* _com_error::ErrorMessage() const noexcept {
    // 64 bytes holds every listed message and the 22-character fallback, e.g. hr 0x80070002 gives
    // "Unknown error 0x80070002"; snprintf truncates anything longer.
    char text[64];
    if (const char* m = messageOf(hr_)) std::snprintf(text, sizeof text, "%s", m);
    else std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hr_));
    std::size_t i = 0;
    // The messages are ASCII, so each byte widens to one UTF-16 unit; the loop stops one short of
    // text_'s capacity to keep room for the NUL. The result lives in text_ and is rewritten by
    // each call.
    for (; text[i] && i + 1 < std::size(text_); ++i) text_[i] = static_cast<unsigned char>(text[i]);
    text_[i] = 0;
    return text_;
}

void _com_issue_error(HRESULT hr) { throw _com_error(hr); }

// ---- _bstr_t

_bstr_t::_bstr_t(const OLECHAR* s) : str_(duplicate(s)) {}

// A null pointer gives a null BSTR; otherwise the UTF-8 is transcoded through QString.
_bstr_t::_bstr_t(const char* utf8) : str_(utf8 ? allocate(QString::fromUtf8(utf8)) : nullptr) {}

// With copy false, s is adopted as it is, and the next Attach frees it.
_bstr_t::_bstr_t(BSTR s, bool copy) : str_(copy ? duplicate(s) : s) {}

_bstr_t& _bstr_t::operator=(const _bstr_t& other) {
    // duplicate runs before Attach frees the old string, so if it throws, this object keeps its
    // old value.
    if (this != &other) Attach(duplicate(other.str_));
    return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& other) noexcept {
    // exchange leaves other null, so the string is freed by one owner only.
    if (this != &other) Attach(std::exchange(other.str_, nullptr));
    return *this;
}

_bstr_t& _bstr_t::operator=(const OLECHAR* s) {
    Attach(duplicate(s));
    return *this;
}

// The old string is freed first, so a callee writing a fresh BSTR through this address does not
// leak it.
BSTR* _bstr_t::GetAddress() noexcept {
    Attach(nullptr);
    return &str_;
}

BSTR _bstr_t::copy() const {
    if (!str_) return nullptr;
    BSTR b = SysAllocStringLen(str_, length());
    if (!b) _com_issue_error(E_OUTOFMEMORY);
    return b;
}

void _bstr_t::Attach(BSTR s) noexcept {
    SysFreeString(str_);
    str_ = s;
}

// A null source makes SysAllocStringLen zero-fill a+b characters, e.g. "ab" += "cde" gives 5. Each
// memcpy is skipped for an empty side so a null pointer is never read, and the old string is freed
// only after both copies.
_bstr_t& _bstr_t::operator+=(const _bstr_t& other) {
    UINT a = length(), b = other.length();
    BSTR joined = SysAllocStringLen(nullptr, a + b);
    if (!joined) _com_issue_error(E_OUTOFMEMORY);
    if (a) std::memcpy(joined, str_, a * sizeof(OLECHAR));
    if (b) std::memcpy(joined + a, other.str_, b * sizeof(OLECHAR));
    Attach(joined);
    return *this;
}

// Two null or empty strings compare equal through the n == 0 case without reading either pointer.
bool operator==(const _bstr_t& a, const _bstr_t& b) noexcept {
    UINT n = a.length();
    return n == b.length() && (n == 0 || std::memcmp(a.str_, b.str_, n * sizeof(OLECHAR)) == 0);
}

// ---- _variant_t

namespace {

// Only failure codes throw; S_FALSE passes.
void check(HRESULT hr) {
    if (FAILED(hr)) _com_issue_error(hr);
}

}  // namespace

// VariantInit first, so VariantCopy never sees uninitialised fields in the destination.
_variant_t::_variant_t(const VARIANT& v) {
    VariantInit(this);
    check(VariantCopy(this, &v));
}

// Without copy, the fields are taken bitwise, so this object now holds whatever BSTR or interface
// reference v held.
_variant_t::_variant_t(const VARIANT& v, bool copy) {
    VariantInit(this);
    if (copy) check(VariantCopy(this, &v));
    else static_cast<VARIANT&>(*this) = v;
}

// v is emptied after the bitwise take, so what it held is cleared once, through this object only.
_variant_t::_variant_t(_variant_t&& v) noexcept {
    static_cast<VARIANT&>(*this) = v;
    VariantInit(&v);
}

// Any non-zero value becomes VARIANT_TRUE (-1), e.g. 2 gives -1.
_variant_t::_variant_t(SHORT s, VARTYPE vt) {
    VariantInit(this);
    if (vt != VT_I2 && vt != VT_BOOL) _com_issue_error(E_INVALIDARG);
    this->vt = vt;
    if (vt == VT_BOOL) boolVal = s ? VARIANT_TRUE : VARIANT_FALSE;
    else iVal = s;
}

_variant_t::_variant_t(LONG l, VARTYPE vt) {
    VariantInit(this);
    if (vt != VT_I4 && vt != VT_INT && vt != VT_ERROR && vt != VT_BOOL) _com_issue_error(E_INVALIDARG);
    this->vt = vt;
    if (vt == VT_BOOL) boolVal = l ? VARIANT_TRUE : VARIANT_FALSE;
    else lVal = l;  // lVal, intVal and scode share their storage
}

// long can be wider than LONG, so the value travels as VT_I8 and VariantChangeType narrows it to
// vt; a failed coercion throws.
_variant_t::_variant_t(long l, VARTYPE vt) {
    VariantInit(this);
    VARIANT wide;
    VariantInit(&wide);
    wide.vt = VT_I8;
    wide.llVal = l;
    check(VariantChangeType(this, &wide, 0, vt));
}

_variant_t::_variant_t(UINT u, VARTYPE vt) {
    VariantInit(this);
    if (vt != VT_UI4 && vt != VT_UINT) _com_issue_error(E_INVALIDARG);
    this->vt = vt;
    ulVal = u;
}

_variant_t::_variant_t(float f) {
    VariantInit(this);
    vt = VT_R4;
    fltVal = f;
}

_variant_t::_variant_t(double d, VARTYPE vt) {
    VariantInit(this);
    if (vt != VT_R8 && vt != VT_DATE) _com_issue_error(E_INVALIDARG);
    this->vt = vt;
    dblVal = d;
}

_variant_t::_variant_t(bool b) {
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}

// A null pointer becomes an empty BSTR, not a null one.
_variant_t::_variant_t(const OLECHAR* s) {
    VariantInit(this);
    bstrVal = allocate(QString::fromUtf16(s ? s : u""));
    vt = VT_BSTR;
}

_variant_t::_variant_t(const char* utf8) {
    VariantInit(this);
    bstrVal = allocate(QString::fromUtf8(utf8 ? utf8 : ""));
    vt = VT_BSTR;
}

// A null _bstr_t also becomes an empty, non-null BSTR.
_variant_t::_variant_t(const _bstr_t& s) {
    VariantInit(this);
    bstrVal = s.GetBSTR() ? s.copy() : allocate(QString());
    vt = VT_BSTR;
}

// With addRef false, the caller's own reference is adopted.
_variant_t::_variant_t(IDispatch* p, bool addRef) {
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = p;
    if (p && addRef) p->AddRef();
}

_variant_t::_variant_t(IUnknown* p, bool addRef) {
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = p;
    if (p && addRef) p->AddRef();
}

_variant_t& _variant_t::operator=(const _variant_t& v) {
    if (this != &v) check(VariantCopy(this, &v));
    return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& v) noexcept {
    if (this != &v) {
        // Releases the BSTR or interface this object held before v's fields overwrite it.
        VariantClear(this);
        static_cast<VARIANT&>(*this) = v;
        VariantInit(&v);
    }
    return *this;
}

// Coerces into a fresh value, so this object keeps its own type.
_variant_t _variant_t::coerced(VARTYPE type) const {
    _variant_t result;
    check(VariantChangeType(&result, this, 0, type));
    return result;
}

_variant_t::operator SHORT() const { return coerced(VT_I2).iVal; }
_variant_t::operator LONG() const { return coerced(VT_I4).lVal; }
_variant_t::operator UINT() const { return coerced(VT_UI4).ulVal; }
_variant_t::operator float() const { return coerced(VT_R4).fltVal; }
_variant_t::operator double() const { return coerced(VT_R8).dblVal; }
// Any coerced value other than VARIANT_FALSE counts as true.
_variant_t::operator bool() const { return coerced(VT_BOOL).boolVal != VARIANT_FALSE; }

_variant_t::operator _bstr_t() const {
    _variant_t text = coerced(VT_BSTR);
    _bstr_t result(text.bstrVal, false);
    // Without this, text's cleanup would free the BSTR that result now owns.
    VariantInit(&text);  // ownership moved to result
    return result;
}

_variant_t::operator IDispatch*() const {
    _variant_t object = coerced(VT_DISPATCH);
    IDispatch* p = object.pdispVal;
    // The caller receives the reference and must Release it.
    VariantInit(&object);  // the reference moves to the caller
    return p;
}

_variant_t::operator IUnknown*() const {
    _variant_t object = coerced(VT_UNKNOWN);
    IUnknown* p = object.punkVal;
    VariantInit(&object);
    return p;
}

void _variant_t::Clear() { check(VariantClear(this)); }

void _variant_t::ChangeType(VARTYPE type, const _variant_t* src) {
    // A null src converts this object in place.
    check(VariantChangeType(this, src ? src : this, 0, type));
}

void _variant_t::Attach(VARIANT& v) {
    // Clear runs first, so if it throws, v still owns its value; afterwards v is emptied so it no
    // longer does.
    Clear();
    static_cast<VARIANT&>(*this) = v;
    VariantInit(&v);
}

// The caller takes over the value and must clear it.
VARIANT _variant_t::Detach() {
    VARIANT v = *this;
    VariantInit(this);
    return v;
}

// Cleared so a callee filling this as an out parameter does not leak the old contents.
VARIANT* _variant_t::GetAddress() {
    Clear();
    return this;
}
