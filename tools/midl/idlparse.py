"""Reads the MIDL subset our type library uses into a checked model.

Grammar covered: import/importlib, forward interface declarations, typedef
enum and typedef struct, [attributes] interface I : Base { methods }, and
[attributes] library L { coclass C { [default] interface I; }; }.
Every error names the file and line.
"""

import re
from dataclasses import dataclass, field


class IdlError(Exception):
    pass


# ---------------------------------------------------------------- lexer

_TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<guid>[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})
  | (?P<string>"(?:[^"\\\n]|\\.)*")
  | (?P<number>-?(?:0[xX][0-9A-Fa-f]+|\d+(?:\.\d+)?))
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[\[\](){};,*=:])
""", re.VERBOSE | re.DOTALL)


@dataclass
class Token:
    kind: str
    text: str
    line: int


def tokenize(text, filename):
    tokens, pos, line = [], 0, 1
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m:
            raise IdlError(f"{filename}:{line}: unexpected character {text[pos]!r}")
        kind = m.lastgroup
        if kind not in ("ws", "comment"):
            tokens.append(Token(kind, m.group(), line))
        line += m.group().count("\n")
        pos = m.end()
    tokens.append(Token("eof", "", line))
    return tokens


# ---------------------------------------------------------------- model

@dataclass
class TypeRef:
    name: str       # base type as written: "long", "BSTR", "unsigned char", "ITextSet"
    pointers: int   # number of '*'

    def __str__(self):
        return self.name + "*" * self.pointers


@dataclass
class Param:
    name: str
    type: TypeRef
    attrs: dict     # "in", "out", "retval", "optional" -> True; "defaultvalue" -> text
    line: int

    @property
    def is_retval(self):
        return "retval" in self.attrs


@dataclass
class Method:
    name: str
    attrs: dict     # "id" -> int; "propget"/"propput"/"propputref" -> True
    params: list
    line: int

    @property
    def dispid(self):
        return self.attrs.get("id")

    @property
    def kind(self):
        for k in ("propget", "propput", "propputref"):
            if k in self.attrs:
                return k
        return "method"

    @property
    def cpp_name(self):
        prefix = {"propget": "get_", "propput": "put_", "propputref": "putref_", "method": ""}[self.kind]
        return prefix + self.name

    @property
    def retval(self):
        return self.params[-1] if self.params and self.params[-1].is_retval else None


@dataclass
class Interface:
    name: str
    uuid: str
    attrs: dict
    base: str
    methods: list
    line: int

    @property
    def dual(self):
        return "dual" in self.attrs


@dataclass
class Enum:
    name: str
    values: list    # (name, int)
    line: int


@dataclass
class Struct:
    name: str
    fields: list    # (TypeRef, name)
    line: int


@dataclass
class CoClass:
    name: str
    uuid: str
    default: str
    line: int


@dataclass
class Library:
    name: str
    uuid: str
    version: str
    coclasses: list


@dataclass
class Idl:
    filename: str
    enums: list = field(default_factory=list)
    structs: list = field(default_factory=list)
    interfaces: list = field(default_factory=list)
    forwards: dict = field(default_factory=dict)   # name -> line
    library: Library = None

    def interface(self, name):
        return next((i for i in self.interfaces if i.name == name), None)

    def enum(self, name):
        return next((e for e in self.enums if e.name == name), None)


# ---------------------------------------------------------------- parser

_BASE_TYPES = {"long", "int", "short", "char", "double", "float", "BSTR", "VARIANT_BOOL", "VARIANT",
               "BYTE", "byte", "DATE", "HRESULT", "SCODE", "IDispatch", "IUnknown", "void"}


class _Parser:
    def __init__(self, text, filename):
        self.filename = filename
        self.toks = tokenize(text, filename)
        self.i = 0
        self.idl = Idl(filename)

    # -- token helpers
    def peek(self, k=0):
        return self.toks[min(self.i + k, len(self.toks) - 1)]

    def error(self, msg, tok=None):
        tok = tok or self.peek()
        raise IdlError(f"{self.filename}:{tok.line}: {msg}")

    def next(self):
        tok = self.peek()
        self.i += 1
        return tok

    def accept(self, text):
        if self.peek().text == text and self.peek().kind != "string":
            return self.next()
        return None

    def expect(self, text):
        tok = self.next()
        if tok.text != text or tok.kind == "string":
            self.error(f"expected '{text}', found '{tok.text or 'end of file'}'", tok)
        return tok

    def ident(self, what="a name"):
        tok = self.next()
        if tok.kind != "ident":
            self.error(f"expected {what}, found '{tok.text or 'end of file'}'", tok)
        return tok.text

    # -- attributes: [a, b(x), c(y, z)]
    def attributes(self):
        attrs = {}
        if not self.accept("["):
            return attrs
        while True:
            tok = self.next()
            if tok.kind != "ident":
                self.error(f"expected an attribute, found '{tok.text}'", tok)
            name = tok.text
            if name in attrs:
                self.error(f"attribute '{name}' given twice", tok)
            value = True
            if self.accept("("):
                parts = []
                depth = 1
                while True:
                    t = self.next()
                    if t.kind == "eof":
                        self.error("unterminated attribute argument", t)
                    if t.text == "(":
                        depth += 1
                    elif t.text == ")":
                        depth -= 1
                        if depth == 0:
                            break
                    parts.append(t)
                value = self._attr_value(name, parts, tok)
            attrs[name] = value
            if self.accept("]"):
                return attrs
            self.expect(",")

    def _attr_value(self, name, parts, tok):
        text = " ".join(p.text for p in parts)
        if name == "uuid":
            if len(parts) != 1 or parts[0].kind != "guid":
                self.error(f"malformed uuid '{text}'", tok)
            return parts[0].text.upper()
        if name == "id":
            if len(parts) != 1 or parts[0].kind != "number":
                self.error(f"malformed id '{text}'", tok)
            return int(parts[0].text, 0)
        if name == "version":
            if len(parts) != 1 or not re.fullmatch(r"\d+(\.\d+)?", parts[0].text):
                self.error(f"malformed version '{text}'", tok)
            return parts[0].text if "." in parts[0].text else parts[0].text + ".0"
        if name == "helpstring":
            if len(parts) != 1 or parts[0].kind != "string":
                self.error("helpstring takes one string", tok)
            return parts[0].text[1:-1]
        if name == "defaultvalue":
            if len(parts) != 1:
                self.error(f"malformed defaultvalue '{text}'", tok)
            return parts[0].text
        return text

    # -- types: [unsigned|signed] base {*}
    def type_ref(self):
        tok = self.peek()
        words = []
        while self.peek().text in ("unsigned", "signed", "const"):
            w = self.next().text
            if w != "const":
                words.append(w)
        if self.peek().text == "struct" or self.peek().text == "enum":
            self.next()
        name = self.ident("a type")
        if words and name == "long" and self.peek().text == "long":
            self.next()
            name = "long long"
        name = " ".join(words + [name])
        pointers = 0
        while self.accept("*"):
            pointers += 1
        return TypeRef(name, pointers), tok.line

    # -- top level
    def parse(self):
        while self.peek().kind != "eof":
            self.top_level()
        return self.idl

    def top_level(self):
        if self.accept("import"):
            self.next()  # the file name
            self.expect(";")
            return
        if self.accept("typedef"):
            self.typedef()
            return
        if self.peek().text == "cpp_quote":
            self.error("cpp_quote is not supported")
        attrs = self.attributes()
        tok = self.next()
        if tok.text == "interface" or tok.text == "dispinterface":
            if tok.text == "dispinterface":
                self.error("dispinterface is not supported; declare a dual interface", tok)
            self.interface(attrs, tok)
        elif tok.text == "library":
            self.library(attrs, tok)
        elif tok.text == "typedef":
            self.typedef()
        else:
            self.error(f"unexpected '{tok.text or 'end of file'}'", tok)

    def typedef(self):
        self.attributes()
        tok = self.next()
        if tok.text == "enum":
            self.enum_body(tok)
        elif tok.text == "struct":
            self.struct_body(tok)
        else:
            self.error("only typedef enum and typedef struct are supported", tok)

    def enum_body(self, tok):
        tag = self.ident("the enum name") if self.peek().kind == "ident" else None
        self.expect("{")
        values, next_value = [], 0
        while not self.accept("}"):
            name_tok = self.peek()
            name = self.ident("an enumerator")
            if self.accept("="):
                v = self.next()
                if v.kind != "number" or "." in v.text:
                    self.error("enumerator value must be an integer", v)
                next_value = int(v.text, 0)
            if any(n == name for n, _ in values):
                self.error(f"enumerator '{name}' declared twice", name_tok)
            values.append((name, next_value))
            next_value += 1
            if not self.accept(","):
                self.expect("}")
                break
        alias = self.ident("the typedef name")
        self.expect(";")
        if tag and tag != alias:
            self.error(f"enum tag '{tag}' and typedef name '{alias}' differ", tok)
        self.idl.enums.append(Enum(alias, values, tok.line))

    def struct_body(self, tok):
        tag = self.ident("the struct name") if self.peek().kind == "ident" else None
        self.expect("{")
        fields = []
        while not self.accept("}"):
            t, _ = self.type_ref()
            name = self.ident("a field name")
            self.expect(";")
            fields.append((t, name))
        alias = self.ident("the typedef name")
        self.expect(";")
        if tag and tag != alias:
            self.error(f"struct tag '{tag}' and typedef name '{alias}' differ", tok)
        self.idl.structs.append(Struct(alias, fields, tok.line))

    def interface(self, attrs, tok):
        name = self.ident("the interface name")
        if self.accept(";"):
            self.idl.forwards.setdefault(name, tok.line)
            return
        self.expect(":")
        base = self.ident("the base interface")
        self.expect("{")
        methods = []
        while not self.accept("}"):
            methods.append(self.method())
        self.accept(";")
        if "uuid" not in attrs:
            self.error(f"interface {name} has no uuid", tok)
        self.idl.interfaces.append(Interface(name, attrs["uuid"], attrs, base, methods, tok.line))

    def method(self):
        attrs = self.attributes()
        tok = self.peek()
        ret, _ = self.type_ref()
        name = self.ident("a member name")
        self.expect("(")
        params = []
        if not self.accept(")"):
            if self.peek().text == "void" and self.peek(1).text == ")":
                self.next()
                self.next()
            else:
                while True:
                    pattrs = self.attributes()
                    ptok = self.peek()
                    ptype, _ = self.type_ref()
                    pname = self.ident("a parameter name")
                    params.append(Param(pname, ptype, pattrs, ptok.line))
                    if self.accept(")"):
                        break
                    self.expect(",")
        self.expect(";")
        if ret.name != "HRESULT" or ret.pointers:
            self.error(f"member {name} must return HRESULT", tok)
        return Method(name, attrs, params, tok.line)

    def library(self, attrs, tok):
        name = self.ident("the library name")
        self.expect("{")
        coclasses = []
        while not self.accept("}"):
            if self.accept("importlib"):
                self.expect("(")
                self.next()
                self.expect(")")
                self.expect(";")
                continue
            if self.accept("typedef"):
                self.typedef()
                continue
            cattrs = self.attributes()
            t = self.next()
            if t.text == "interface":
                self.interface(cattrs, t)
                continue
            if t.text != "coclass":
                self.error(f"unexpected '{t.text}' in library", t)
            cname = self.ident("the coclass name")
            self.expect("{")
            default, first = None, None
            while not self.accept("}"):
                iattrs = self.attributes()
                self.expect("interface")
                iname = self.ident("an interface name")
                self.expect(";")
                first = first or iname
                if "default" in iattrs:
                    default = iname
            self.accept(";")
            if "uuid" not in cattrs:
                self.error(f"coclass {cname} has no uuid", t)
            coclasses.append(CoClass(cname, cattrs["uuid"], default or first, t.line))
        self.accept(";")
        for key in ("uuid", "version"):
            if key not in attrs:
                self.error(f"library {name} has no {key}", tok)
        if self.idl.library:
            self.error("a second library block", tok)
        self.idl.library = Library(name, attrs["uuid"], attrs["version"], coclasses)


# ---------------------------------------------------------------- checks

AUTOMATION_TYPES = {"long", "int", "short", "unsigned char", "byte", "BYTE", "unsigned short", "unsigned long",
                    "unsigned int", "double", "float", "VARIANT_BOOL", "BSTR", "DATE", "VARIANT"}


def is_automation_type(idl, t):
    """A type OLE Automation can carry: scalars, BSTR, VARIANT, enums and interface pointers."""
    if t.name in AUTOMATION_TYPES or idl.enum(t.name):
        return t.pointers <= 1
    if t.name in ("IDispatch", "IUnknown") or idl.interface(t.name):
        return 1 <= t.pointers <= 2
    return False


def _check(idl):
    def fail(line, msg):
        raise IdlError(f"{idl.filename}:{line}: {msg}")

    names, uuids = {}, {}
    for kind, items in (("enum", idl.enums), ("struct", idl.structs), ("interface", idl.interfaces)):
        for item in items:
            if item.name in names:
                fail(item.line, f"'{item.name}' declared twice")
            names[item.name] = kind
    for e in idl.enums:
        for value_name, _ in e.values:
            if value_name in names:
                fail(e.line, f"'{value_name}' declared twice")
            names[value_name] = "enumerator"
    for name, line in idl.forwards.items():
        if not idl.interface(name):
            fail(line, f"interface {name} is declared but never defined")

    def check_uuid(u, line, owner):
        if u in uuids:
            fail(line, f"uuid {u} of {owner} already used by {uuids[u]}")
        uuids[u] = owner

    def known_type(t):
        return (t.name in _BASE_TYPES or t.name in AUTOMATION_TYPES or t.name in names)

    for s in idl.structs:
        for t, fname in s.fields:
            if not known_type(t):
                fail(s.line, f"unknown type '{t}' of field {s.name}.{fname}")

    for itf in idl.interfaces:
        check_uuid(itf.uuid, itf.line, itf.name)
        if itf.base not in ("IUnknown", "IDispatch") and not idl.interface(itf.base):
            fail(itf.line, f"unknown base interface '{itf.base}' of {itf.name}")
        if itf.dual:
            if itf.base != "IDispatch":
                fail(itf.line, f"dual interface {itf.name} must derive from IDispatch")
            if "oleautomation" not in itf.attrs:
                fail(itf.line, f"dual interface {itf.name} must be oleautomation")
        else:
            fail(itf.line, f"interface {itf.name} is not dual: only dual interfaces are supported")
        seen = {}      # (kind, name) -> line
        ids = {}       # dispid -> name
        name_ids = {}  # name -> dispid
        for m in itf.methods:
            where = f"{itf.name}::{m.name}"
            if m.dispid is None:
                fail(m.line, f"{where} has no id")
            key = (m.kind, m.name)
            if key in seen:
                fail(m.line, f"{where} declared twice as {m.kind}")
            seen[key] = m.line
            if m.dispid in ids and ids[m.dispid] != m.name:
                fail(m.line, f"{where}: id({m.dispid}) already used by {ids[m.dispid]}")
            if m.name in name_ids and name_ids[m.name] != m.dispid:
                fail(m.line, f"{where}: the accessors of one property must share one id")
            ids[m.dispid] = m.name
            name_ids[m.name] = m.dispid
            if m.kind == "method" and any(k != "method" and n == m.name for k, n in seen):
                fail(m.line, f"{where} is both a method and a property")
            if m.kind != "method" and ("method", m.name) in seen:
                fail(m.line, f"{where} is both a method and a property")
            pnames = set()
            for idx, p in enumerate(m.params):
                if p.name in pnames:
                    fail(p.line, f"{where}: parameter {p.name} declared twice")
                pnames.add(p.name)
                if not known_type(p.type):
                    fail(p.line, f"{where}: unknown type '{p.type}'")
                if not is_automation_type(idl, p.type):
                    fail(p.line, f"{where}: '{p.type}' is not an automation type")
                if p.is_retval:
                    if idx != len(m.params) - 1:
                        fail(p.line, f"{where}: retval must be the last parameter")
                    if "out" not in p.attrs or p.type.pointers == 0:
                        fail(p.line, f"{where}: retval parameter must be [out] and a pointer")
                if "out" in p.attrs and p.type.pointers == 0:
                    fail(p.line, f"{where}: [out] parameter {p.name} must be a pointer")
                if "defaultvalue" in p.attrs and (p.type.pointers or "out" in p.attrs):
                    fail(p.line, f"{where}: defaultvalue needs an [in] value parameter")
                if "optional" in p.attrs and "defaultvalue" not in p.attrs and p.type.name != "VARIANT":
                    fail(p.line, f"{where}: optional parameter {p.name} without defaultvalue must be a VARIANT")
            optional_seen = False
            for p in m.params:
                if p.is_retval:
                    continue
                if "optional" in p.attrs or "defaultvalue" in p.attrs:
                    optional_seen = True
                elif optional_seen and not (m.kind in ("propput", "propputref") and p is m.params[-1]):
                    fail(p.line, f"{where}: required parameter {p.name} follows an optional one")
            if m.kind == "propget" and not m.retval:
                fail(m.line, f"{where}: a property get needs an [out, retval] parameter")
            if m.kind in ("propput", "propputref"):
                if not m.params or m.params[-1].is_retval or "out" in m.params[-1].attrs:
                    fail(m.line, f"{where}: a property put needs an [in] value as last parameter")
        for m in itf.methods:
            if m.kind == "propget":
                continue
            if m.kind != "method":
                get = next((g for g in itf.methods if g.kind == "propget" and g.name == m.name), None)
                if get and [str(p.type) for p in get.params[:-1]] != [str(p.type) for p in m.params[:-1]]:
                    fail(m.line, f"{itf.name}::{m.name}: get and put take different index parameters")

    lib = idl.library
    if lib is None:
        raise IdlError(f"{idl.filename}: no library block")
    check_uuid(lib.uuid, 0, f"library {lib.name}")
    cnames = set()
    for c in lib.coclasses:
        check_uuid(c.uuid, c.line, f"coclass {c.name}")
        if c.name in cnames:
            fail(c.line, f"coclass {c.name} declared twice")
        cnames.add(c.name)
        if not c.default or not idl.interface(c.default):
            fail(c.line, f"coclass {c.name} names no defined default interface")


def parse(text, filename="<idl>"):
    """Parses and checks IDL text; raises IdlError with file:line on the first fault."""
    idl = _Parser(text, filename).parse()
    _check(idl)
    return idl


def parse_guid(text):
    """'ED8C29FE-4A4B-45DA-A1A7-180BFB078B8B' -> (Data1, Data2, Data3, [8 bytes])."""
    h = text.replace("-", "")
    return (int(h[0:8], 16), int(h[8:12], 16), int(h[12:16], 16),
            [int(h[16 + 2 * i:18 + 2 * i], 16) for i in range(8)])


def guid_initializer(text):
    d1, d2, d3, d4 = parse_guid(text)
    tail = ", ".join(f"0x{b:02X}" for b in d4)
    return f"{{0x{d1:08X}, 0x{d2:04X}, 0x{d3:04X}, {{{tail}}}}}"
