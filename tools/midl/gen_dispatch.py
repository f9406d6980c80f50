"""Writes <lib>_i.cpp: the GUID constants and, per interface, the dispatch
table and the invoke function that coerces DISPPARAMS and calls the member
through the vtable."""

from idlparse import IdlError, guid_initializer
from idltypes import cpp_base, guid_constants, interface_vt, is_interface, scalar_of

# Helpers the invoke functions share; emitted once per file.
_PROLOGUE = r"""
namespace {

[[maybe_unused]] DISPPARAMS noParams{nullptr, nullptr, 0, 0};

// The positional argument at `pos` (declared order), or null when not passed.
[[maybe_unused]] VARIANT* positional(DISPPARAMS* p, UINT pos) {
    return pos < p->cArgs - p->cNamedArgs ? &p->rgvarg[p->cArgs - 1 - pos] : nullptr;
}

// The rgvarg index of positional argument `pos`, as reported through argErr.
[[maybe_unused]] UINT argIndex(const DISPPARAMS* p, UINT pos) { return p->cArgs - 1 - pos; }

// Named arguments other than a put's value are refused, so are more
// positional arguments than the member declares.
[[maybe_unused]] HRESULT checkShape(const DISPPARAMS* p, bool put, UINT declared) {
    if (p->cNamedArgs > p->cArgs) return E_INVALIDARG;
    if (put) {
        if (p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTOPTIONAL;
    } else if (p->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    return p->cArgs - p->cNamedArgs > declared ? DISP_E_BADPARAMCOUNT : S_OK;
}

// A coerced argument; owns what the coercion allocated.
struct Arg {
    VARIANT v;
    Arg() { VariantInit(&v); }
    ~Arg() { VariantClear(&v); }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
};

// A BSTR argument: the caller's own string when it passed one, else a coerced copy.
struct BstrArg {
    Arg coerced;
    BSTR s = nullptr;
    bool direct(const VARIANT* raw) {
        if (raw && raw->vt == VT_BSTR) {
            s = raw->bstrVal;
            return true;
        }
        if (raw && raw->vt == (VT_BYREF | VT_BSTR) && raw->byref) {
            s = *static_cast<BSTR*>(raw->byref);
            return true;
        }
        return false;
    }
    HRESULT get(DISPPARAMS* p, UINT pos, UINT* argErr) {
        if (direct(positional(p, pos))) return S_OK;
        HRESULT hr = com::DispGetArg(p, pos, VT_BSTR, &coerced.v, argErr);
        s = coerced.v.bstrVal;
        return hr;
    }
    HRESULT getPut(DISPPARAMS* p, UINT* argErr) {
        if (direct(&p->rgvarg[0])) return S_OK;
        HRESULT hr = com::DispGetPutValue(p, VT_BSTR, &coerced.v, argErr);
        s = coerced.v.bstrVal;
        return hr;
    }
};

// An interface argument: the coerced pointer queried for I (null stays null).
template <class I> struct ItfArg {
    Arg raw;
    I* p = nullptr;
    ItfArg() = default;
    ItfArg(const ItfArg&) = delete;
    ItfArg& operator=(const ItfArg&) = delete;
    ~ItfArg() {
        if (p) p->Release();
    }
    HRESULT query(HRESULT hr, UINT index, UINT* argErr) {
        if (FAILED(hr)) return hr;
        IUnknown* u = raw.v.vt == VT_DISPATCH ? static_cast<IUnknown*>(raw.v.pdispVal) : raw.v.punkVal;
        if (!u) return S_OK;
        if (FAILED(u->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&p)))) {
            p = nullptr;
            if (argErr) *argErr = index;
            return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    }
};

// A VARIANT argument, passed as the caller's value (through VT_BYREF|VT_VARIANT too).
[[maybe_unused]] HRESULT variantArg(DISPPARAMS* p, UINT pos, bool optional, VARIANT* out) {
    if (com::DispArgMissing(p, pos)) {
        if (!optional) return DISP_E_PARAMNOTOPTIONAL;
        VariantInit(out);
        out->vt = VT_ERROR;
        out->scode = DISP_E_PARAMNOTFOUND;
        return S_OK;
    }
    const VARIANT* raw = positional(p, pos);
    *out = raw->vt == (VT_BYREF | VT_VARIANT) && raw->pvarVal ? *raw->pvarVal : *raw;
    return S_OK;
}

// A by-reference argument the member writes through: VT_BYREF of the declared
// type, or VT_BYREF|VT_VARIANT, which receives the value in the declared type.
// The value is written back only when the member succeeds.
template <class T> struct OutArg {
    VARIANT* ref = nullptr;
    VARTYPE vt = VT_EMPTY;
    T value{};
    OutArg() = default;
    OutArg(const OutArg&) = delete;
    OutArg& operator=(const OutArg&) = delete;
    ~OutArg() {
        if constexpr (std::is_same_v<T, BSTR>) SysFreeString(value);
    }
    HRESULT get(DISPPARAMS* p, UINT pos, VARTYPE type, UINT* argErr) {
        vt = type;
        if (com::DispArgMissing(p, pos)) return DISP_E_PARAMNOTOPTIONAL;
        VARIANT* raw = positional(p, pos);
        if (raw->vt == (VT_BYREF | type) && raw->byref) {
            ref = raw;
            if constexpr (!std::is_same_v<T, BSTR>) std::memcpy(&value, raw->byref, sizeof(T));
            return S_OK;
        }
        if (raw->vt == (VT_BYREF | VT_VARIANT) && raw->pvarVal) {
            ref = raw;
            if constexpr (!std::is_same_v<T, BSTR>)
                if (raw->pvarVal->vt == type) std::memcpy(&value, &raw->pvarVal->llVal, sizeof(T));
            return S_OK;
        }
        if (argErr) *argErr = argIndex(p, pos);
        return DISP_E_TYPEMISMATCH;
    }
    void commit() {
        if (ref->vt == (VT_BYREF | vt)) {
            if constexpr (std::is_same_v<T, BSTR>) SysFreeString(*static_cast<BSTR*>(ref->byref));
            std::memcpy(ref->byref, &value, sizeof(T));
        } else {
            VARIANT* target = ref->pvarVal;
            VariantClear(target);
            target->vt = vt;
            target->llVal = 0;
            std::memcpy(&target->llVal, &value, sizeof(T));
        }
        value = T{};
    }
};

}  // namespace
"""


