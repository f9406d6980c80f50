// Compiler COM support as the #import-style wrappers use it: _com_error,
// _bstr_t, _variant_t and the smart pointer _com_ptr_t. Failures of the
// throwing members are raised through _com_issue_error as a _com_error.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "com/objbase.h"
#include "com/oleauto.h"

// An exception carrying a failing HRESULT.
class _com_error {
public:
    explicit _com_error(HRESULT hr) noexcept : hr_(hr) {}
    HRESULT Error() const noexcept { return hr_; }
    // A fixed English text for the code ("Unspecified error", ...), or
    // "Unknown error 0x%08X" for codes without one. Valid while the object lives.
    const OLECHAR* ErrorMessage() const noexcept;

private:
    HRESULT hr_;
    mutable OLECHAR text_[64] = {};
};

// Throws _com_error(hr).
[[noreturn]] void _com_issue_error(HRESULT hr);

// Owns one BSTR; copies allocate a new BSTR. A null _bstr_t reads as "".
class _bstr_t {
public:
    _bstr_t() noexcept = default;
    _bstr_t(const OLECHAR* s);  // copies
    _bstr_t(const char* utf8);  // copies, UTF-8 decoded
    _bstr_t(BSTR s, bool copy);  // copy == false takes ownership
    _bstr_t(const _bstr_t& other) : _bstr_t(other.str_) {}
    _bstr_t(_bstr_t&& other) noexcept : str_(std::exchange(other.str_, nullptr)) {}
    ~_bstr_t() { SysFreeString(str_); }
    _bstr_t& operator=(const _bstr_t& other);
    _bstr_t& operator=(_bstr_t&& other) noexcept;
    _bstr_t& operator=(const OLECHAR* s);

    operator const OLECHAR*() const noexcept { return str_; }
    BSTR GetBSTR() const noexcept { return str_; }
    // Frees the held string and returns the address to receive a new one.
    BSTR* GetAddress() noexcept;
    UINT length() const noexcept { return SysStringLen(str_); }
    BSTR copy() const;  // a new BSTR the caller frees
    void Attach(BSTR s) noexcept;
    BSTR Detach() noexcept { return std::exchange(str_, nullptr); }
    bool operator!() const noexcept { return str_ == nullptr; }

    _bstr_t& operator+=(const _bstr_t& other);
    friend _bstr_t operator+(const _bstr_t& a, const _bstr_t& b) { _bstr_t r(a); r += b; return r; }
    // Compares the texts; null equals "".
    friend bool operator==(const _bstr_t& a, const _bstr_t& b) noexcept;
    friend bool operator!=(const _bstr_t& a, const _bstr_t& b) noexcept { return !(a == b); }

private:
    BSTR str_ = nullptr;
};

// A VARIANT that clears itself. Extractors coerce with VariantChangeType
// and throw _com_error on failure.
class _variant_t : public VARIANT {
public:
    _variant_t() noexcept { VariantInit(this); }
    _variant_t(const VARIANT& v);  // copies
    _variant_t(const VARIANT& v, bool copy);  // copy == false takes ownership (v is left untouched)
    _variant_t(const _variant_t& v) : _variant_t(static_cast<const VARIANT&>(v)) {}
    _variant_t(_variant_t&& v) noexcept;
    _variant_t(SHORT s, VARTYPE vt = VT_I2);   // VT_I2 or VT_BOOL
    _variant_t(LONG l, VARTYPE vt = VT_I4);    // VT_I4, VT_INT or VT_ERROR
    _variant_t(long l, VARTYPE vt = VT_I4);    // a 64-bit long that fits; else DISP_E_OVERFLOW
    _variant_t(UINT u, VARTYPE vt = VT_UI4);   // VT_UI4 or VT_UINT
    _variant_t(float f);
    _variant_t(double d, VARTYPE vt = VT_R8);  // VT_R8 or VT_DATE
    _variant_t(bool b);
    _variant_t(const OLECHAR* s);
    _variant_t(const char* utf8);
    _variant_t(const _bstr_t& s);
    _variant_t(IDispatch* p, bool addRef = true);
    _variant_t(IUnknown* p, bool addRef = true);
    ~_variant_t() { VariantClear(this); }

    _variant_t& operator=(const _variant_t& v);
    _variant_t& operator=(_variant_t&& v) noexcept;

    operator SHORT() const;
    operator LONG() const;
    operator UINT() const;
    operator float() const;
    operator double() const;
    operator bool() const;
    operator _bstr_t() const;
    operator IDispatch*() const;  // AddRef'ed, as on Windows
    operator IUnknown*() const;   // AddRef'ed

    void Clear();
    // Coerces in place (or from src into this).
    void ChangeType(VARTYPE vt, const _variant_t* src = nullptr);
    void Attach(VARIANT& v);  // takes v's content; v becomes VT_EMPTY
    VARIANT Detach();          // hands the content over; this becomes VT_EMPTY
    VARIANT& GetVARIANT() noexcept { return *this; }
    VARIANT* GetAddress();     // clears, then returns this

private:
    _variant_t coerced(VARTYPE vt) const;
};

// The standard missing optional argument: VT_ERROR / DISP_E_PARAMNOTFOUND.
inline const _variant_t vtMissing(DISP_E_PARAMNOTFOUND, VT_ERROR);

// Smart pointer to interface I (whose IID InterfaceId<I> gives).
template <class I>
class _com_ptr_t {
public:
    using Interface = I;
    static const IID& GetIID() noexcept { return InterfaceId<I>::value; }

