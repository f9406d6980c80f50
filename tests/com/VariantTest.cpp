// BSTR, GUID text, VARIANT coercion, argument access and the compiler
// support classes, as tables of cases.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "com/comdef.h"
#include "com/dispatch.h"

namespace {

// Builds a variant of the given type; zeroing llVal first clears all eight value bytes, so a
// narrower member leaves nothing behind for comparisons. Types without a case store the whole
// 64-bit value.
_variant_t typed(VARTYPE vt, std::int64_t value) {
    _variant_t v;
    v.vt = vt;
    v.llVal = 0;
    switch (vt) {
    case VT_I2: v.iVal = static_cast<SHORT>(value); break;
    case VT_I4: v.lVal = static_cast<LONG>(value); break;
    case VT_INT: v.intVal = static_cast<INT>(value); break;
    case VT_UI4: v.ulVal = static_cast<ULONG>(value); break;
    // Any nonzero value becomes VARIANT_TRUE, which is -1.
    case VT_BOOL: v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_ERROR: v.scode = static_cast<SCODE>(value); break;
    default: v.llVal = value;
    }
    return v;
}
_variant_t r8(double d) { return _variant_t(d); }
_variant_t r4(float f) { return _variant_t(f); }
_variant_t text(const char16_t* s) { return _variant_t(s); }

// The variant as "vt:value" for comparison.
std::string show(const VARIANT& v) {
    QString value;
    switch (v.vt) {
    case VT_EMPTY: value = QStringLiteral("empty"); break;
    case VT_I2: value = QString::number(v.iVal); break;
    case VT_I4: value = QString::number(v.lVal); break;
    case VT_INT: value = QString::number(v.intVal); break;
    case VT_UI4: value = QString::number(v.ulVal); break;
    // 9 and 17 significant digits are enough for any float or double to round-trip, so equal text
    // means equal value.
    case VT_R4: value = QString::number(v.fltVal, 'g', 9); break;
    case VT_R8: value = QString::number(v.dblVal, 'g', 17); break;
    case VT_BOOL: value = QString::number(v.boolVal); break;
    // Quotes keep an empty string distinct from other results; a null BSTR prints as empty.
    case VT_BSTR: value = u'"' + QString::fromUtf16(v.bstrVal ? v.bstrVal : u"") + u'"'; break;
    default: value = QStringLiteral("?");
    }
    // The numeric type is prefixed, so a right value with the wrong type still fails.
    return (QString::number(v.vt) + u':' + value).toStdString();
}

TEST(Bstr, LengthPrefixAndTermination) {
    BSTR b = SysAllocString(u"abc");
    ASSERT_NE(b, nullptr);
    // The four bytes before the text hold its length in bytes: 3 UTF-16 units are 6 bytes.
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(b)[-1], 6u);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    EXPECT_EQ(b[3], 0);
    ASSERT_TRUE(SysReAllocString(&b, u"longer text"));
    EXPECT_EQ(SysStringLen(b), 11u);
    SysFreeString(b);

    // Three bytes are one and a half units: the length in units rounds down to 1, and two zero
    // bytes follow the third byte.
    BSTR odd = SysAllocStringByteLen("xyz", 3);
    EXPECT_EQ(SysStringByteLen(odd), 3u);
    EXPECT_EQ(SysStringLen(odd), 1u);
    EXPECT_EQ(reinterpret_cast<const char*>(odd)[3], 0);
    EXPECT_EQ(reinterpret_cast<const char*>(odd)[4], 0);
    SysFreeString(odd);

    // With an explicit length an embedded NUL is kept.
    BSTR embedded = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(embedded), 3u);
    SysFreeString(embedded);

    // A null text yields null, a null BSTR has length 0 and freeing null is allowed; a length of
    // 0xFFFFFFFF units is refused with null.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