class _Member:
    """The generated code of one accessor or method."""

    def __init__(self, idl, itf, m):
        self.idl, self.itf, self.m = idl, itf, m
        self.lines = []
        self.commits = []
        self.call_args = []

    def where(self):
        return f"{self.itf.name}::{self.m.name}"

    def fail(self, msg):
        raise IdlError(f"{self.idl.filename}:{self.m.line}: {self.where()}: {msg}")

    def emit(self, text):
        self.lines.append(text)

    def default_value(self, p, var, scalar):
        """Code that fills `var` (a VARIANT) with the parameter's default value."""
        text = p.attrs["defaultvalue"]
        if p.type.name == "BSTR":
            if not (text.startswith('"') and text.endswith('"')):
                self.fail(f"default of {p.name} must be a string")
            return (f"{var}.vt = VT_BSTR; {var}.bstrVal = SysAllocString(u{text}); "
                    f"if (!{var}.bstrVal) return E_OUTOFMEMORY;")
        if scalar is None:
            self.fail(f"no default value possible for {p.name}")
        return f"{var}.vt = {scalar.vt}; {var}.{scalar.field} = static_cast<{scalar.cpp}>({text});"

    def in_param(self, p, pos, var, put):
        t = p.type
        getter = (f"com::DispGetPutValue(params, {{vt}}, &{{v}}, argErr)" if put
                  else f"com::DispGetArg(params, {pos}, {{vt}}, &{{v}}, argErr)")
        index = "0" if put else f"argIndex(params, {pos})"
        scalar = scalar_of(self.idl, t.name) if t.pointers == 0 else None
        if scalar:
            self.emit(f"Arg {var};")
            fetch = getter.format(vt=scalar.vt, v=f"{var}.v")
            if "defaultvalue" in p.attrs and not put:
                self.emit(f"if (com::DispArgMissing(params, {pos})) {{ "
                          f"{self.default_value(p, var + '.v', scalar)} }}")
                self.emit(f"else if (FAILED(hr = {fetch})) return hr;")
            else:
                self.emit(f"if (FAILED(hr = {fetch})) return hr;")
            cast = f"static_cast<{scalar.cpp}>({var}.v.{scalar.field})" if self.idl.enum(t.name) else \
                f"{var}.v.{scalar.field}"
            self.call_args.append(cast)
        elif t.name == "BSTR" and t.pointers == 0:
            self.emit(f"BstrArg {var};")
            if "defaultvalue" in p.attrs and not put:
                self.emit(f"if (com::DispArgMissing(params, {pos})) {{ "
                          f"{self.default_value(p, var + '.coerced.v', None)} {var}.s = {var}.coerced.v.bstrVal; }}")
                self.emit(f"else if (FAILED(hr = {var}.get(params, {pos}, argErr))) return hr;")
            elif put:
                self.emit(f"if (FAILED(hr = {var}.getPut(params, argErr))) return hr;")
            else:
                self.emit(f"if (FAILED(hr = {var}.get(params, {pos}, argErr))) return hr;")
            self.call_args.append(f"{var}.s")
        elif t.name == "VARIANT" and t.pointers == 0:
            if put:
                self.emit(f"Arg {var};")
                self.emit(f"if (FAILED(hr = com::DispGetPutValue(params, VT_VARIANT, &{var}.v, argErr))) return hr;")
                self.call_args.append(f"{var}.v")
            else:
                self.emit(f"VARIANT {var};")
                optional = "true" if "optional" in p.attrs else "false"
                self.emit(f"if (FAILED(hr = variantArg(params, {pos}, {optional}, &{var}))) return hr;")
                self.call_args.append(var)
        elif is_interface(self.idl, t.name) and t.pointers == 1:
            vt = interface_vt(self.idl, t.name)
            self.emit(f"ItfArg<{cpp_base(self.idl, t.name)}> {var};")
            fetch = getter.format(vt=vt, v=f"{var}.raw.v")
            self.emit(f"if (FAILED(hr = {var}.query({fetch}, {index}, argErr))) return hr;")
            self.call_args.append(f"{var}.p")
        elif t.pointers == 1 and not put and (scalar_of(self.idl, t.name) or t.name == "BSTR"):
            # a plain pointer parameter the member writes through
            base = cpp_base(self.idl, t.name)
            vt = "VT_BSTR" if t.name == "BSTR" else scalar_of(self.idl, t.name).vt
            self.emit(f"OutArg<{base}> {var};")
            self.emit(f"if (FAILED(hr = {var}.get(params, {pos}, {vt}, argErr))) return hr;")
            self.call_args.append(f"&{var}.value")
            self.commits.append(f"{var}.commit();")
        else:
            self.fail(f"parameter {p.name} of type '{t}' cannot be passed through IDispatch")

    def retval(self, p):
        t = p.type
        base = cpp_base(self.idl, t.name)
        scalar = scalar_of(self.idl, t.name) if t.pointers == 1 else None
        if scalar:
            self.emit(f"{base} r{{}};")
            self.call_args.append("&r")
            store = f"result->vt = {scalar.vt}; result->{scalar.field} = r;"
            return [f"if (SUCCEEDED(hr) && result) {{ {store} }}"]
        if t.name == "BSTR" and t.pointers == 1:
            self.emit("BSTR r = nullptr;")
            self.call_args.append("&r")
            return ["if (SUCCEEDED(hr) && result) { result->vt = VT_BSTR; result->bstrVal = r; }",
                    "else SysFreeString(r);"]
        if t.name == "VARIANT" and t.pointers == 1:
            self.emit("VARIANT r;")
            self.emit("VariantInit(&r);")
            self.call_args.append("&r")
            return ["if (SUCCEEDED(hr) && result) *result = r;", "else VariantClear(&r);"]
        if is_interface(self.idl, t.name) and t.pointers == 2:
            vt = interface_vt(self.idl, t.name)
            field = "pdispVal" if vt == "VT_DISPATCH" else "punkVal"
            self.emit(f"{base}* r = nullptr;")
            self.call_args.append("&r")
            return [f"if (SUCCEEDED(hr) && result) {{ result->vt = {vt}; result->{field} = r; }}",
                    "else if (r) r->Release();"]
        self.fail(f"retval of type '{t}' cannot be returned through IDispatch")

    def generate(self):
        m = self.m
        put = m.kind in ("propput", "propputref")
        params = m.params[:-1] if (m.retval or put) else m.params
        self.emit(f"if (FAILED(hr = checkShape(params, {'true' if put else 'false'}, {len(params)}))) return hr;")
        for pos, p in enumerate(params):
            self.in_param(p, pos, f"a{pos}", False)
        after = []
        if put:
            self.in_param(m.params[-1], None, "value", True)
        elif m.retval:
            after = self.retval(m.retval)
        self.emit(f"hr = obj->{m.cpp_name}({', '.join(self.call_args)});")
        if self.commits:
            self.emit("if (SUCCEEDED(hr)) {")
            for c in self.commits:
                self.emit("    " + c)
            self.emit("}")
        for line in after:
            self.emit(line)
        self.emit("return hr;")
        return self.lines