    _com_ptr_t() noexcept = default;
    _com_ptr_t(std::nullptr_t) noexcept {}
    _com_ptr_t(I* p) noexcept : p_(p) { if (p_) p_->AddRef(); }
    _com_ptr_t(I* p, bool addRef) noexcept : p_(p) { if (p_ && addRef) p_->AddRef(); }
    _com_ptr_t(const _com_ptr_t& o) noexcept : _com_ptr_t(o.p_) {}
    _com_ptr_t(_com_ptr_t&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // From another interface: QueryInterface; E_NOINTERFACE leaves it null,
    // other failures throw.
    template <class J>
    _com_ptr_t(const _com_ptr_t<J>& o) { queryFrom(o.GetInterfacePtr()); }
    template <class J, class = std::enable_if_t<!std::is_same_v<J, I> && std::is_base_of_v<IUnknown, J>>>
    _com_ptr_t(J* p) { queryFrom(p); }
    // From a VARIANT holding VT_DISPATCH or VT_UNKNOWN.
    _com_ptr_t(const _variant_t& v) {
        if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) queryFrom(v.punkVal);
        else if (v.vt != VT_EMPTY && v.vt != VT_NULL) _com_issue_error(DISP_E_TYPEMISMATCH);
    }
    // Creates the object; failures other than E_NOINTERFACE throw.
    explicit _com_ptr_t(const CLSID& clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
        HRESULT hr = CreateInstance(clsid, outer, context);
        if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    }
    ~_com_ptr_t() { if (p_) p_->Release(); }

    _com_ptr_t& operator=(const _com_ptr_t& o) noexcept { _com_ptr_t(o).swap(*this); return *this; }
    _com_ptr_t& operator=(_com_ptr_t&& o) noexcept { _com_ptr_t(std::move(o)).swap(*this); return *this; }
    _com_ptr_t& operator=(I* p) noexcept { _com_ptr_t(p).swap(*this); return *this; }
    _com_ptr_t& operator=(std::nullptr_t) noexcept { _com_ptr_t().swap(*this); return *this; }
    template <class J>
    _com_ptr_t& operator=(const _com_ptr_t<J>& o) { _com_ptr_t(o).swap(*this); return *this; }

    // CoCreateInstance for this interface; with a local or remote context the
    // object is created for IUnknown, run (OleRun), then queried, as for a
    // local server. Returns the HRESULT; never throws.
    HRESULT CreateInstance(const CLSID& clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept {
        reset();
        if (outer || !(context & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)))
            return CoCreateInstance(clsid, outer, context, GetIID(), reinterpret_cast<void**>(&p_));
        IUnknown* unknown = nullptr;
        HRESULT hr = CoCreateInstance(clsid, nullptr, context, IID_IUnknown, reinterpret_cast<void**>(&unknown));
        if (SUCCEEDED(hr)) hr = OleRun(unknown);
        if (SUCCEEDED(hr)) hr = unknown->QueryInterface(GetIID(), reinterpret_cast<void**>(&p_));
        if (unknown) unknown->Release();
        return hr;
    }
    // The same by ProgID ("Excel.Application").
    HRESULT CreateInstance(const OLECHAR* progId, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept {
        CLSID clsid;
        HRESULT hr = CLSIDFromProgID(progId, &clsid);
        if (FAILED(hr)) { reset(); return hr; }
        return CreateInstance(clsid, outer, context);
    }

    // Releases the held pointer; throws E_POINTER when there is none.
    void Release() {
        if (!p_) _com_issue_error(E_POINTER);
        std::exchange(p_, nullptr)->Release();
    }
    void AddRef() {
        if (!p_) _com_issue_error(E_POINTER);
        p_->AddRef();
    }
    void Attach(I* p, bool addRef = false) noexcept { _com_ptr_t(p, addRef).swap(*this); }
    I* Detach() noexcept { return std::exchange(p_, nullptr); }
    I* GetInterfacePtr() const noexcept { return p_; }
    template <class J>
    HRESULT QueryInterface(const IID& iid, J*& out) const noexcept {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(iid, reinterpret_cast<void**>(&out));
    }

    operator I*() const noexcept { return p_; }
    I& operator*() const {
        if (!p_) _com_issue_error(E_POINTER);
        return *p_;
    }
    I* operator->() const {
        if (!p_) _com_issue_error(E_POINTER);
        return p_;
    }
    // Releases the held pointer and returns its address for an out parameter.
    I** operator&() noexcept { reset(); return &p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool operator!() const noexcept { return p_ == nullptr; }
    bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }
    bool operator==(const _com_ptr_t& o) const noexcept { return p_ == o.p_; }
    bool operator==(I* o) const noexcept { return p_ == o; }

    void swap(_com_ptr_t& o) noexcept { std::swap(p_, o.p_); }

private:
    void reset() noexcept { if (p_) std::exchange(p_, nullptr)->Release(); }
    void queryFrom(IUnknown* p) {
        if (!p) return;
        HRESULT hr = p->QueryInterface(GetIID(), reinterpret_cast<void**>(&p_));
        if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    }

    I* p_ = nullptr;
};

// `IFooPtr` for interface IFoo, as #import declares it.
#define _COM_SMARTPTR_TYPEDEF(Interface, iid) using Interface##Ptr = _com_ptr_t<Interface>

_COM_SMARTPTR_TYPEDEF(IUnknown, IID_IUnknown);
_COM_SMARTPTR_TYPEDEF(IDispatch, IID_IDispatch);
_COM_SMARTPTR_TYPEDEF(IClassFactory, IID_IClassFactory);