// Freed blocks are handed out again: a reused one must hold exactly its new text,
// NUL-terminated, or zeros when made without text, at every size and whichever
// thread freed it.
TEST(Bstr, ReusedBlocksHoldOnlyTheirNewText) {
    const UINT lengths[] = {0, 1, 9, 10, 13, 14, 60, 120, 250, 251, 252, 300, 5000};
    std::vector<BSTR> freedElsewhere;
    // Blocks allocated here and freed on another thread, so later allocations may reuse them.
    for (UINT n : lengths) freedElsewhere.push_back(SysAllocStringLen(nullptr, n));
    std::thread([&] {
        for (BSTR b : freedElsewhere) SysFreeString(b);
    }).join();
    for (int round = 0; round < 3; ++round) {
        std::vector<BSTR> made;
        for (UINT n : lengths) {
            const std::u16string text(n, char16_t(u'a' + round));
            // Round 1 allocates without text and must get zeros; rounds 0 and 2 fill with 'a' and
            // 'c'.
            BSTR b = round == 1 ? SysAllocStringLen(nullptr, n) : SysAllocStringLen(text.data(), n);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(SysStringLen(b), n);
            const std::u16string expected = round == 1 ? std::u16string(n, u'\0') : text;
            EXPECT_EQ(std::u16string(b, n), expected) << n;
            EXPECT_EQ(b[n], 0) << n;
            made.push_back(b);
        }
        for (BSTR b : made) SysFreeString(b);
    }
}

TEST(Guid, TextForm) {
    const GUID g{0x9BBAB749, 0x80D1, 0x4F2B, {0x81, 0xFF, 0x97, 0x82, 0xBD, 0x21, 0x1B, 0x43}};
    OLECHAR buffer[39];
    // 39 units are the 38 characters plus a NUL; one unit less fails and returns 0.
    ASSERT_EQ(StringFromGUID2(g, buffer, 39), 39);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("{9BBAB749-80D1-4F2B-81FF-9782BD211B43}"));
    EXPECT_EQ(StringFromGUID2(g, buffer, 38), 0);

    CLSID parsed;
    // Parsing accepts lowercase hex.
    ASSERT_EQ(CLSIDFromString(u"{9bbab749-80d1-4f2b-81ff-9782bd211b43}", &parsed), S_OK);
    EXPECT_EQ(parsed, g);

    const char16_t* bad[] = {u"", u"9BBAB749-80D1-4F2B-81FF-9782BD211B43", u"{9BBAB749-80D1-4F2B-81FF-9782BD211B4}",
                             u"{9BBAB749-80D1-4F2B-81FF-9782BD211B4G}", u"{9BBAB749+80D1-4F2B-81FF-9782BD211B43}",
                             u"{9BBAB749-80D1-4F2B-81FF-9782BD211B43} "};
    // Each malformed form is refused, with CO_E_CLASSSTRING as a CLSID and E_INVALIDARG as an IID.
    for (const char16_t* s : bad) {
        SCOPED_TRACE(QString::fromUtf16(s).toStdString());
        EXPECT_EQ(CLSIDFromString(s, &parsed), CO_E_CLASSSTRING);
        EXPECT_EQ(IIDFromString(s, &parsed), E_INVALIDARG);
    }
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), E_INVALIDARG);
}

