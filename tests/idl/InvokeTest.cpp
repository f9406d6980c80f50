// The generated invoke functions: arguments taken in reverse order and
// coerced, property puts through DISPID_PROPERTYPUT, by-reference arguments
// written back, [retval] results, and the dispatch errors.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "VelmoraLib_h.h"
#include "com/atl.h"

namespace {

// Counts its references; IUnknown on top of the interface and IDispatchImpl.
template <class Derived, class I>
class Fake : public com::IDispatchImpl<Derived, I> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(I)) {
            *ppv = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release only count and never delete, so fakes can live on the stack. refs starts
    // at 1 for that owner, which lets tests check the balance.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
};

// A null BSTR is read as an empty string.
QString str(BSTR s) { return QString::fromUtf16(s ? s : u""); }
// The BSTR is built with an explicit length, so embedded nulls are kept. The caller owns the
// result and must free it, either directly or through VariantClear.
BSTR bstr(const QString& s) { return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), UINT(s.size())); }

// One entry stored by AddExc, with the fields in AddExc's argument order.
struct Rule {
    QString reg;
    LONG setType, startNo, len, colNo;
    QString memo;
};

// Only the members that the tests reach do real work; the others return E_NOTIMPL.
class FakeTextSet : public Fake<FakeTextSet, ITextSet> {
public:
    QString name;
    std::vector<LONG> fix;
    std::vector<Rule> exc;
    // Records the last CopyData argument without taking a reference, so tests can check which
    // object arrived.
    ITextSet* copiedFrom = nullptr;
    // ClearData returns this unchanged, so a test can set S_FALSE and see whether Invoke passes it
    // on.
    HRESULT clearResult = S_OK;