_FLAG = {"propput": "DISPATCH_PROPERTYPUT", "propputref": "DISPATCH_PROPERTYPUTREF",
         "propget": "DISPATCH_PROPERTYGET", "method": "DISPATCH_METHOD"}
_ORDER = ("propput", "propputref", "propget", "method")


def _members(itf):
    """One entry per name, in declared order: (name, dispid, [kinds])."""
    entries = {}
    for m in itf.methods:
        entry = entries.setdefault(m.name, [m.name, m.dispid, []])
        entry[2].append(m.kind)
    return list(entries.values())


def _invoke(idl, itf):
    out = []
    w = out.append
    fn = f"invoke_{itf.name}"
    if not itf.methods:
        w(f"HRESULT {fn}(IDispatch*, DISPID, WORD, DISPPARAMS*, VARIANT* result, UINT*) {{")
        w("    if (result) VariantInit(result);")
        w("    return DISP_E_MEMBERNOTFOUND;")
        w("}")
        return out
    w(f"HRESULT {fn}(IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) {{")
    w(f"    {itf.name}* const obj = static_cast<{itf.name}*>(self);")
    w("    if (!params) params = &noParams;")
    w("    if (result) VariantInit(result);")
    w("    HRESULT hr = S_OK;")
    w("    switch (id) {")
    for name, dispid, kinds in _members(itf):
        w(f"    case {dispid}:  // {name}")
        for kind in _ORDER:
            if kind not in kinds:
                continue
            m = next(x for x in itf.methods if x.name == name and x.kind == kind)
            w(f"        if (flags & {_FLAG[kind]}) {{")
            for line in _Member(idl, itf, m).generate():
                w("            " + line)
            w("        }")
        w("        break;")
    w("    default:")
    w("        break;")
    w("    }")
    w("    return DISP_E_MEMBERNOTFOUND;")
    w("}")
    return out