TEST(Variant, ChangeTypeTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // R8 to integer rounds half to even (2.5 to 2, 3.5 to 4, -2.5 to -2), BOOL true converts to -1
    // or to "True" with VARIANT_ALPHABOOL, and a decimal comma is not read as a number.
    struct Case {
        const char* name;
        _variant_t source;
        VARTYPE vt;
        USHORT flags;
        HRESULT hr;
        _variant_t expected;
    } cases[] = {
        {"I4 fits I2", typed(VT_I4, -32768), VT_I2, 0, S_OK, typed(VT_I2, -32768)},
        {"I4 overflows I2", typed(VT_I4, 70000), VT_I2, 0, DISP_E_OVERFLOW, {}},
        {"negative to UI4", typed(VT_I4, -1), VT_UI4, 0, DISP_E_OVERFLOW, {}},
        {"UI4 max overflows I4", typed(VT_UI4, 4294967295u), VT_I4, 0, DISP_E_OVERFLOW, {}},
        {"UI4 max to R8", typed(VT_UI4, 4294967295u), VT_R8, 0, S_OK, r8(4294967295.0)},
        {"R8 half rounds to even (down)", r8(2.5), VT_I4, 0, S_OK, typed(VT_I4, 2)},
        {"R8 half rounds to even (up)", r8(3.5), VT_I4, 0, S_OK, typed(VT_I4, 4)},
        {"R8 negative half", r8(-2.5), VT_INT, 0, S_OK, typed(VT_INT, -2)},
        {"R8 too big for I4", r8(1e10), VT_I4, 0, DISP_E_OVERFLOW, {}},
        {"NaN to I4", r8(nan), VT_I4, 0, DISP_E_OVERFLOW, {}},
        {"R8 too big for R4", r8(1e39), VT_R4, 0, DISP_E_OVERFLOW, {}},
        {"R8 to R4", r8(0.5), VT_R4, 0, S_OK, r4(0.5f)},
        {"text with blanks to I4", text(u" 42 "), VT_I4, 0, S_OK, typed(VT_I4, 42)},
        {"text to R8", text(u"1.5"), VT_R8, 0, S_OK, r8(1.5)},
        {"negative text to INT", text(u"-7"), VT_INT, 0, S_OK, typed(VT_INT, -7)},
        {"exponent text to I2", text(u"1e3"), VT_I2, 0, S_OK, typed(VT_I2, 1000)},
        {"text too big for I4", text(u"99999999999"), VT_I4, 0, DISP_E_OVERFLOW, {}},
        {"local decimal comma is not a number", text(u"1,5"), VT_R8, 0, DISP_E_TYPEMISMATCH, {}},
        {"word to I4", text(u"abc"), VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"empty text to I4", text(u""), VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"True to BOOL", text(u"True"), VT_BOOL, 0, S_OK, typed(VT_BOOL, 1)},
        {"false to BOOL", text(u"false"), VT_BOOL, 0, S_OK, typed(VT_BOOL, 0)},
        {"2 to BOOL", text(u"2"), VT_BOOL, 0, S_OK, typed(VT_BOOL, 1)},
        {"yes to BOOL", text(u"yes"), VT_BOOL, 0, DISP_E_TYPEMISMATCH, {}},
        {"BOOL true to I4 is -1", typed(VT_BOOL, 1), VT_I4, 0, S_OK, typed(VT_I4, -1)},
        {"BOOL true to text", typed(VT_BOOL, 1), VT_BSTR, 0, S_OK, text(u"-1")},
        {"BOOL true to alpha text", typed(VT_BOOL, 1), VT_BSTR, VARIANT_ALPHABOOL, S_OK, text(u"True")},
        {"R8 0.5 to BOOL", r8(0.5), VT_BOOL, 0, S_OK, typed(VT_BOOL, 1)},
        {"R8 to text", r8(1.5), VT_BSTR, 0, S_OK, text(u"1.5")},
        {"R8 0.1 to text", r8(0.1), VT_BSTR, 0, S_OK, text(u"0.1")},
        {"large R8 to text", r8(1e20), VT_BSTR, 0, S_OK, text(u"1E+20")},
        {"R4 0.1 to text", r4(0.1f), VT_BSTR, 0, S_OK, text(u"0.1")},
        {"I4 to text", typed(VT_I4, -12), VT_BSTR, 0, S_OK, text(u"-12")},
        {"UI4 to text", typed(VT_UI4, 4294967295u), VT_BSTR, 0, S_OK, text(u"4294967295")},
        {"empty to text", _variant_t(), VT_BSTR, 0, S_OK, text(u"")},
        {"empty to I4", _variant_t(), VT_I4, 0, S_OK, typed(VT_I4, 0)},
        {"missing argument to I4", typed(VT_ERROR, DISP_E_PARAMNOTFOUND), VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"null object to I4", _variant_t(static_cast<IDispatch*>(nullptr)), VT_I4, 0, DISP_E_TYPEMISMATCH, {}},
        {"array target", typed(VT_I4, 1), VT_ARRAY | VT_I4, 0, DISP_E_BADVARTYPE, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, &c.source, c.flags, c.vt), c.hr);
        if (c.hr == S_OK) {
            // Compared as text, so type and value both count.
            EXPECT_EQ(show(out), show(c.expected));
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY);  // a failure leaves the destination as it was
        }
        VariantClear(&out);
    }
}

