/*
 * Wraps each Excel member the program uses in a small function that calls it through IDispatch by
 * name. The argument makers build VARIANTs, and invokeMember looks the name up, reverses the
 * arguments, invokes the member and then clears every argument it made. Result owns whatever comes
 * back. objectMember, put, method and numberMember turn that one call into an object reference,
 * nothing, an HRESULT or a number, so each exported helper is a single line that picks the member,
 * the call kind and the arguments. A null object early in a chain makes every later helper in it
 * give its fallback.
 */
#include "engine/excel/XlsHelpers.h"

#include <initializer_list>

#include "win/modal.h"

namespace {

// Argument makers; the variants they return are owned by `invokeMember`,
// which clears them after the call.
VARIANT text(const QString& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // constData, not utf16: the latter copies a literal's text to end it with a NUL
    v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.constData()), UINT(s.size()));
    return v;
}
// Each maker sets the tag and the one union member that matches it, since the object reads the
// value by vt.
VARIANT i2(SHORT n) { VARIANT v; VariantInit(&v); v.vt = VT_I2; v.iVal = n; return v; }
VARIANT i4(LONG n) { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = n; return v; }
VARIANT integer(INT n) { VARIANT v; VariantInit(&v); v.vt = VT_INT; v.intVal = n; return v; }
VARIANT ui4(ULONG n) { VARIANT v; VariantInit(&v); v.vt = VT_UI4; v.ulVal = n; return v; }
VARIANT r4(float f) { VARIANT v; VariantInit(&v); v.vt = VT_R4; v.fltVal = f; return v; }
VARIANT r8(double d) { VARIANT v; VariantInit(&v); v.vt = VT_R8; v.dblVal = d; return v; }
// Any nonzero BOOL becomes VARIANT_TRUE, which is -1 and not 1.
VARIANT boolean(BOOL b) { VARIANT v; VariantInit(&v); v.vt = VT_BOOL; v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; return v; }
VARIANT missing() { VARIANT v; VariantInit(&v); v.vt = VT_ERROR; v.scode = DISP_E_PARAMNOTFOUND; return v; }
// Takes over the caller's reference: clearing the variant releases it.
VARIANT objectOrMissing(IDispatch* d) {
    if (!d) return missing();
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}

// One argument of a call: a variant made for it, which the call clears, or
// the caller's own variant, borrowed for the call (an [in] argument is only
// read by the object) and left as it is.
struct Arg {
    // This is a shallow copy. A made argument is the only owner of the BSTR or object it holds,
    // while for a borrowed one the caller's variant still owns them.
    VARIANT v;
    bool borrowed = false;
    Arg(VARIANT made) : v(made) {}
};
// The copy shares the caller's BSTR or object, and marking it borrowed keeps invokeMember from
// clearing it, so the caller's variant stays valid after the call.
Arg borrow(const VARIANT& callers) {
    Arg a(callers);
    a.borrowed = true;
    return a;
}

