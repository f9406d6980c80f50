// Every Xls helper against a fake IDispatch that records what it receives:
// one name looked up per call, the kind of the call, the argument types and
// values in declaration order, the named argument of a put, and the
// references handed in and out.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <map>

#include "TestSupport.h"
#include "engine/excel/XlsHelpers.h"

namespace {

// Declaration-order description of one argument: "VT_I4 -4167", "VT_ERROR missing"...
QString describe(const VARIANT& v) {
    // Gives each argument its variant type and value. VT_R4 goes through double for arg, a BSTR is
    // read to its stored length, and VT_ERROR with DISP_E_PARAMNOTFOUND marks an omitted optional
    // argument.
    switch (v.vt) {
    case VT_I2: return QStringLiteral("VT_I2 %1").arg(v.iVal);
    case VT_I4: return QStringLiteral("VT_I4 %1").arg(v.lVal);
    case VT_INT: return QStringLiteral("VT_INT %1").arg(v.intVal);
    case VT_UI4: return QStringLiteral("VT_UI4 %1").arg(v.ulVal);
    case VT_R4: return QStringLiteral("VT_R4 %1").arg(double(v.fltVal));
    case VT_R8: return QStringLiteral("VT_R8 %1").arg(v.dblVal);
    case VT_BOOL: return QStringLiteral("VT_BOOL %1").arg(v.boolVal);
    case VT_BSTR: return QStringLiteral("VT_BSTR ") + QString::fromUtf16(v.bstrVal, SysStringLen(v.bstrVal));
    case VT_DISPATCH: return QStringLiteral("VT_DISPATCH");
    case VT_ERROR:
        return v.scode == DISP_E_PARAMNOTFOUND ? QStringLiteral("VT_ERROR missing") : QStringLiteral("VT_ERROR");
    // Any other type shows only its number, so an unexpected type fails the comparison visibly.
    default: return QStringLiteral("VT %1").arg(v.vt);
    }
}

// One call as the fake saw it. GetIDsOfNames opens the entry with the name and lookup details, and
// Invoke fills the rest into the same entry.
struct Call {
    QString name;
    WORD kind = 0;
    QStringList args;  // declaration order
    // Named-argument ids, which for a property put must be DISPID_PROPERTYPUT alone.
    std::vector<DISPID> named;
    UINT namesLookedUp = 0;
    LCID lookupLocale = 0, invokeLocale = 0;
};

// Answers every name; an object-valued call returns the fake itself (a new
// reference) unless `answers` says otherwise. Never deleted by Release.
class FakeDispatch : public IDispatch {
public:
    // Starts at 1 for the owner's reference. Each test expects it back at 1 once every reference
    // handed in or out is released.
    ULONG refs = 1;
    std::vector<Call> calls;
    // The index is the DISPID. Each lookup appends, so a name looked up twice gets two ids.
    std::vector<QString> ids;  // dispatch identifier -> name
    // Per-member replacement for Invoke's default: it sets the result and gives the HRESULT the
    // helper sees.
    std::map<QString, std::function<HRESULT(VARIANT*)>> answers;
    // A failing value is returned by GetIDsOfNames after the lookup is recorded, and no id is
    // given.
    HRESULT lookupResult = S_OK;

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        // The comma expression clears *out, then returns E_NOINTERFACE.
        if (riid != IID_IUnknown && riid != IID_IDispatch) return *out = nullptr, E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Only counts down and never deletes, since the fakes live on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Records only the first name. count is kept so the test can require exactly one name per
    // call.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* out) override {
        Call call;
        call.name = QString::fromUtf16(names[0]);
        call.namesLookedUp = count;
        call.lookupLocale = lcid;
        calls.push_back(call);
        if (FAILED(lookupResult)) return lookupResult;
        ids.push_back(call.name);
        *out = DISPID(ids.size() - 1);
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID lcid, WORD kind, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        // Invoke belongs to the last lookup, and the check below confirms the id maps back to that
        // same name.
        Call& call = calls.back();
        EXPECT_EQ(ids.at(id), call.name);
        call.kind = kind;
        call.invokeLocale = lcid;
        // rgvarg holds arguments last first, so walking i from cArgs - 1 down to 0 gives
        // declaration order. The post-decrement test stops at 0 without wrapping the unsigned
        // counter, and skips the loop when cArgs is 0.
        for (UINT i = params->cArgs; i-- > 0;) call.args << describe(params->rgvarg[i]);
        call.named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
        // A matching answer takes precedence, and its HRESULT is returned unchanged.
        if (auto answer = answers.find(call.name); answer != answers.end()) return answer->second(result);
        // Otherwise the result is the fake itself with one new reference, which the caller must
        // release.
        if (result) {
            result->vt = VT_DISPATCH;
            result->pdispVal = this;
            AddRef();
        }
        return S_OK;
    }
};

