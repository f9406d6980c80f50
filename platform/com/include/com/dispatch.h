// Type tables behind IDispatch. The IDL compiler writes one DispTable per
// interface; the runtime's IDispatch implementation resolves names through
// it (case-insensitively) and calls the generated invoke function, which
// coerces the arguments and calls the interface member through its vtable.
#pragma once

#include <cstddef>

#include "com/oleauto.h"

namespace com {

struct DispMember {
    const char16_t* name;  // member name as declared
    DISPID id;             // its dispatch identifier
    WORD kinds;            // DISPATCH_METHOD / _PROPERTYGET / _PROPERTYPUT bits offered
};

using DispInvokeFn = HRESULT (*)(IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 UINT* argErr);

struct DispTable {
    const IID* iid;
    const char16_t* interfaceName;
    const DispMember* members;
    std::size_t count;
    DispInvokeFn invoke;
};

// Specialised by generated code: DispTableOf<IFoo>::value is IFoo's table.
template <class I> struct DispTableOf;

// GetIDsOfNames over a table: the first name is a member name (case-insensitive),
// further names are parameter names, which are not supported (DISP_E_UNKNOWNNAME). The answer
// for a name at an address is remembered, so that a name asked again costs one comparison.
HRESULT DispGetIDsOfNames(const DispTable& table, LPOLESTR* names, UINT count, DISPID* ids);

// Argument access for generated invoke functions. `position` counts the
// declared parameters from 0 (left to right); arguments arrive in reverse
// order, so position p is rgvarg[cArgs - 1 - p] among the positional ones.
// A VT_ERROR/DISP_E_PARAMNOTFOUND argument, or one beyond cArgs, is missing.
inline bool DispArgMissing(const DISPPARAMS* params, UINT position) {
    if (!params || params->cArgs < params->cNamedArgs || position >= params->cArgs - params->cNamedArgs) return true;
    const VARIANT& v = params->rgvarg[params->cArgs - 1 - position];
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}
// Coerces argument `position` to `vt` into `out` (which the caller clears).
// Missing: DISP_E_PARAMNOTOPTIONAL. Not coercible: DISP_E_TYPEMISMATCH (or
// DISP_E_OVERFLOW for a number out of range) with *argErr set to the
// argument's index in rgvarg (argErr may be null).
HRESULT DispGetArg(const DISPPARAMS* params, UINT position, VARTYPE vt, VARIANT* out, UINT* argErr);
// The value of a property put (the DISPID_PROPERTYPUT named argument), coerced to vt.
HRESULT DispGetPutValue(const DISPPARAMS* params, VARTYPE vt, VARIANT* out, UINT* argErr);

// Invoke over a table, as IDispatchImpl uses it: an unknown DISPID, or a
// member not offering any kind in `flags`, gives DISP_E_MEMBERNOTFOUND; a
// named argument other than DISPID_PROPERTYPUT gives DISP_E_NONAMEDARGS; a
// null `params` counts as no arguments; then table.invoke is called (with a
// scratch argErr when none is given). A C++ exception leaving the member
// becomes E_OUTOFMEMORY (std::bad_alloc), its HRESULT (_com_error), or
// DISP_E_EXCEPTION with excepInfo->scode E_FAIL and the exception's text as
// description (anything else); it never crosses the interface.
HRESULT DispInvokeTable(const DispTable& table, IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

}  // namespace com