def _kinds_expr(kinds):
    flags = []
    for kind in ("method", "propget", "propput", "propputref"):
        if kind in kinds:
            flags.append(_FLAG[kind])
    return " | ".join(flags)


def generate(idl, source_name, header_name):
    lib = idl.library
    out = []
    w = out.append
    w(f"// Generated by tools/midl from {source_name}. Do not edit.")
    w(f'#include "{header_name}"')
    w("")
    w("#include <cstring>")
    w("#include <type_traits>")
    w("")
    w(f"extern const GUID LIBID_{lib.name} = {guid_initializer(lib.uuid)};")
    out += guid_constants(idl, "extern const")
    w(_PROLOGUE)
    for itf in idl.interfaces:
        w("namespace {")
        w("")
        members = _members(itf)
        if members:
            w(f"const com::DispMember members_{itf.name}[] = {{")
            for name, dispid, kinds in members:
                w(f'    {{u"{name}", {dispid}, {_kinds_expr(kinds)}}},')
            w("};")
            w("")
        out.extend(_invoke(idl, itf))
        w("")
        w("}  // namespace")
        w("")
        table = f"members_{itf.name}" if members else "nullptr"
        w(f"const com::DispTable com::DispTableOf<{itf.name}>::value = {{&IID_{itf.name}, u\"{itf.name}\", "
          f"{table}, {len(members)}, invoke_{itf.name}}};")
        w("")
    return "\n".join(out)