// Helpers may return null, so this release tolerates it.
void release(IDispatch* d) {
    if (d) d->Release();
}

VARIANT realVariant(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}

// The BSTR is allocated here and must be freed by the caller with VariantClear, as the rows below
// do.
VARIANT textVariant(const char16_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}

constexpr WORD GET = DISPATCH_PROPERTYGET, PUT = DISPATCH_PROPERTYPUT, METHOD = DISPATCH_METHOD;

// helper names the row in the trace and run calls it once on a fake. member, kind and args are
// what that one call must carry.
struct Row {
    const char* helper;
    std::function<void(IDispatch*)> run;
    const char16_t* member;
    WORD kind;
    QStringList args;
};

}  // namespace

TEST(XlsHelpers, EachPassesItsMemberKindAndArgumentTypes) {
    const Row rows[] = {
        {"XlsGetWorkbooks", [](IDispatch* d) { release(XlsGetWorkbooks(d)); }, u"Workbooks", GET, {}},
        {"XlsAddWorkbook", [](IDispatch* d) { release(XlsAddWorkbook(d)); }, u"Add", METHOD, {"VT_I4 -4167"}},
        {"XlsOpenWorkbook", [](IDispatch* d) { release(XlsOpenWorkbook(d, "/out/結果.xlsx")); }, u"Open", METHOD,
         {"VT_BSTR /out/結果.xlsx"}},
        {"XlsIsReadOnly", [](IDispatch* d) { XlsIsReadOnly(d); }, u"ReadOnly", GET, {}},
        {"XlsGetSheets", [](IDispatch* d) { release(XlsGetSheets(d)); }, u"Sheets", GET, {}},
        {"XlsGetActiveSheet", [](IDispatch* d) { release(XlsGetActiveSheet(d)); }, u"ActiveSheet", GET, {}},
        {"XlsGetCount", [](IDispatch* d) { XlsGetCount(d); }, u"Count", GET, {}},
        {"XlsGetItem",
         [](IDispatch* d) {
             // A variant index is passed through untouched as VT_R8 2, unlike XlsGetItemByIndex's
             // VT_I4.
             VARIANT index = realVariant(2.0);
             release(XlsGetItem(d, index));
         },
         u"Item", GET, {"VT_R8 2"}},
        {"XlsGetItemByIndex", [](IDispatch* d) { release(XlsGetItemByIndex(d, 3)); }, u"Item", GET, {"VT_I4 3"}},
        {"XlsGetItemByName", [](IDispatch* d) { release(XlsGetItemByName(d, "エビデンス")); }, u"Item", GET,
         {"VT_BSTR エビデンス"}},
        {"XlsAddSheet after",
         [](IDispatch* d) {
             d->AddRef();  // the reference handed in, released by the helper
             // With Before null and After given, the expected arguments are a missing marker, then
             // the object, then count and type.
             release(XlsAddSheet(d, nullptr, d, 1, kXlsWorksheet));
         },
         u"Add", METHOD, {"VT_ERROR missing", "VT_DISPATCH", "VT_I4 1", "VT_I4 -4167"}},
        {"XlsAddSheet before",
         [](IDispatch* d) {
             d->AddRef();
             // Swapped: the object goes first and After is marked missing.
             release(XlsAddSheet(d, d, nullptr, 2, kXlsWorksheet));
         },
         u"Add", METHOD, {"VT_DISPATCH", "VT_ERROR missing", "VT_I4 2", "VT_I4 -4167"}},
        {"XlsGetName", [](IDispatch* d) { XlsGetName(d); }, u"Name", GET, {}},
        {"XlsSetName", [](IDispatch* d) { XlsSetName(d, "比較結果一覧(2)"); }, u"Name", PUT,
         {"VT_BSTR 比較結果一覧(2)"}},
        {"XlsGetCells", [](IDispatch* d) { release(XlsGetCells(d)); }, u"Cells", GET, {}},
        {"XlsGetRange",
         [](IDispatch* d) {
             // cell2 is built as an omitted argument and must reach the call as "VT_ERROR
             // missing".
             VARIANT cell1 = textVariant(u"B5:I5"), cell2;
             VariantInit(&cell2);
             cell2.vt = VT_ERROR;
             cell2.scode = DISP_E_PARAMNOTFOUND;
             release(XlsGetRange(d, cell1, cell2));
             // Frees the BSTR that textVariant allocated.
             VariantClear(&cell1);
         },
         u"Range", GET, {"VT_BSTR B5:I5", "VT_ERROR missing"}},
        {"XlsSetValue2",
         [](IDispatch* d) {
             VARIANT value = textVariant(u"=1+1");
             XlsSetValue2(d, value);
             VariantClear(&value);
         },
         u"Value2", PUT, {"VT_BSTR =1+1"}},
        {"XlsSetNumberFormatLocal", [](IDispatch* d) { XlsSetNumberFormatLocal(d, "@"); }, u"NumberFormatLocal", PUT,
         {"VT_BSTR @"}},
        {"XlsSetColumnWidth", [](IDispatch* d) { XlsSetColumnWidth(d, 16.0); }, u"ColumnWidth", PUT, {"VT_R8 16"}},
        {"XlsGetFont", [](IDispatch* d) { release(XlsGetFont(d)); }, u"Font", GET, {}},
        {"XlsGetInterior", [](IDispatch* d) { release(XlsGetInterior(d)); }, u"Interior", GET, {}},
        {"XlsSetColor", [](IDispatch* d) { XlsSetColor(d, kXlsColorHeader); }, u"Color", PUT, {"VT_UI4 15849925"}},
        {"XlsSetBold", [](IDispatch* d) { XlsSetBold(d, TRUE); }, u"Bold", PUT, {"VT_BOOL -1"}},
        {"XlsGetLeft", [](IDispatch* d) { XlsGetLeft(d); }, u"Left", GET, {}},
        {"XlsGetTop", [](IDispatch* d) { XlsGetTop(d); }, u"Top", GET, {}},
        {"XlsGetShapes", [](IDispatch* d) { release(XlsGetShapes(d)); }, u"Shapes", GET, {}},
        {"XlsAddPicture", [](IDispatch* d) { release(XlsAddPicture(d, "/in/a.png", 10.5f, 20.0f, 0.0f, 0.0f)); },
         u"AddPicture", METHOD,
         {"VT_BSTR /in/a.png", "VT_INT 0", "VT_INT 1", "VT_R4 10.5", "VT_R4 20", "VT_R4 0", "VT_R4 0"}},
        {"XlsScaleHeight", [](IDispatch* d) { XlsScaleHeight(d, 1.0); }, u"ScaleHeight", METHOD,
         {"VT_R8 1", "VT_INT -1"}},
        {"XlsScaleWidth", [](IDispatch* d) { XlsScaleWidth(d, 1.0); }, u"ScaleWidth", METHOD,
         {"VT_R8 1", "VT_INT -1"}},
        {"XlsSetLockAspectRatio", [](IDispatch* d) { XlsSetLockAspectRatio(d); }, u"LockAspectRatio", PUT,
         {"VT_INT -1"}},
        {"XlsGetWidth", [](IDispatch* d) { XlsGetWidth(d); }, u"Width", GET, {}},
        {"XlsGetHeight", [](IDispatch* d) { XlsGetHeight(d); }, u"Height", GET, {}},
        {"XlsSetWidth", [](IDispatch* d) { XlsSetWidth(d, 432.0); }, u"Width", PUT, {"VT_R8 432"}},
        {"XlsSetHeight", [](IDispatch* d) { XlsSetHeight(d, 325.0); }, u"Height", PUT, {"VT_R8 325"}},
        {"XlsActivate", [](IDispatch* d) { XlsActivate(d); }, u"Activate", METHOD, {}},
        {"XlsSaveWorkbook", [](IDispatch* d) { XlsSaveWorkbook(d); }, u"Save", METHOD, {}},
        {"XlsSaveWorkbookAs", [](IDispatch* d) { XlsSaveWorkbookAs(d, "/out/result"); }, u"SaveAs", METHOD,
         {"VT_BSTR /out/result"}},
        {"XlsCloseWorkbook", [](IDispatch* d) { XlsCloseWorkbook(d, 0, QString()); }, u"Close", METHOD,
         {"VT_I2 0", "VT_BSTR ", "VT_ERROR missing"}},
        {"XlsCloseWorkbooks", [](IDispatch* d) { XlsCloseWorkbooks(d); }, u"Close", METHOD, {}},
        {"XlsQuit", [](IDispatch* d) { XlsQuit(d); }, u"Quit", METHOD, {}},
    };
    // Each row gets a fresh fake, so calls and refs start empty.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.helper);
        FakeDispatch fake;
        row.run(&fake);
        // Exactly one entry means exactly one name lookup and no second call.
        ASSERT_EQ(fake.calls.size(), 1u);
        const Call& call = fake.calls[0];
        EXPECT_EQ(call.name, QString::fromUtf16(row.member));
        EXPECT_EQ(call.namesLookedUp, 1u);
        // Both the lookup and the call use LOCALE_USER_DEFAULT.
        EXPECT_EQ(call.lookupLocale, LCID(LOCALE_USER_DEFAULT));
        EXPECT_EQ(call.invokeLocale, LCID(LOCALE_USER_DEFAULT));
        EXPECT_EQ(call.kind, row.kind);
        EXPECT_EQ(call.args, row.args);
        // Puts carry DISPID_PROPERTYPUT as their one named argument; gets and methods carry none.
        EXPECT_EQ(call.named, row.kind == PUT ? std::vector<DISPID>{DISPID_PROPERTYPUT} : std::vector<DISPID>{});
        EXPECT_EQ(fake.refs, 1u) << "references handed in or out are not balanced";
    }
}