TEST(Variant, InPlaceAndCopy) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"17");
    // Source and destination are the same variant: the BSTR is replaced by the converted I2.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
    EXPECT_EQ(show(v), show(typed(VT_I2, 17)));

    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"copy me");
    // A deep copy: b gets its own BSTR with equal text.
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(show(a), show(b));
    VariantClear(&a);
    VariantClear(&b);

    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_ARRAY | VT_I4;
    // VariantClear rejects VT_ARRAY | VT_I4 here with DISP_E_BADVARTYPE.
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);

    LONG target = 5;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_I4;
    byRef.byref = &target;
    VARIANT out;
    VariantInit(&out);
    // A by-reference source is read through its pointer, so the converted text is the target's 5.
    ASSERT_EQ(VariantChangeType(&out, &byRef, 0, VT_BSTR), S_OK);
    EXPECT_EQ(show(out), show(text(u"5")));
    VariantClear(&out);
}

// Arguments arrive in reverse order, named ones first.
TEST(Dispatch, ArgumentPositions) {
    // Positional argument p sits at rgvarg index cArgs - 1 - p after the named ones: position 0 at
    // index 3, position 1 at index 2.
    VARIANT args[4];
    for (VARIANT& v : args) VariantInit(&v);
    args[0] = typed(VT_I4, 99).Detach();                    // the DISPID_PROPERTYPUT value
    args[1] = typed(VT_ERROR, DISP_E_PARAMNOTFOUND).Detach();  // position 2: missing
    args[2] = text(u"12").Detach();                          // position 1
    args[3] = typed(VT_I4, 7).Detach();                      // position 0
    DISPID named[] = {DISPID_PROPERTYPUT};
    DISPPARAMS params{args, named, 4, 1};

    struct Case {
        UINT position;
        bool missing;
        HRESULT hr;
        std::string value;
    } cases[] = {
        {0, false, S_OK, show(typed(VT_I4, 7))},
        {1, false, S_OK, show(typed(VT_I4, 12))},
        {2, true, DISP_E_PARAMNOTOPTIONAL, ""},
        {3, true, DISP_E_PARAMNOTOPTIONAL, ""},
    };
    // Position 2 is present but marked missing, and position 3 lies beyond the three positional
    // arguments; both count as missing, and a required read fails with DISP_E_PARAMNOTOPTIONAL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(com::DispArgMissing(&params, c.position), c.missing);
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(com::DispGetArg(&params, c.position, VT_I4, &out, nullptr), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(show(out), c.value);
        }
        VariantClear(&out);
    }
    VARIANT put;
    VariantInit(&put);
    // The named DISPID_PROPERTYPUT value is found at index 0 and coerced to BSTR.
    ASSERT_EQ(com::DispGetPutValue(&params, VT_BSTR, &put, nullptr), S_OK);
    EXPECT_EQ(show(put), show(text(u"99")));
    VariantClear(&put);

    VariantClear(&args[2]);
    args[2] = text(u"twelve").Detach();
    UINT argErr = 100;
    VARIANT out;
    VariantInit(&out);
    // "twelve" cannot become VT_I4.
    EXPECT_EQ(com::DispGetArg(&params, 1, VT_I4, &out, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 2u);  // its index in rgvarg
    for (VARIANT& v : args) VariantClear(&v);
}

