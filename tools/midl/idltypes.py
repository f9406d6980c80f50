"""How IDL types map to C++ types and to VARIANT types."""

from dataclasses import dataclass

from idlparse import guid_initializer


@dataclass(frozen=True)
class Scalar:
    cpp: str     # C++ type of the value
    vt: str      # VARTYPE constant
    field: str   # VARIANT union member


# IDL base type -> value mapping. `long` is 32 bits in COM, so it maps to LONG.
SCALARS = {
    "long": Scalar("LONG", "VT_I4", "lVal"),
    "int": Scalar("INT", "VT_INT", "intVal"),
    "short": Scalar("SHORT", "VT_I2", "iVal"),
    "unsigned char": Scalar("BYTE", "VT_UI1", "bVal"),
    "byte": Scalar("BYTE", "VT_UI1", "bVal"),
    "BYTE": Scalar("BYTE", "VT_UI1", "bVal"),
    "unsigned short": Scalar("USHORT", "VT_UI2", "uiVal"),
    "unsigned long": Scalar("ULONG", "VT_UI4", "ulVal"),
    "unsigned int": Scalar("UINT", "VT_UINT", "uintVal"),
    "double": Scalar("DOUBLE", "VT_R8", "dblVal"),
    "float": Scalar("FLOAT", "VT_R4", "fltVal"),
    "DATE": Scalar("DATE", "VT_DATE", "date"),
    "VARIANT_BOOL": Scalar("VARIANT_BOOL", "VT_BOOL", "boolVal"),
}

OTHER_CPP = {"BSTR": "BSTR", "VARIANT": "VARIANT", "IDispatch": "IDispatch", "IUnknown": "IUnknown",
             "HRESULT": "HRESULT", "SCODE": "SCODE", "void": "void", "char": "char",
             "long long": "LONGLONG", "unsigned long long": "ULONGLONG"}


def cpp_base(idl, name):
    """C++ spelling of an IDL base type."""
    if name in SCALARS:
        return SCALARS[name].cpp
    if name in OTHER_CPP:
        return OTHER_CPP[name]
    return name  # enums, structs, interfaces keep their names


def cpp_type(idl, t):
    return cpp_base(idl, t.name) + "*" * t.pointers


def scalar_of(idl, name):
    """The Scalar for a value type, enums included (carried as VT_I4), else None."""
    if name in SCALARS:
        return SCALARS[name]
    if idl.enum(name):
        return Scalar(name, "VT_I4", "lVal")
    return None


def is_interface(idl, name):
    return name in ("IDispatch", "IUnknown") or idl.interface(name) is not None


def interface_vt(idl, name):
    """Interfaces deriving from IDispatch travel as VT_DISPATCH, others as VT_UNKNOWN."""
    if name == "IDispatch":
        return "VT_DISPATCH"
    if name == "IUnknown":
        return "VT_UNKNOWN"
    itf = idl.interface(name)
    while itf is not None:
        if itf.base == "IDispatch":
            return "VT_DISPATCH"
        if itf.base == "IUnknown":
            return "VT_UNKNOWN"
        itf = idl.interface(itf.base)
    return "VT_UNKNOWN"


def type_definitions(idl):
    """The IDL's enums and structs in C++, each followed by a blank line."""
    lines = []
    for e in idl.enums:
        lines.append(f"enum {e.name} : LONG {{")
        lines += [f"    {name} = {value}," for name, value in e.values]
        lines += ["};", ""]
    for s in idl.structs:
        lines.append(f"struct {s.name} {{")
        lines += [f"    {cpp_type(idl, t)} {name};" for t, name in s.fields]
        lines += ["};", ""]
    return lines


def guid_constants(idl, storage, defined=True):
    """The IID of every interface, then the CLSID of every coclass, as
    `<storage> IID IID_<name>`, with its value when `defined`."""
    items = [("IID", itf.name, itf.uuid) for itf in idl.interfaces]
    items += [("CLSID", c.name, c.uuid) for c in idl.library.coclasses]
    value = (lambda uuid: f" = {guid_initializer(uuid)}") if defined else (lambda uuid: "")
    return [f"{storage} {kind} {kind}_{name}{value(uuid)};" for kind, name, uuid in items]