// Looks `name` up and invokes it with `args` in declaration order (sent in
// reverse, as IDispatch expects). A put passes its value as the named
// argument DISPID_PROPERTYPUT. Every made argument is cleared, whatever
// happens.
constexpr size_t kMaxArgs = 8;
// Gives E_POINTER for a null object, or else the HRESULT of GetIDsOfNames or Invoke. `result` may
// be null, as it is for a put.
HRESULT invokeMember(IDispatch* object, const char16_t* name, WORD kind, VARIANT* result,
                     std::initializer_list<Arg> args = {}, XlsCallError* error = nullptr) {
    static_assert(kMaxArgs >= 7, "AddPicture takes seven arguments");
    VARIANT reversed[kMaxArgs];
    // Only the first kMaxArgs arguments are sent, but the clearing loop below still walks the
    // whole list.
    const size_t count = args.size() < kMaxArgs ? args.size() : kMaxArgs;
    // For (a, b, c), count is 3 and reversed holds c, b, a, because rgvarg lists the last argument
    // first.
    for (size_t i = 0; i < count; ++i) reversed[count - 1 - i] = args.begin()[i].v;
    // This value stands when `object` is null, so a helper called on a failed earlier result just
    // gives its fallback.
    HRESULT hr = E_POINTER;
    if (object) {
        DISPID id = DISPID_UNKNOWN;
        // GetIDsOfNames takes non-const names but only reads them, hence the const_cast.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (SUCCEEDED(hr)) {
            DISPID putId = DISPID_PROPERTYPUT;
            const bool put = kind == DISPATCH_PROPERTYPUT;
            // A put sends its single value as the named argument DISPID_PROPERTYPUT with
            // cNamedArgs 1, as IDispatch requires. Every other kind sends positional arguments
            // only.
            DISPPARAMS params{reversed, put ? &putId : nullptr, UINT(count), put ? 1u : 0u};
            EXCEPINFO exception{};
            UINT argError = 0;
            hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &exception, &argError);
            // Only DISP_E_EXCEPTION fills EXCEPINFO, so only then are Code and Description
            // written. Otherwise `error` keeps its defaults (S_OK, empty).
            if (error && hr == DISP_E_EXCEPTION) {
                error->Code = exception.scode;
                if (exception.bstrDescription) error->Description = QString::fromUtf16(exception.bstrDescription);
            }
            // Invoke hands these strings to the caller, so each non-null one is freed here,
            // including the description that was already copied into `error`.
            for (BSTR text : {exception.bstrSource, exception.bstrDescription, exception.bstrHelpFile})
                if (text) SysFreeString(text);
        }
    }
    for (const Arg& a : args)
        if (!a.borrowed) {
            // The list's elements are const, so the variant is copied first. Clearing the copy
            // frees the same BSTR or releases the same object.
            VARIANT v = a.v;
            VariantClear(&v);
        }
    return hr;
}

// An owned result variant.
struct Result {
    // Zero-initialised so that vt starts as VT_EMPTY before Invoke writes into it.
    VARIANT v{};  // VT_EMPTY
    Result() = default;
    // Clears only a filled value, so a result whose vt was reset to VT_EMPTY is not released.
    ~Result() {
        if (v.vt != VT_EMPTY) VariantClear(&v);
    }
    // Copying is forbidden because two copies would clear the same BSTR or object twice.
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
};

// A get or method whose result is an object; nullptr on failure.
IDispatch* objectMember(IDispatch* object, const char16_t* name, WORD kind, std::initializer_list<Arg> args = {},
                        XlsCallError* error = nullptr) {
    Result r;
    // A call that succeeds but returns anything other than an object also gives nullptr, and the
    // destructor then clears that value.
    if (FAILED(invokeMember(object, name, kind, &r.v, args, error)) || r.v.vt != VT_DISPATCH) return nullptr;
    IDispatch* d = r.v.pdispVal;
    r.v.vt = VT_EMPTY;  // the reference goes to the caller
    return d;
}

// The HRESULT is dropped and no error details are gathered, so a value the object refuses goes
// unreported.
void put(IDispatch* object, const char16_t* name, Arg value) {
    invokeMember(object, name, DISPATCH_PROPERTYPUT, nullptr, {value});
}

HRESULT method(IDispatch* object, const char16_t* name, std::initializer_list<Arg> args = {},
               XlsCallError* error = nullptr) {
    // Any return value lands in a Result and is released here, since callers of method want only
    // the HRESULT.
    Result r;
    return invokeMember(object, name, DISPATCH_METHOD, &r.v, args, error);
}

// A property get read as the type Excel returns, without conversion: the
// fallback when the call fails or the type differs.
template <class T>
T numberMember(IDispatch* object, const char16_t* name, VARTYPE type, T VARIANT::*field, T fallback) {
    Result r;
    // No conversion takes place: a result whose vt differs from `type` gives `fallback`, even when
    // it is a number, for example a VT_R8 when VT_R4 was asked for.
    if (FAILED(invokeMember(object, name, DISPATCH_PROPERTYGET, &r.v)) || r.v.vt != type) return fallback;
    // Reads the union member named by `field`, for example &VARIANT::dblVal for VT_R8.
    return r.v.*field;
}