TEST(XlsHelpers, NumbersAreReadAsTheTypeExcelReturns) {
    // Builds an Invoke answer that sets the result's type and lets set fill the matching member.
    auto answer = [](VARTYPE vt, auto set) {
        return [vt, set](VARIANT* r) {
            r->vt = vt;
            set(*r);
            return S_OK;
        };
    };
    FakeDispatch fake;
    fake.answers[QStringLiteral("Count")] = answer(VT_I4, [](VARIANT& r) { r.lVal = 7; });
    fake.answers[QStringLiteral("Left")] = answer(VT_R8, [](VARIANT& r) { r.dblVal = 48.75; });
    fake.answers[QStringLiteral("Width")] = answer(VT_R4, [](VARIANT& r) { r.fltVal = 216.5f; });
    fake.answers[QStringLiteral("ReadOnly")] = answer(VT_BOOL, [](VARIANT& r) { r.boolVal = VARIANT_TRUE; });
    fake.answers[QStringLiteral("Name")] = [](VARIANT* r) {
        r->vt = VT_BSTR;
        r->bstrVal = SysAllocString(u"Sheet1");
        return S_OK;
    };
    // Each getter reads the member of its expected type: Count as VT_I4, Left as VT_R8, Width as
    // VT_R4, ReadOnly as VT_BOOL and Name as VT_BSTR.
    EXPECT_EQ(XlsGetCount(&fake), 7);
    EXPECT_EQ(XlsGetLeft(&fake), 48.75);
    EXPECT_EQ(XlsGetWidth(&fake), 216.5f);
    EXPECT_EQ(XlsIsReadOnly(&fake), TRUE);
    EXPECT_EQ(XlsGetName(&fake), "Sheet1");

    // Another type than Excel's is not converted: the fallback.
    fake.answers[QStringLiteral("Count")] = answer(VT_R8, [](VARIANT& r) { r.dblVal = 7.0; });
    fake.answers[QStringLiteral("ReadOnly")] = answer(VT_BOOL, [](VARIANT& r) { r.boolVal = VARIANT_FALSE; });
    // Count answered as VT_R8 7.0 gives 0, not 7: a type other than the expected one falls back.
    EXPECT_EQ(XlsGetCount(&fake), 0);
    // VARIANT_FALSE reads as FALSE, which shows the earlier TRUE came from the value and not from
    // the fallback.
    EXPECT_EQ(XlsIsReadOnly(&fake), FALSE);
}

