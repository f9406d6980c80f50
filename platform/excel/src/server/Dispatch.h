// The base of every automation object of the server: an ATL-style coclass whose
// IDispatch resolves names through a hand-written table, and which reports a
// failure with its reason in EXCEPINFO, as Excel does (DISP_E_EXCEPTION).
#pragma once

#include <QString>
#include <functional>

#include "com/atl.h"
#include "com/dispatch.h"
#include "core/Workbook.h"

namespace excel::server {

// DISPIDs of every member name the server offers; a name means the same on every object.
enum MemberId : DISPID {
    kActiveSheet = 1, kWorkbooks, kQuit, kAdd, kOpen, kCount, kItem, kClose, kReadOnly, kSheets, kWorksheets,
    kSave, kSaveAs, kName, kCells, kRange, kShapes, kActivate, kValue2, kNumberFormatLocal, kColumnWidth,
    kFont, kInterior, kLeft, kTop, kColor, kBold, kAddPicture, kScaleHeight, kScaleWidth, kLockAspectRatio,
    kWidth, kHeight,
};

template <class Derived, class Interface>
class DispatchObject : public com::CoClass<Derived, Interface> {
public:
    // The table's invoke function: back from IDispatch to the class.
    static HRESULT invokeThunk(IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                               UINT* argErr) {
        return static_cast<Derived*>(static_cast<Interface*>(self))->invoke(id, flags, params, result, argErr);
    }

    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT* argErr) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        if (!error_.why.isNull()) error_ = {};
        if (result) *result = VARIANT{};  // VT_EMPTY
        const HRESULT hr = com::DispInvokeTable(com::DispTableOf<Interface>::value, this, id, flags, params, result,
                                                excepInfo, argErr);
        if (FAILED(hr) && !error_.why.isEmpty()) {
            if (excepInfo) {
                *excepInfo = EXCEPINFO{};
                excepInfo->bstrSource = SysAllocString(u"Excel");
                excepInfo->bstrDescription = SysAllocString(reinterpret_cast<const OLECHAR*>(error_.why.utf16()));
                excepInfo->scode = error_.hr;
            }
            return DISP_E_EXCEPTION;
        }
        return hr;
    }

protected:
    // Records the reason for EXCEPINFO and returns the failure.
    HRESULT fail(const Status& st) {
        error_ = st;
        return st.hr;
    }

private:
    Status error_;
};

// Creates an object of T with one reference, or null.
template <class T> T* make() {
    T* obj = nullptr;
    return SUCCEEDED(com::CreateObject(&obj)) ? obj : nullptr;
}

// Results, as Excel types them.
HRESULT returnObject(IDispatch* obj, VARIANT* result);  // takes over the reference
HRESULT returnI4(LONG v, VARIANT* result);
HRESULT returnR8(double v, VARIANT* result);
HRESULT returnR4(float v, VARIANT* result);
HRESULT returnBool(bool v, VARIANT* result);
HRESULT returnText(const QString& v, VARIANT* result);

// Arguments: position counts declared parameters from 0; missing ones take `fallback`.
inline bool argMissing(DISPPARAMS* params, UINT position) { return com::DispArgMissing(params, position); }
HRESULT argText(DISPPARAMS* params, UINT position, QString& out, UINT* argErr);
HRESULT argI4(DISPPARAMS* params, UINT position, LONG& out, UINT* argErr, std::optional<LONG> fallback = {});
HRESULT argR8(DISPPARAMS* params, UINT position, double& out, UINT* argErr, std::optional<double> fallback = {});
HRESULT argBool(DISPPARAMS* params, UINT position, bool& out, UINT* argErr, std::optional<bool> fallback = {});
// The raw argument (not coerced), or null when missing.
VARIANT* argRaw(DISPPARAMS* params, UINT position);
// The Item argument of a collection of `count` entries: a name, which
// `findName` looks up (-1 when absent), or a position from 1. `found` gets the
// index from 0; a missing argument, a failed position or no entry fails.
HRESULT argItem(DISPPARAMS* params, UINT* argErr, LONG count, const std::function<int(const QString&)>& findName,
                int& found);
HRESULT putText(DISPPARAMS* params, QString& out, UINT* argErr);
// As argText and putText, without copies when the argument is a BSTR: `out` views the
// caller's text (valid for the call), or `storage` holding the coerced text.
HRESULT argTextView(DISPPARAMS* params, UINT position, QStringView& out, QString& storage, UINT* argErr);
HRESULT putTextView(DISPPARAMS* params, QStringView& out, QString& storage, UINT* argErr);
HRESULT putR8(DISPPARAMS* params, double& out, UINT* argErr);
HRESULT putBool(DISPPARAMS* params, bool& out, UINT* argErr);
HRESULT putColor(DISPPARAMS* params, std::uint32_t& out, UINT* argErr);

}  // namespace excel::server

// Declares an interface of the server with its IID and dispatch table.
#define EXCEL_INTERFACE(Name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                               \
    struct Name : IDispatch {                                                                          \
    protected:                                                                                         \
        ~Name() = default;                                                                             \
    };                                                                                                 \
    inline constexpr IID IID_##Name{l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                      \
    template <> struct InterfaceId<Name> {                                                             \
        static constexpr const IID& value = IID_##Name;                                                \
    };                                                                                                 \
    template <> struct com::DispTableOf<Name> {                                                        \
        static const com::DispTable value;                                                             \
    };