// Only XlsCreateApplication calls this. With no owner window, MB_SETFOREGROUND brings the box to
// the front.
void errorBox(const char* message) {
    MessageBoxW(nullptr, QString::fromUtf8(message), QStringLiteral("エラー"),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

IDispatch* XlsGetWorkbooks(IDispatch* application) {
    return objectMember(application, u"Workbooks", DISPATCH_PROPERTYGET);
}

IDispatch* XlsAddWorkbook(IDispatch* workbooks) {
    return objectMember(workbooks, u"Add", DISPATCH_METHOD, {i4(kXlsWBATWorksheet)});
}

IDispatch* XlsOpenWorkbook(IDispatch* workbooks, const QString& fileName, XlsCallError* error) {
    return objectMember(workbooks, u"Open", DISPATCH_METHOD, {text(fileName)}, error);
}

BOOL XlsIsReadOnly(IDispatch* workbook) {
    // The result is compared with 0 rather than with VARIANT_TRUE (-1), and a failed call reads as
    // not read-only.
    return numberMember<VARIANT_BOOL>(workbook, u"ReadOnly", VT_BOOL, &VARIANT::boolVal, VARIANT_FALSE) != 0;
}

IDispatch* XlsGetSheets(IDispatch* workbook) { return objectMember(workbook, u"Sheets", DISPATCH_PROPERTYGET); }

IDispatch* XlsGetActiveSheet(IDispatch* application) {
    return objectMember(application, u"ActiveSheet", DISPATCH_PROPERTYGET);
}

LONG XlsGetCount(IDispatch* collection) {
    return numberMember<LONG>(collection, u"Count", VT_I4, &VARIANT::lVal, 0);
}

IDispatch* XlsGetItem(IDispatch* collection, const VARIANT& index) {
    // The index is borrowed, so the caller keeps ownership of any BSTR in it.
    return objectMember(collection, u"Item", DISPATCH_PROPERTYGET, {borrow(index)});
}

IDispatch* XlsGetItemByIndex(IDispatch* collection, LONG index) {
    return objectMember(collection, u"Item", DISPATCH_PROPERTYGET, {i4(index)});
}

IDispatch* XlsGetItemByName(IDispatch* collection, const QString& name) {
    return objectMember(collection, u"Item", DISPATCH_PROPERTYGET, {text(name)});
}

IDispatch* XlsAddSheet(IDispatch* sheets, IDispatch* before, IDispatch* after, LONG count, LONG type) {
    // The before and after references are taken over by objectOrMissing and released when
    // invokeMember clears the made arguments, whether or not Add succeeds.
    return objectMember(sheets, u"Add", DISPATCH_METHOD,
                        {objectOrMissing(before), objectOrMissing(after), i4(count), i4(type)});
}

QString XlsGetName(IDispatch* sheet) {
    Result r;
    // A failed call or a result that is not text gives the null QString.
    if (FAILED(invokeMember(sheet, u"Name", DISPATCH_PROPERTYGET, &r.v)) || r.v.vt != VT_BSTR) return QString();
    // The length comes from SysStringLen, so the name is read whole even if it contains a NUL.
    return QString::fromUtf16(r.v.bstrVal, SysStringLen(r.v.bstrVal));
}

void XlsSetName(IDispatch* sheet, const QString& name) { put(sheet, u"Name", text(name)); }

IDispatch* XlsGetCells(IDispatch* sheet) { return objectMember(sheet, u"Cells", DISPATCH_PROPERTYGET); }

IDispatch* XlsGetRange(IDispatch* sheet, const VARIANT& cell1, const VARIANT& cell2) {
    return objectMember(sheet, u"Range", DISPATCH_PROPERTYGET, {borrow(cell1), borrow(cell2)});
}

void XlsSetValue2(IDispatch* range, const VARIANT& value) { put(range, u"Value2", borrow(value)); }

void XlsSetNumberFormatLocal(IDispatch* range, const QString& format) {
    put(range, u"NumberFormatLocal", text(format));
}

void XlsSetColumnWidth(IDispatch* range, double width) { put(range, u"ColumnWidth", r8(width)); }

IDispatch* XlsGetFont(IDispatch* range) { return objectMember(range, u"Font", DISPATCH_PROPERTYGET); }

IDispatch* XlsGetInterior(IDispatch* range) { return objectMember(range, u"Interior", DISPATCH_PROPERTYGET); }

void XlsSetColor(IDispatch* fontOrInterior, ULONG color) { put(fontOrInterior, u"Color", ui4(color)); }

void XlsSetBold(IDispatch* font, BOOL bold) { put(font, u"Bold", boolean(bold)); }

double XlsGetLeft(IDispatch* range) { return numberMember<double>(range, u"Left", VT_R8, &VARIANT::dblVal, 0.0); }

double XlsGetTop(IDispatch* range) { return numberMember<double>(range, u"Top", VT_R8, &VARIANT::dblVal, 0.0); }

IDispatch* XlsGetShapes(IDispatch* worksheet) { return objectMember(worksheet, u"Shapes", DISPATCH_PROPERTYGET); }

IDispatch* XlsAddPicture(IDispatch* shapes, const QString& fileName, float left, float top, float width,
                         float height) {
    // The integers 0 and 1 are LinkToFile and SaveWithDocument, so the picture is embedded rather
    // than linked.
    return objectMember(shapes, u"AddPicture", DISPATCH_METHOD,
                        {text(fileName), integer(0), integer(1), r4(left), r4(top), r4(width), r4(height)});
}

void XlsScaleHeight(IDispatch* shape, double factor) {
    // Because the scale is relative to the original size, a factor of 1.0 restores the picture's
    // own size, whatever its current size.
    method(shape, u"ScaleHeight", {r8(factor), integer(kXlsMsoTrue)});
}

void XlsScaleWidth(IDispatch* shape, double factor) {
    method(shape, u"ScaleWidth", {r8(factor), integer(kXlsMsoTrue)});
}

// The Office TRUE is sent as VT_INT, not VT_BOOL. Width or height set after this keep the
// picture's proportions.
void XlsSetLockAspectRatio(IDispatch* shape) { put(shape, u"LockAspectRatio", integer(kXlsMsoTrue)); }

float XlsGetWidth(IDispatch* shape) { return numberMember<float>(shape, u"Width", VT_R4, &VARIANT::fltVal, 0.0f); }

float XlsGetHeight(IDispatch* shape) { return numberMember<float>(shape, u"Height", VT_R4, &VARIANT::fltVal, 0.0f); }

void XlsSetWidth(IDispatch* shape, double width) { put(shape, u"Width", r8(width)); }

void XlsSetHeight(IDispatch* shape, double height) { put(shape, u"Height", r8(height)); }

void XlsActivate(IDispatch* sheet) { method(sheet, u"Activate"); }

HRESULT XlsSaveWorkbook(IDispatch* workbook, XlsCallError* error) { return method(workbook, u"Save", {}, error); }

HRESULT XlsSaveWorkbookAs(IDispatch* workbook, const QString& fileName, XlsCallError* error) {
    return method(workbook, u"SaveAs", {text(fileName)}, error);
}

void XlsCloseWorkbook(IDispatch* workbook, SHORT saveChanges, const QString& fileName) {
    // A saveChanges of 0 closes without saving. The Filename text is sent even when empty, and
    // RouteWorkbook travels as missing.
    method(workbook, u"Close", {i2(saveChanges), text(fileName), missing()});
}

void XlsCloseWorkbooks(IDispatch* workbooks) { method(workbooks, u"Close"); }

void XlsQuit(IDispatch* application) { method(application, u"Quit"); }

HRESULT XlsCreateApplication(IDispatch** application) {
    if (!application) return E_POINTER;
    *application = nullptr;
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(u"Excel.Application", &clsid);
    if (FAILED(hr)) {
        errorBox("CLSIDFromProgID(Excel.Application)の実行に失敗しました");
        return hr;
    }
    // CLSCTX_LOCAL_SERVER runs Excel as a separate process, and on success the pointer written is
    // the caller's reference.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(application));
    if (FAILED(hr)) {
        *application = nullptr;
        errorBox("Excel.Applicationの作成に失敗しました");
        return hr;
    }
    return S_OK;
}