TEST(XlsHelpers, FailuresGiveNothingAndSavesTheirHresult) {
    struct Case {
        const char* what;
        HRESULT lookup, invoke;
        HRESULT expected;
    };
    const Case cases[] = {
        {"unknown name", DISP_E_UNKNOWNNAME, S_OK, DISP_E_UNKNOWNNAME},
        {"failing call", S_OK, STG_E_FILEALREADYEXISTS, STG_E_FILEALREADYEXISTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDispatch fake;
        // The unknown-name case fails at the lookup. The failing-call case looks up fine and then
        // fails in Invoke through the answers below.
        fake.lookupResult = c.lookup;
        // Every member these helpers call answers with the case's HRESULT, so no object result is
        // made.
        for (const char* name : {"Workbooks", "Count", "Name", "Left", "Width", "ReadOnly", "Save", "SaveAs", "Add"})
            fake.answers[QString::fromLatin1(name)] = [c](VARIANT*) { return c.invoke; };
        // Getters give null, 0, an empty string or FALSE, while the saves hand back the failing
        // HRESULT.
        EXPECT_EQ(XlsGetWorkbooks(&fake), nullptr);
        EXPECT_EQ(XlsGetCount(&fake), 0);
        EXPECT_EQ(XlsGetName(&fake), QString());
        EXPECT_EQ(XlsGetLeft(&fake), 0.0);
        EXPECT_EQ(XlsGetWidth(&fake), 0.0f);
        EXPECT_EQ(XlsIsReadOnly(&fake), FALSE);
        EXPECT_EQ(XlsSaveWorkbook(&fake), c.expected);
        EXPECT_EQ(XlsSaveWorkbookAs(&fake, "/out/result"), c.expected);
        // Two references for Before and After, which XlsAddSheet must release even when it gives
        // null.
        fake.AddRef();
        fake.AddRef();
        EXPECT_EQ(XlsAddSheet(&fake, &fake, &fake, 1, kXlsWorksheet), nullptr);
        EXPECT_EQ(fake.refs, 1u) << "Before and After are released also when the call fails";
    }
}

TEST(XlsHelpers, NoObjectGivesNothing) {
    FakeDispatch handedIn;
    // The reference handed in as After is released even though there is no object to call.
    handedIn.AddRef();
    EXPECT_EQ(XlsAddSheet(nullptr, nullptr, &handedIn, 1, kXlsWorksheet), nullptr);
    EXPECT_EQ(handedIn.refs, 1u);
    EXPECT_EQ(XlsGetSheets(nullptr), nullptr);
    // Save on no object answers E_POINTER, and XlsQuit only has to return.
    EXPECT_EQ(XlsSaveWorkbook(nullptr), E_POINTER);
    XlsQuit(nullptr);
}