    STDMETHODIMP get_CountFix(LONG* p) override { *p = LONG(fix.size()); return S_OK; }
    STDMETHODIMP get_CountExc(LONG* p) override { *p = LONG(exc.size()); return S_OK; }
    STDMETHODIMP get_CD(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_CD(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_Name(BSTR* p) override { *p = bstr(name); return S_OK; }
    STDMETHODIMP put_Name(BSTR s) override { name = str(s); return S_OK; }
    STDMETHODIMP get_FileType(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_FileType(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_SampleRow(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_SampleRow(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_TitleRow(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_TitleRow(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_QuotationMK(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_QuotationMK(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_DelimiterID(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_DelimiterID(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_Delimiter(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Delimiter(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP ClearData() override { return clearResult; }
    STDMETHODIMP CopyData(ITextSet* p) override { copiedFrom = p; return S_OK; }
    STDMETHODIMP AddFix(LONG len) override { fix.push_back(len); return S_OK; }
    STDMETHODIMP AddExc(BSTR reg, LONG t, LONG s, LONG l, LONG c, BSTR memo) override {
        exc.push_back({str(reg), t, s, l, c, str(memo)});
        return S_OK;
    }
    // The unsigned cast folds negative indexes into the range check: -1 becomes a huge value and
    // fails. Index 3 on an empty vector also gives E_FAIL.
    STDMETHODIMP DeleteFix(LONG i) override {
        if (ULONG(i) >= fix.size()) return E_FAIL;
        fix.erase(fix.begin() + i);
        return S_OK;
    }
    STDMETHODIMP DeleteExc(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteAllFix() override { return E_NOTIMPL; }
    STDMETHODIMP DeleteAllExc() override { return E_NOTIMPL; }
    // at() throws std::out_of_range on a bad index instead of returning an HRESULT.
    STDMETHODIMP GetFix(LONG i, LONG* len) override { *len = fix.at(i); return S_OK; }
    STDMETHODIMP PutFix(LONG, LONG) override { return E_NOTIMPL; }
    // Writes every out parameter; reg and memo receive new BSTRs that the caller must free.
    STDMETHODIMP GetExc(LONG i, BSTR* reg, LONG* t, LONG* s, LONG* l, LONG* c, BSTR* memo) override {
        const Rule& r = exc.at(i);
        *reg = bstr(r.reg);
        *t = r.setType;
        *s = r.startNo;
        *l = r.len;
        *c = r.colNo;
        *memo = bstr(r.memo);
        return S_OK;
    }
    STDMETHODIMP PutExc(LONG, BSTR, LONG, LONG, LONG, LONG, BSTR) override { return E_NOTIMPL; }
};

// Holds one embedded text set, and Count always reports 1.
class FakeTextSets : public Fake<FakeTextSets, ITextSets> {
public:
    FakeTextSet element;

    STDMETHODIMP get_Count(LONG* p) override { *p = 1; return S_OK; }
    // Ignores the index and hands out element through its QueryInterface, which raises
    // element.refs to 2.
    STDMETHODIMP get_TextSet(LONG, ITextSet** pp) override { return element.QueryInterface(IID_ITextSet, (void**)pp); }
    STDMETHODIMP put_TextSet(LONG, ITextSet*) override { return E_NOTIMPL; }
    // A lookup by code never finds anything: it sets null and returns S_FALSE.
    STDMETHODIMP get_TextSetByCD(BSTR, ITextSet** pp) override { *pp = nullptr; return S_FALSE; }
    STDMETHODIMP put_TextSetByCD(BSTR, ITextSet*) override { return E_NOTIMPL; }
    STDMETHODIMP get_TextSetByName(BSTR, ITextSet**) override { return E_NOTIMPL; }
    STDMETHODIMP put_TextSetByName(BSTR, ITextSet*) override { return E_NOTIMPL; }
    STDMETHODIMP ClearData() override { return E_NOTIMPL; }
    STDMETHODIMP CopyData(ITextSets*) override { return E_NOTIMPL; }
    STDMETHODIMP Add(ITextSet*) override { return E_NOTIMPL; }
    STDMETHODIMP Delete(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteByCD(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteAll() override { return E_NOTIMPL; }
    STDMETHODIMP CreateCD(BSTR* p) override { *p = bstr(QStringLiteral("TXT00001")); return S_OK; }
};

// Arguments in declared order; DISPPARAMS holds them reversed.
class Args {
public:
    // The VARIANTs are copied in and reversed, so rgvarg[0] is the last declared argument. Args
    // owns them from then on.
    Args(std::initializer_list<VARIANT> declared) : values_(declared.begin(), declared.end()) {
        std::reverse(values_.begin(), values_.end());
    }
    // Clears every value, the put value included, which frees the Str strings and releases the
    // Disp references. VariantClear on a by-reference value leaves its target alone, so the
    // caller's variables survive.
    ~Args() {
        for (auto& v : values_) VariantClear(&v);
    }
    // Copying is deleted because two copies would clear the same strings and references twice.
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;
    // Appends a put's value as the named argument (it goes first in rgvarg).
    Args& putValue(VARIANT v) {
        values_.insert(values_.begin(), v);
        named_ = DISPID_PROPERTYPUT;
        params_.cNamedArgs = 1;
        return *this;
    }
    // The pointers are recomputed on each call because insert may move values_, so params() must
    // come after the last putValue.
    DISPPARAMS* params() {
        params_.rgvarg = values_.data();
        params_.cArgs = UINT(values_.size());
        params_.rgdispidNamedArgs = params_.cNamedArgs ? &named_ : nullptr;
        return &params_;
    }

private:
    std::vector<VARIANT> values_;
    DISPID named_ = 0;
    DISPPARAMS params_{nullptr, nullptr, 0, 0};
};

VARIANT I4(LONG v) { VARIANT r; VariantInit(&r); r.vt = VT_I4; r.lVal = v; return r; }
VARIANT Str(const QString& s) { VARIANT r; VariantInit(&r); r.vt = VT_BSTR; r.bstrVal = bstr(s); return r; }
VARIANT Ref(VARTYPE vt, void* p) { VARIANT r; VariantInit(&r); r.vt = VARTYPE(VT_BYREF | vt); r.byref = p; return r; }
VARIANT Disp(IDispatch* p) { VARIANT r; VariantInit(&r); r.vt = VT_DISPATCH; r.pdispVal = p; p->AddRef(); return r; }

// Passes LCID 0 and no EXCEPINFO; result and argErr default to null.
HRESULT call(IDispatch* d, DISPID id, WORD flags, Args& args, VARIANT* result = nullptr, UINT* argErr = nullptr) {
    return d->Invoke(id, IID_NULL, 0, flags, args.params(), result, nullptr, argErr);
}

TEST(Invoke, PropertyPutThenGet) {
    FakeTextSet t;
    Args put({});
    put.putValue(Str(QStringLiteral("名前")));
    // Identifier 3 is Name on ITextSet, and the put value is its single named argument.
    EXPECT_EQ(call(&t, 3, DISPATCH_PROPERTYPUT, put), S_OK);
    EXPECT_EQ(t.name, QStringLiteral("名前"));

    Args none({});
    VARIANT result;
    // The combined METHOD and PROPERTYGET flags must still read the property.
    EXPECT_EQ(call(&t, 3, DISPATCH_METHOD | DISPATCH_PROPERTYGET, none, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(str(result.bstrVal), QStringLiteral("名前"));
    VariantClear(&result);
}

// Identifier 53 is AddExc. The string "3" must be coerced to the LONG startNo. The list is in
// declared order: reg, setType, startNo, len, colNo, memo.
TEST(Invoke, ArgumentsArriveInDeclaredOrderAndAreCoerced) {
    FakeTextSet t;
    Args args({Str(QStringLiteral("^#")), I4(2), Str(QStringLiteral("3")), I4(4), I4(5), Str(QStringLiteral("memo"))});
    EXPECT_EQ(call(&t, 53, DISPATCH_METHOD, args), S_OK);
    ASSERT_EQ(t.exc.size(), 1u);
    const Rule& r = t.exc[0];
    EXPECT_EQ(r.reg, QStringLiteral("^#"));
    EXPECT_EQ(r.setType, 2);
    EXPECT_EQ(r.startNo, 3);
    EXPECT_EQ(r.len, 4);
    EXPECT_EQ(r.colNo, 5);
    EXPECT_EQ(r.memo, QStringLiteral("memo"));
}

TEST(Invoke, ByReferenceArgumentsAreWrittenBack) {
    FakeTextSet t;
    t.exc.push_back({QStringLiteral("re"), 1, 2, 3, 4, QStringLiteral("m")});
    // reg starts with an allocated string, which the call must replace with "re".
    BSTR reg = bstr(QStringLiteral("old value, freed when replaced"));
    LONG setType = 0, startNo = 0, len = 0, colNo = 0;
    VARIANT memo;
    VariantInit(&memo);
    // memo is passed as a reference to a VARIANT, so the text lands inside that VARIANT as VT_BSTR
    // instead of through a BSTR pointer. Identifier 60 is GetExc.
    Args args({I4(0), Ref(VT_BSTR, &reg), Ref(VT_I4, &setType), Ref(VT_I4, &startNo), Ref(VT_I4, &len),
               Ref(VT_I4, &colNo), Ref(VT_VARIANT, &memo)});
    EXPECT_EQ(call(&t, 60, DISPATCH_METHOD, args), S_OK);
    EXPECT_EQ(str(reg), QStringLiteral("re"));
    EXPECT_EQ(setType, 1);
    EXPECT_EQ(startNo, 2);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(colNo, 4);
    ASSERT_EQ(memo.vt, VT_BSTR);
    EXPECT_EQ(str(memo.bstrVal), QStringLiteral("m"));
    // The caller frees the values that were written back.
    SysFreeString(reg);
    VariantClear(&memo);
}

TEST(Invoke, InterfaceArgumentIsQueriedForTheDeclaredInterface) {
    FakeTextSet t, source;
    // Identifier 51 is CopyData. Disp adds a reference to source, and the Args destructor gives it
    // back.
    Args args({Disp(&source)});
    EXPECT_EQ(call(&t, 51, DISPATCH_METHOD, args), S_OK);
    EXPECT_EQ(t.copiedFrom, static_cast<ITextSet*>(&source));

    // FakeTextSets answers QueryInterface only for its own interface, so the query for ITextSet
    // fails.
    FakeTextSets notATextSet;
    Args wrong({Disp(&notATextSet)});
    // argErr is preset to 99 so the test sees the call write 0, the rgvarg position of the only
    // argument.
    UINT argErr = 99;
    EXPECT_EQ(call(&t, 51, DISPATCH_METHOD, wrong, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    // The member was not called, so copiedFrom still points at the earlier source.
    EXPECT_EQ(t.copiedFrom, static_cast<ITextSet*>(&source));
}

TEST(Invoke, InterfaceResultsAndSFalse) {
    FakeTextSets sets;
    Args index({I4(0)});
    VARIANT result;
    // Identifier 1 reads the TextSet property at index 0.
    EXPECT_EQ(call(&sets, 1, DISPATCH_PROPERTYGET, index, &result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    EXPECT_EQ(result.pdispVal, static_cast<IDispatch*>(static_cast<ITextSet*>(&sets.element)));
    // The count is 2: one for the owner and one held by result. VariantClear releases the result's
    // reference, which brings it back to 1.
    EXPECT_EQ(sets.element.refs, 2u);
    VariantClear(&result);
    EXPECT_EQ(sets.element.refs, 1u);

    Args code({Str(QStringLiteral("TXT99999"))});
    // The member's S_FALSE comes through unchanged, and the result is still typed VT_DISPATCH,
    // holding null.
    EXPECT_EQ(call(&sets, 2, DISPATCH_PROPERTYGET, code, &result), S_FALSE);
    EXPECT_EQ(result.vt, VT_DISPATCH);
    EXPECT_EQ(result.pdispVal, nullptr);

    BSTR made = nullptr;
    // Identifier 56 is CreateCD, and its code comes back through the by-reference BSTR.
    Args out({Ref(VT_BSTR, &made)});
    EXPECT_EQ(call(&sets, 56, DISPATCH_METHOD, out), S_OK);
    EXPECT_EQ(str(made), QStringLiteral("TXT00001"));
    SysFreeString(made);
}

TEST(Invoke, MemberResultPassesThrough) {
    FakeTextSet t;
    t.clearResult = S_FALSE;
    Args none({});
    // Identifier 50 is ClearData, which here returns S_FALSE. Identifier 54 is DeleteFix, and
    // index 3 on an empty vector gives E_FAIL.
    EXPECT_EQ(call(&t, 50, DISPATCH_METHOD, none), S_FALSE);
    Args index({I4(3)});
    EXPECT_EQ(call(&t, 54, DISPATCH_METHOD, index), E_FAIL);
}

TEST(Invoke, DispatchErrors) {
    struct Case {
        const char* label;
        DISPID id;
        WORD flags;
        std::vector<VARIANT> args;
        bool put;
        HRESULT expected;
    };
    // Identifier 52 is AddFix, taking one LONG. Identifier 0 is the read-only CountFix. Identifier
    // 3 is Name. Identifier 77 is in no table. Identifier 58 is GetFix, whose second argument must
    // be by reference.
    const Case cases[] = {
        {"missing argument", 52, DISPATCH_METHOD, {}, false, DISP_E_PARAMNOTOPTIONAL},
        {"too many arguments", 52, DISPATCH_METHOD, {I4(1), I4(2)}, false, DISP_E_BADPARAMCOUNT},
        {"not coercible", 52, DISPATCH_METHOD, {Str(QStringLiteral("x"))}, false, DISP_E_TYPEMISMATCH},
        {"method call of a property", 0, DISPATCH_METHOD, {}, false, DISP_E_MEMBERNOTFOUND},
        {"put of a read-only property", 0, DISPATCH_PROPERTYPUT, {I4(1)}, true, DISP_E_MEMBERNOTFOUND},
        {"put without its named value", 3, DISPATCH_PROPERTYPUT, {Str(QStringLiteral("n"))}, false,
         DISP_E_PARAMNOTOPTIONAL},
        {"unknown dispatch identifier", 77, DISPATCH_METHOD, {}, false, DISP_E_MEMBERNOTFOUND},
        {"by-reference argument passed by value", 58, DISPATCH_METHOD, {I4(0), I4(0)}, false, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeTextSet t;
        t.fix = {10};
        std::vector<VARIANT> reversed(c.args.rbegin(), c.args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        // A named DISPID_PROPERTYPUT is given only when put is set. The "put without its named
        // value" case passes its value by position and must be refused.
        DISPPARAMS params{reversed.data(), c.put ? &named : nullptr, UINT(reversed.size()), c.put ? 1u : 0u};
        VARIANT result;
        EXPECT_EQ(t.Invoke(c.id, IID_NULL, 0, c.flags, &params, &result, nullptr, nullptr), c.expected);
        // None of the rejected calls may change fix from its starting value.
        EXPECT_TRUE(t.fix == std::vector<LONG>{10});
        for (auto& v : reversed) VariantClear(&v);
    }
}

}  // namespace
