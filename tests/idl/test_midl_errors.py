#!/usr/bin/env python3
"""The IDL compiler refuses faulty IDL with a message naming the line."""

import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../tools/midl"))

from idlparse import IdlError, parse  # noqa: E402

HEAD = """
[object, uuid(11111111-1111-1111-1111-111111111111), dual, nonextensible, oleautomation]
interface IA : IDispatch {
"""
TAIL = """
};
[uuid(22222222-2222-2222-2222-222222222222), version(1.0)]
library L {
    [uuid(33333333-3333-3333-3333-333333333333)] coclass A { [default] interface IA; };
};
"""

# (case, members of IA, expected part of the message)
CASES = [
    ("no id", "HRESULT M();", "has no id"),
    ("id reused", "[id(1)] HRESULT M(); [id(1)] HRESULT N();", "id(1) already used by M"),
    ("get and put ids differ", "[propget, id(1)] HRESULT P([out, retval] long* v); [propput, id(2)] HRESULT P([in] long v);",
     "share one id"),
    ("retval not last", "[id(1)] HRESULT M([out, retval] long* v, [in] long w);", "retval must be the last"),
    ("retval not out", "[id(1)] HRESULT M([retval] long* v);", "must be [out]"),
    ("get without retval", "[propget, id(1)] HRESULT P(long v);", "needs an [out, retval]"),
    ("put without value", "[propput, id(1)] HRESULT P();", "needs an [in] value"),
    ("not automation", "[id(1)] HRESULT M([in] long** v);", "not an automation type"),
    ("unknown type", "[id(1)] HRESULT M([in] Foo v);", "unknown type"),
    ("not HRESULT", "[id(1)] long M();", "must return HRESULT"),
    ("twice", "[id(1)] HRESULT M(); [id(1)] HRESULT M();", "declared twice"),
    ("optional then required", "[id(1)] HRESULT M([in, optional, defaultvalue(1)] long a, [in] long b);",
     "follows an optional"),
]


class Errors(unittest.TestCase):
    def test_table(self):
        for name, members, expected in CASES:
            with self.subTest(name):
                with self.assertRaises(IdlError) as ctx:
                    parse(HEAD + members + TAIL, "t.idl")
                self.assertIn(expected, str(ctx.exception))
                self.assertRegex(str(ctx.exception), r"^t\.idl:\d+: ")

    def test_good(self):
        idl = parse(HEAD + "[propget, id(0)] HRESULT P([out, retval] BSTR* v); [propput, id(0)] HRESULT P([in] BSTR v);" + TAIL)
        self.assertEqual([m.cpp_name for m in idl.interfaces[0].methods], ["get_P", "put_P"])

    def test_duplicate_uuid(self):
        text = (HEAD + TAIL).replace("33333333-3333-3333-3333-333333333333", "11111111-1111-1111-1111-111111111111")
        with self.assertRaisesRegex(IdlError, "already used by IA"):
            parse(text, "t.idl")

    def test_undefined_default_interface(self):
        with self.assertRaisesRegex(IdlError, "names no defined default interface"):
            parse((HEAD + TAIL).replace("[default] interface IA;", "[default] interface IB;"), "t.idl")


if __name__ == "__main__":
    unittest.main()