// A call is let through for the kinds the members of its id offer, whatever name was
// looked up before it: the one just looked up, another member, a kind the looked-up member
// lacks but another member of the same id offers, or a kind none offers.
TEST(Dispatch, CallsFollowTheKindsOfTheirIdWhateverWasLookedUpBefore) {
    static const com::DispMember members[] = {
        {u"Value", 1, DISPATCH_PROPERTYGET}, {u"Value", 1, DISPATCH_PROPERTYPUT},
        {u"Run", 2, DISPATCH_METHOD}, {u"Count", 3, DISPATCH_PROPERTYGET},
    };
    // Static so the lambda stays captureless and can be stored as the table's invoke function
    // while still recording the called id.
    static DISPID called = 0;
    const com::DispTable table{&IID_NULL, u"Thing", members, std::size(members),
                               [](IDispatch*, DISPID id, WORD, DISPPARAMS*, VARIANT*, UINT*) {
                                   called = id;
                                   return S_OK;
                               }};
    struct Case {
        const char16_t* lookedUp;
        DISPID id;
        WORD kind;
        HRESULT expected;
    } const cases[] = {
        {u"Value", 1, DISPATCH_PROPERTYGET, S_OK},
        {u"Value", 1, DISPATCH_PROPERTYPUT, S_OK},  // the second member of id 1
        {u"value", 1, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},
        {u"Run", 3, DISPATCH_PROPERTYGET, S_OK},  // another member than the one looked up
        {u"Run", 3, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},
        {u"Count", 4, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
        {u"Nothing", 2, DISPATCH_METHOD, S_OK},
    };
    for (const Case& c : cases) {
        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.lookedUp)};
        // The lookup's result is ignored: only the id passed to the call decides what is let
        // through.
        com::DispGetIDsOfNames(table, names, 1, &id);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        called = 0;
        EXPECT_EQ(com::DispInvokeTable(table, nullptr, c.id, c.kind, &none, nullptr, nullptr, nullptr), c.expected)
            << QString::fromUtf16(c.lookedUp).toStdString() << " " << c.id;
        // The invoke function runs only for allowed calls, so called stays 0 on refusal.
        EXPECT_EQ(called, c.expected == S_OK ? c.id : 0);
    }
}

TEST(ComDef, ErrorsAndWrappers) {
    // A known HRESULT gets its message; an unknown one gets its hex code.
    EXPECT_EQ(QString::fromUtf16(_com_error(E_FAIL).ErrorMessage()), QStringLiteral("Unspecified error"));
    EXPECT_EQ(QString::fromUtf16(_com_error(static_cast<HRESULT>(0x80041234u)).ErrorMessage()),
              QStringLiteral("Unknown error 0x80041234"));
    try {
        _com_issue_error(E_ACCESSDENIED);
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_ACCESSDENIED);
    }

    _bstr_t a(u"ab");
    // _bstr_t accepts narrow text too, and a default one equals an empty one.
    _bstr_t b("cd");
    EXPECT_TRUE((a + b) == _bstr_t(u"abcd"));
    EXPECT_TRUE(_bstr_t() == _bstr_t(u""));
    EXPECT_EQ((a + b).length(), 4u);

    // Conversion operators coerce the held value; one that cannot fit throws _com_error, as with
    // 100000 as a SHORT.
    EXPECT_EQ(static_cast<LONG>(_variant_t(u"123")), 123);
    EXPECT_DOUBLE_EQ(static_cast<double>(_variant_t(LONG(3))), 3.0);
    EXPECT_TRUE(static_cast<bool>(_variant_t(u"True")));
    EXPECT_TRUE(static_cast<_bstr_t>(_variant_t(2.5)) == _bstr_t(u"2.5"));
    try {
        static_cast<void>(static_cast<SHORT>(_variant_t(LONG(100000))));
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_OVERFLOW);
    }
    // vtMissing is the missing-argument marker: VT_ERROR with DISP_E_PARAMNOTFOUND.
    EXPECT_EQ(vtMissing.vt, VT_ERROR);
    EXPECT_EQ(vtMissing.scode, DISP_E_PARAMNOTFOUND);

    IDispatchPtr none;
    EXPECT_FALSE(none);
    try {
        // Dereferencing an empty smart pointer throws E_POINTER instead of calling through null.
        none->AddRef();
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

}  // namespace
