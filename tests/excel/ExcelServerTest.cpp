// The server driven as the library drives Excel: registered in the temporary registry,
// created by ProgID and reached only through GetIDsOfNames + Invoke.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QJsonArray>
#include <initializer_list>
#include <vector>

#include "CheckerSupport.h"
#include "TestSupport.h"
#include "com/com.h"
#include "com/server.h"
#include "picture/ReadRecord.h"

using namespace exceltest;
namespace fs = std::filesystem;

namespace {

// An owned VARIANT.
struct Var {
    // The wrapped VARIANT starts empty and is cleared on destruction, so any BSTR or interface a
    // call writes into it is freed exactly once; copying is deleted so no two wrappers clear the
    // same contents.
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

// Builds a VT_BSTR holding a new string copied from the UTF-16 code units of s, with the length
// taken from the QString so embedded nulls survive. The VARIANT owns the string, and passing it to
// invoke is what frees it.
VARIANT text(const QString& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), UINT(s.size()));
    return v;
}
// Each scalar builder sets only the tag and its matching field, so nothing needs freeing
// afterwards.
VARIANT i4(LONG n) { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = n; return v; }
VARIANT intv(INT n) { VARIANT v; VariantInit(&v); v.vt = VT_INT; v.intVal = n; return v; }
VARIANT i2(SHORT n) { VARIANT v; VariantInit(&v); v.vt = VT_I2; v.iVal = n; return v; }
VARIANT ui4(ULONG n) { VARIANT v; VariantInit(&v); v.vt = VT_UI4; v.ulVal = n; return v; }
VARIANT r8(double d) { VARIANT v; VariantInit(&v); v.vt = VT_R8; v.dblVal = d; return v; }
VARIANT r4(float d) { VARIANT v; VariantInit(&v); v.vt = VT_R4; v.fltVal = d; return v; }
VARIANT boolean(bool b) { VARIANT v; VariantInit(&v); v.vt = VT_BOOL; v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; return v; }
// An omitted optional argument, sent the COM way as VT_ERROR with DISP_E_PARAMNOTFOUND.
VARIANT missing() { VARIANT v; VariantInit(&v); v.vt = VT_ERROR; v.scode = DISP_E_PARAMNOTFOUND; return v; }
// Adds a reference to d so the VariantClear in invoke gives back only this extra one and the
// caller's own reference survives the call.
VARIANT disp(IDispatch* d) { VARIANT v; VariantInit(&v); v.vt = VT_DISPATCH; v.pdispVal = d; d->AddRef(); return v; }

// The HRESULT of a dispatch call, and the EXCEPINFO description text when the server filled one
// in, empty otherwise.
struct CallResult {
    HRESULT hr;
    QString description;
};

// GetIDsOfNames + Invoke with the arguments in declaration order (sent reversed).
CallResult invoke(IDispatch* obj, const char16_t* name, WORD kind, std::vector<VARIANT> args, VARIANT* result) {
    // The name is resolved to a DISPID first; a name the server does not know fails here and
    // Invoke is never reached.
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = obj->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id);
    if (FAILED(hr)) return {hr, {}};
    // IDispatch expects the last argument first, so f(a, b) is sent as [b, a]. The copy shares the
    // BSTRs and interfaces of args, which is why only the copy is cleared later.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    // A property put must name its single argument DISPID_PROPERTYPUT; every other kind passes no
    // named arguments.
    DISPPARAMS params{reversed.data(), kind == DISPATCH_PROPERTYPUT ? &put : nullptr, UINT(reversed.size()),
                      kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
    EXCEPINFO ex{};
    UINT argErr = 0;
    hr = obj->Invoke(id, IID_NULL, 0x400, kind, &params, result, &ex, &argErr);
    // Every argument is freed after the call whether it succeeded or not, so each VARIANT built by
    // the helpers above is consumed by one invoke.
    for (VARIANT& v : reversed) VariantClear(&v);
    QString description;
    // The description is copied before the three EXCEPINFO strings are freed; SysFreeString
    // accepts the null ones a server leaves unset.
    if (ex.bstrDescription) description = QString::fromUtf16(ex.bstrDescription, SysStringLen(ex.bstrDescription));
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrHelpFile);
    return {hr, description};
}

// Object-valued get or method; null on failure.
IDispatch* object(IDispatch* obj, const char16_t* name, std::vector<VARIANT> args = {}, WORD kind = DISPATCH_PROPERTYGET) {
    Var r;
    // A failed call and a result that is not an object both give null, so callers learn only that
    // no object came back; r clears any non-object result.
    if (FAILED(invoke(obj, name, kind, std::move(args), &r.v).hr) || r.v.vt != VT_DISPATCH) return nullptr;
    IDispatch* d = r.v.pdispVal;
    // Marking the VARIANT empty keeps Var's destructor from releasing the interface, so the one
    // reference the server returned passes to the caller, who must release it, usually through a
    // Ref.
    r.v.vt = VT_EMPTY;
    return d;
}

HRESULT put(IDispatch* obj, const char16_t* name, VARIANT value) {
    // value is sent as the lone named DISPID_PROPERTYPUT argument and no result is asked for.
    return invoke(obj, name, DISPATCH_PROPERTYPUT, {value}, nullptr).hr;
}

HRESULT method(IDispatch* obj, const char16_t* name, std::vector<VARIANT> args = {}) {
    // Any return value is collected and discarded, so a method that returns an object does not
    // leak it.
    Var r;
    return invoke(obj, name, DISPATCH_METHOD, std::move(args), &r.v).hr;
}

// Shapes.AddPicture of the file at the sheet's top left, in its own size.
CallResult addPicture(IDispatch* shapes, const QString& path) {
    // The returned shape is released when shape leaves scope; callers keep only the HRESULT and
    // description. Left and top are zero, and so are width and height.
    Var shape;
    return invoke(shapes, u"AddPicture", DISPATCH_METHOD,
                  {text(path), intv(0), intv(1), r4(0), r4(0), r4(0), r4(0)}, &shape.v);
}

// Releases at scope end.
struct Ref {
    // The owned interface, possibly null, in which case nothing is released. The conversion
    // operator lets a Ref go wherever the helpers take an IDispatch* without giving up ownership.
    IDispatch* p;
    Ref(IDispatch* d = nullptr) : p(d) {}
    ~Ref() { if (p) p->Release(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    IDispatch* operator->() const { return p; }
    operator IDispatch*() const { return p; }
};

class ExcelServer : public ::testing::Test {
protected:
    // Registration comes first because CLSIDFromProgID resolves the ProgID through the registry it
    // writes, and COM is initialised before the lookup and the creation. A failed ASSERT leaves
    // app null.
    void SetUp() override {
        const QString lib = QString::fromStdString((testsupport::binDir() / "libExcelServer.so").string());
        ASSERT_EQ(ComRegisterServer(lib, false), S_OK);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        CLSID clsid;
        ASSERT_EQ(CLSIDFromProgID(u"Excel.Application", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK);
    }
    // Quit goes to the server before the last reference is dropped; app is null when SetUp stopped
    // before creating it.
    void TearDown() override {
        if (app) {
            method(app, u"Quit");
            app->Release();
        }
        CoUninitialize();
    }
    // A cell's range: Range(address, missing).
    IDispatch* range(IDispatch* sheet, const QString& a1) { return object(sheet, u"Range", {text(a1), missing()}); }
    // The application object made in SetUp, owned by the fixture and released in TearDown.
    IDispatch* app = nullptr;
};

TEST_F(ExcelServer, WritesAnEvidenceWorkbookThroughLateBinding) {
    const fs::path dir = testsupport::freshDir("evidence");
    // At 0.75 pt per pixel, 1000 x 500 pixels is the 750 x 375 pt the shape's size is checked
    // against.
    const fs::path png = makePng(dir / "big.png", 1000, 500);  // 750 x 375 pt

    Ref books(object(app, u"WORKBOOKS"));  // names resolve whatever their case
    ASSERT_TRUE(books.p);
    Ref book(object(books, u"Add", {i4(-4167)}, DISPATCH_METHOD));
    ASSERT_TRUE(book.p);
    Var readOnly;
    // A new workbook must report a writable VT_BOOL, not merely some zero value.
    ASSERT_EQ(invoke(book, u"ReadOnly", DISPATCH_PROPERTYGET, {}, &readOnly.v).hr, S_OK);
    EXPECT_EQ(readOnly.v.vt, VT_BOOL);
    EXPECT_EQ(readOnly.v.boolVal, VARIANT_FALSE);
    Ref sheets(object(book, u"Sheets"));
    Ref summary(object(app, u"ActiveSheet"));
    ASSERT_TRUE(sheets.p && summary.p);
    Var name;
    invoke(summary, u"Name", DISPATCH_PROPERTYGET, {}, &name.v);
    EXPECT_EQ(QString::fromUtf16(name.v.bstrVal), u"Sheet1");
    // A Japanese name is accepted, while square brackets make the put fail with a negative HRESULT
    // and the first name stays, as the dump shows.
    EXPECT_EQ(put(summary, u"Name", text(QStringLiteral("比較結果一覧"))), S_OK);
    EXPECT_LT(put(summary, u"Name", text(QStringLiteral("bad[name]"))), 0);

    {
        Ref cells(object(summary, u"Cells"));
        // Cells covers the whole summary sheet, so this sets the width of every one of its columns
        // at once.
        EXPECT_EQ(put(cells, u"ColumnWidth", r8(3.0)), S_OK);
        Ref b2(range(summary, "B2"));
        // A formula-like string put through Value2 must be stored as text: the dump expects it
        // back unchanged with type s. The lower-case property name resolves like Value2.
        EXPECT_EQ(put(b2, u"value2", text("=cmd|' /C calc'!A0")), S_OK);
        Ref font(object(b2, u"Font"));
        // Colours go in as 0x00BBGGRR, so 255 is pure red and reads back as FFFF0000.
        EXPECT_EQ(put(font, u"Color", ui4(255)), S_OK);
        EXPECT_EQ(put(font, u"Bold", boolean(true)), S_OK);
        Ref fill(range(summary, "B5:I5"));
        Ref interior(object(fill, u"Interior"));
        // 0xF1D9C5 read as BGR is red C5, green D9, blue F1, so the reader expects FFC5D9F1 on C5,
        // a cell inside B5:I5.
        EXPECT_EQ(put(interior, u"Color", ui4(0xF1D9C5)), S_OK);
        Ref g1(range(summary, "G1"));
        // The text format is set before the value so that 0001 is kept as text with its leading
        // zeros.
        EXPECT_EQ(put(g1, u"NumberFormatLocal", text("@")), S_OK);
        EXPECT_EQ(put(g1, u"Value2", text("0001")), S_OK);
        EXPECT_FALSE(range(summary, "XFE1"));  // beyond the sheet
    }

    // A second sheet after the last one: Sheets.Add(missing, last, 1, -4167).
    Var count;
    // Count must be VT_I4 because its lVal goes straight to Item as the one-based index of the
    // last sheet.
    ASSERT_EQ(invoke(sheets, u"Count", DISPATCH_PROPERTYGET, {}, &count.v).hr, S_OK);
    ASSERT_EQ(count.v.vt, VT_I4);
    Ref last(object(sheets, u"Item", {i4(count.v.lVal)}));
    ASSERT_TRUE(last.p);
    // disp gives this call its own reference to last, so last's Ref still owns one afterwards.
    Ref detail(object(sheets, u"Add", {missing(), disp(last), i4(1), i4(-4167)}, DISPATCH_METHOD));
    ASSERT_TRUE(detail.p);
    EXPECT_EQ(put(detail, u"Name", text(QStringLiteral("エビデンス"))), S_OK);
    EXPECT_LT(put(detail, u"Name", text(QStringLiteral("比較結果一覧"))), 0);  // taken by another sheet

    // Widening column A moves every cell to its right, which is why K8's position is read only
    // after this.
    Ref colA(range(detail, "A:A"));
    EXPECT_EQ(put(colA, u"ColumnWidth", r8(16.0)), S_OK);
    Ref k8(range(detail, "K8"));
    Var left, top;
    ASSERT_EQ(invoke(k8, u"Left", DISPATCH_PROPERTYGET, {}, &left.v).hr, S_OK);
    ASSERT_EQ(invoke(k8, u"Top", DISPATCH_PROPERTYGET, {}, &top.v).hr, S_OK);
    ASSERT_EQ(left.v.vt, VT_R8);
    // Column A at width 16 spans 87.75 pt and each of the nine default columns B to J 48 pt, so K
    // starts at 519.75 pt; rows 1 to 7 at 15 pt each give the top of 105 pt.
    EXPECT_DOUBLE_EQ(left.v.dblVal, 87.75 + 9 * 48.0);
    EXPECT_DOUBLE_EQ(top.v.dblVal, 105.0);

    Ref shapes(object(detail, u"Shapes"));
    // The picture is anchored at K8's own position, narrowed to the float type the call takes.
    Ref shape(object(shapes, u"AddPicture",
                     {text(QString::fromStdString(png.string())), intv(0), intv(1), r4(float(left.v.dblVal)),
                      r4(float(top.v.dblVal)), r4(0), r4(0)},
                     DISPATCH_METHOD));
    ASSERT_TRUE(shape.p);
    // Scaling both axes by 1.0 against the original picture gives the 750 pt width read below.
    EXPECT_EQ(method(shape, u"ScaleHeight", {r8(1.0), intv(-1)}), S_OK);
    EXPECT_EQ(method(shape, u"ScaleWidth", {r8(1.0), intv(-1)}), S_OK);
    // With the aspect ratio locked, setting Width to 432 pt scales Height to 432 x 375 / 750 = 216
    // pt.
    EXPECT_EQ(put(shape, u"LockAspectRatio", intv(-1)), S_OK);
    Var width;
    ASSERT_EQ(invoke(shape, u"Width", DISPATCH_PROPERTYGET, {}, &width.v).hr, S_OK);
    // Shape sizes come back as VT_R4, so the float field is the one read.
    ASSERT_EQ(width.v.vt, VT_R4);
    EXPECT_FLOAT_EQ(width.v.fltVal, 750.f);
    EXPECT_EQ(put(shape, u"Width", r8(432.0)), S_OK);
    Var height;
    invoke(shape, u"Height", DISPATCH_PROPERTYGET, {}, &height.v);
    EXPECT_FLOAT_EQ(height.v.fltVal, 216.f);
    // A path with no file behind it must give no shape.
    Ref notPicture(object(shapes, u"AddPicture",
                          {text(QString::fromStdString((dir / "none.png").string())), intv(0), intv(1), r4(0), r4(0),
                           r4(0), r4(0)},
                          DISPATCH_METHOD));
    EXPECT_FALSE(notPicture.p);

    // Activating the first sheet again by name makes it the saved active sheet, index 0 in the
    // dump.
    Ref again(object(sheets, u"Item", {text(QStringLiteral("比較結果一覧"))}));
    EXPECT_EQ(method(again, u"Activate"), S_OK);

    const fs::path target = dir / "result";
    // The target has no extension; the server writes result.xlsx, the path the refused save and
    // the dump then use.
    EXPECT_EQ(method(book, u"SaveAs", {text(QString::fromStdString(target.string()))}), S_OK);
    // Saving onto an existing file fails and says why.
    const CallResult refused = invoke(book, u"SaveAs", DISPATCH_METHOD,
                                      {text(QString::fromStdString((dir / "result.xlsx").string()))}, nullptr);
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_FALSE(refused.description.isEmpty());
    EXPECT_EQ(method(book, u"Close", {i2(0), text(""), missing()}), S_OK);
    EXPECT_EQ(method(books, u"Close"), S_OK);

    const QJsonObject d = dumpWorkbook(dir / "result.xlsx");
    ASSERT_FALSE(d.contains("error")) << d["error"].toString().toStdString();
    EXPECT_EQ(sheetNames(d), (QStringList{QStringLiteral("比較結果一覧"), QStringLiteral("エビデンス")}));
    EXPECT_EQ(d["active"].toInt(), 0);
    const QJsonObject cells = sheetNamed(d, QStringLiteral("比較結果一覧"))["cells"].toObject();
    EXPECT_EQ(cells["B2"].toObject()["value"].toString(), u"=cmd|' /C calc'!A0");
    EXPECT_EQ(cells["B2"].toObject()["type"].toString(), u"s");
    EXPECT_TRUE(cells["B2"].toObject()["bold"].toBool());
    EXPECT_EQ(cells["B2"].toObject()["color"].toString(), u"FFFF0000");
    EXPECT_EQ(cells["C5"].toObject()["fill"].toString(), u"FFC5D9F1");
    EXPECT_EQ(cells["G1"].toObject()["format"].toString(), u"@");
    EXPECT_EQ(cells["G1"].toObject()["value"].toString(), u"0001");
    const QJsonObject evidence = sheetNamed(d, QStringLiteral("エビデンス"));
    // The width read back is 16.7109375 rather than the 16 put, so the stored width is not the
    // given value as is.
    EXPECT_DOUBLE_EQ(evidence["columns"].toObject()["A"].toObject()["width"].toDouble(), 16.7109375);
    const QJsonArray images = evidence["images"].toArray();
    ASSERT_EQ(images.size(), 1);
    // Anchors are zero-based: column K is 10 and row 8 is 7.
    EXPECT_EQ(images[0].toObject()["col"].toInt(), 10);
    EXPECT_EQ(images[0].toObject()["row"].toInt(), 7);
    // Extents are in EMU, 12700 per point: 432 pt is 5486400 and 216 pt is 2743200.
    EXPECT_EQ(images[0].toObject()["cx"].toInt(), 432 * 12700);
    EXPECT_EQ(images[0].toObject()["cy"].toInt(), 216 * 12700);
}

// Range, Font and Interior objects are reused once released: one still referenced keeps
// its cells, a reused one writes only to its new cells, and one may outlive the
// worksheet object it came from.
TEST_F(ExcelServer, ReusedCellObjectsKeepTheirOwnCellsAndCounts) {
    const fs::path dir = testsupport::freshDir("reuse");
    Ref books(object(app, u"Workbooks"));
    Ref book(object(books, u"Add", {i4(-4167)}, DISPATCH_METHOD));
    ASSERT_TRUE(book.p);
    // sheet is a raw pointer rather than a Ref so the test can drop it by hand while a range taken
    // from it is still in use.
    IDispatch* sheet = object(app, u"ActiveSheet");
    ASSERT_TRUE(sheet);

    IDispatch* held = range(sheet, "A1");
    ASSERT_TRUE(held);
    // A fresh range starts with one reference; AddRef returning 2 pins that count exactly.
    EXPECT_EQ(held->AddRef(), 2u);
    IDispatch* asDispatch = nullptr;
    // QueryInterface for IDispatch must return the same pointer and add a reference, taking the
    // count to 3 before the Release back to 2.
    ASSERT_EQ(held->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&asDispatch)), S_OK);
    EXPECT_EQ(asDispatch, held);
    EXPECT_EQ(asDispatch->Release(), 2u);
    EXPECT_EQ(held->Release(), 1u);

    for (const char* a1 : {"C3", "D4", "C3"}) {  // each released at once, so reused
        Ref r(range(sheet, a1));
        // The still-held A1 object is never handed out again, even though released objects are
        // reused across the three iterations.
        EXPECT_NE(r.p, held);
        // Each cell gets its own address in lower case, so a write landing through another cell's
        // object shows as a wrong value.
        EXPECT_EQ(put(r, u"Value2", text(QString::fromLatin1(a1).toLower())), S_OK);
    }
    // After the reuse above, the held object must still write to A1.
    EXPECT_EQ(put(held, u"Value2", text("kept")), S_OK);
    EXPECT_EQ(held->Release(), 0u);
    {
        IDispatch* b1 = range(sheet, "B1");
        ASSERT_TRUE(b1);
        Ref font(object(b1, u"Font"));
        Ref fill(object(b1, u"Interior"));
        EXPECT_EQ(b1->Release(), 0u);  // the font and interior keep the cells of their released range
        // F6 may take over B1's released object; the font and fill writes that follow must still
        // reach B1, and F6 must not turn bold.
        Ref other(range(sheet, "F6"));
        EXPECT_EQ(put(other, u"Value2", text("f6")), S_OK);
        EXPECT_EQ(put(font, u"Bold", boolean(true)), S_OK);
        EXPECT_EQ(put(fill, u"Color", ui4(0xF1D9C5)), S_OK);
    }
    IDispatch* late = range(sheet, "E5");
    ASSERT_TRUE(late);
    sheet->Release();  // the caller's last reference to the worksheet object
    // The range keeps working after its worksheet object has gone.
    EXPECT_EQ(put(late, u"Value2", text("late")), S_OK);
    EXPECT_EQ(late->Release(), 0u);

    const fs::path target = dir / "reuse.xlsx";
    EXPECT_EQ(method(book, u"SaveAs", {text(QString::fromStdString(target.string()))}), S_OK);
    EXPECT_EQ(method(book, u"Close", {i2(0), text(""), missing()}), S_OK);
    const QJsonObject d = dumpWorkbook(target);
    ASSERT_FALSE(d.contains("error")) << d["error"].toString().toStdString();
    const QJsonObject cells = sheetNamed(d, QStringLiteral("Sheet1"))["cells"].toObject();
    const auto value = [&](const char* a1) { return cells[a1].toObject()["value"].toString(); };
    EXPECT_EQ(value("A1"), u"kept");
    EXPECT_EQ(value("C3"), u"c3");
    EXPECT_EQ(value("D4"), u"d4");
    EXPECT_EQ(value("E5"), u"late");
    EXPECT_EQ(value("F6"), u"f6");
    EXPECT_TRUE(cells["B1"].toObject()["bold"].toBool());
    EXPECT_EQ(cells["B1"].toObject()["fill"].toString(), u"FFC5D9F1");
    EXPECT_FALSE(cells["A1"].toObject()["bold"].toBool());
    EXPECT_FALSE(cells["F6"].toObject()["bold"].toBool());
}

TEST_F(ExcelServer, OpenReportsReadOnlyAndFailsOnLegacyFiles) {
    const fs::path dir = testsupport::freshDir("open");
    Ref books(object(app, u"Workbooks"));
    {
        Ref book(object(books, u"Add", {i4(-4167)}, DISPATCH_METHOD));
        // The block releases the book's Ref without closing it, so it still counts among the open
        // workbooks later.
        ASSERT_EQ(method(book, u"SaveAs", {text(QString::fromStdString((dir / "shared").string()))}), S_OK);
    }
    // A lock file beside the workbook makes the next Open report it read-only.
    testsupport::writeFile(dir / ".~lock.shared.xlsx#", "someone");
    Ref opened(object(books, u"Open", {text(QString::fromStdString((dir / "shared.xlsx").string()))}, DISPATCH_METHOD));
    ASSERT_TRUE(opened.p);
    Var ro;
    invoke(opened, u"ReadOnly", DISPATCH_PROPERTYGET, {}, &ro.v);
    // Any nonzero boolVal counts as read-only, and Save on a read-only book must fail.
    EXPECT_NE(ro.v.boolVal, VARIANT_FALSE);
    EXPECT_LT(method(opened, u"Save"), 0);

    // A .xls of those eight leading bytes and 1024 zeros must be refused by Open.
    testsupport::writeFile(dir / "old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1024, '\0'));
    Ref legacy(object(books, u"Open", {text(QString::fromStdString((dir / "old.xls").string()))}, DISPATCH_METHOD));
    EXPECT_FALSE(legacy.p);
    Var n;
    invoke(books, u"Count", DISPATCH_PROPERTYGET, {}, &n.v);
    // Two workbooks remain, the added one and the read-only one; the refused Open added none.
    EXPECT_EQ(n.v.lVal, 2);
}

}  // namespace

TEST_F(ExcelServer, PicturesAlreadyCompressedAreStoredAsTheyAreAndABitmapBecomesAPngOfTheSamePixels) {
    const fs::path dir = testsupport::freshDir("pictures");
    const fs::path png = makePng(dir / "a.png", 300, 200);
    QImage bitmap(64, 48, QImage::Format_RGB32);
    // Channels come from the coordinates, x * 4, y * 5 and (x xor y) * 3, each within 0 to 255 for
    // 64 x 48, so any change of pixel order or value fails the pixel comparison.
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) bitmap.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
    ASSERT_TRUE(bitmap.save(QString::fromStdString((dir / "b.bmp").string()), "BMP"));
    // The pictures wait in the temporary folder until the save, and leave nothing there.
    const fs::path temp = dir / "temp";
    fs::create_directories(temp);
    // The old TMPDIR is kept so it can be put back once every workbook is closed.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(temp.string()));
    {
        Ref books(object(app, u"Workbooks"));
        Ref book(object(books, u"Add", {i4(-4167)}, DISPATCH_METHOD));
        Ref sheet(object(app, u"ActiveSheet"));
        Ref shapes(object(sheet, u"Shapes"));
        ASSERT_TRUE(shapes.p);
        for (const char* file : {"a.png", "b.bmp"}) {
            Ref shape(object(shapes, u"AddPicture",
                             {text(QString::fromStdString((dir / file).string())), intv(0), intv(1), r4(0), r4(0), r4(0),
                              r4(0)},
                             DISPATCH_METHOD));
            ASSERT_TRUE(shape.p) << file;
        }
        // Before the save the pictures' files must already be in the temporary folder.
        EXPECT_FALSE(fs::is_empty(temp));
        EXPECT_EQ(method(book, u"SaveAs", {text(QString::fromStdString((dir / "out.xlsx").string()))}), S_OK);
        EXPECT_EQ(method(book, u"Close", {i2(0), text(""), missing()}), S_OK);
        {  // a workbook closed unsaved
            // A picture added to a workbook closed without saving must leave nothing behind
            // either.
            Ref unsaved(object(books, u"Add", {i4(-4167)}, DISPATCH_METHOD));
            Ref unsavedShapes(object(Ref(object(app, u"ActiveSheet")), u"Shapes"));
            Ref shape(object(unsavedShapes, u"AddPicture",
                             {text(QString::fromStdString((dir / "b.bmp").string())), intv(0), intv(1), r4(0), r4(0),
                              r4(0), r4(0)},
                             DISPATCH_METHOD));
            ASSERT_TRUE(shape.p);
            EXPECT_EQ(method(unsaved, u"Close", {i2(0), text(""), missing()}), S_OK);
        }
        EXPECT_EQ(method(books, u"Close"), S_OK);
    }
    qputenv("TMPDIR", oldTemp);
    // With every workbook closed, the temporary folder must be empty again.
    EXPECT_TRUE(fs::is_empty(temp));

    // Each media part: how it is packed, whether its bytes are a.png's, whether its pixels are b.bmp's.
    const QByteArray media = testsupport::runChecker(QStringLiteral("-c"), {QStringLiteral(R"(
import sys, zipfile, io
from PIL import Image
z = zipfile.ZipFile(sys.argv[1])
png = open(sys.argv[2], 'rb').read()
bmp = Image.open(sys.argv[3]).convert('RGB')
for i in sorted(z.infolist(), key=lambda i: i.filename):
    if i.filename.startswith('xl/media/'):
        data = z.read(i)
        img = Image.open(io.BytesIO(data))
        same = img.format == 'PNG' and img.convert('RGB').tobytes() == bmp.tobytes()
        print(i.filename, i.compress_type, data == png, same)
)"),
             QString::fromStdString((dir / "out.xlsx").string()), QString::fromStdString(png.string()),
             QString::fromStdString((dir / "b.bmp").string())});
    // Compression type 0 is zipfile's ZIP_STORED, so both parts are stored uncompressed. image1 is
    // a.png byte for byte; image2 is a PNG of the bitmap's pixels, not its bytes.
    EXPECT_EQ(QString::fromUtf8(media), u"xl/media/image1.png 0 True False\nxl/media/image2.png 0 False True\n");
}

// A picture the comparison has read is placed by the comparison's verdict on that very file,
// not decoded again: a file refused there is refused here, for the same reason (its working
// memory too), one a viewer would show otherwise than decoded (more frames, colour indices past
// its table) is placed as PNG of its pixels. A file replaced or changed since is read again.
TEST_F(ExcelServer, PicturesArePlacedByTheVerdictOnTheirFileUnchangedSince) {
    const fs::path dir = testsupport::freshDir("verdicts");
    using picture::ImageReadResult;
    // Each case names a file, the verdict recorded for it, what happens to it after the verdict,
    // and whether AddPicture must place it.
    const struct {
        const char* file;
        ImageReadResult result;
        bool shownAsDecoded;
        const char* change;  // after the verdict: "replaced" by another file, "grown" by a byte
        bool placed;
        qint64 memoryNeeded = 0;  // TooLarge for the working memory decoding needs
    } cases[] = {
        {"shown.png", ImageReadResult::Ok, true, "", true},
        {"framed.png", ImageReadResult::Ok, false, "", true},
        {"refused.png", ImageReadResult::Unreadable, true, "", false},
        {"replaced.png", ImageReadResult::Unreadable, true, "replaced", true},
        {"grown.png", ImageReadResult::Unreadable, true, "grown", true},
        {"heavy.png", ImageReadResult::TooLarge, true, "", false, 1'350'000'000},
    };
    for (const auto& c : cases) {
        // Every file is a readable 30 x 20 PNG, so a refusal can only come from the recorded
        // verdict, not from decoding.
        const fs::path file = makePng(dir / c.file, 30, 20);
        // The verdict is keyed by the stamp taken now; a file that no longer matches its stamp
        // later is read again.
        const auto stamp = picture::StampOfFile(QString::fromStdString(file.string()));
        ASSERT_TRUE(stamp) << c.file;
        picture::RememberVerdict(*stamp, {c.result, QSize(30, 20), "png", true, c.shownAsDecoded, c.memoryNeeded});
        // Another PNG renamed over the path is a different file, so the Unreadable verdict no
        // longer applies and it is placed.
        if (std::string(c.change) == "replaced") fs::rename(makePng(dir / "other.png", 30, 20), file);
        // One appended zero byte changes the file so it no longer matches its stamp, yet it still
        // decodes.
        if (std::string(c.change) == "grown") testsupport::writeFile(file, testsupport::readFile(file) + '\0');
    }
    {
        Ref books(object(app, u"Workbooks"));
        Ref book(object(books, u"Add", {i4(-4167)}, DISPATCH_METHOD));
        Ref shapes(object(Ref(object(app, u"ActiveSheet")), u"Shapes"));
        ASSERT_TRUE(shapes.p);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file);
            const QString path = QString::fromStdString((dir / c.file).string());
            const CallResult call = addPicture(shapes, path);
            EXPECT_EQ(call.hr, c.placed ? S_OK : DISP_E_EXCEPTION);
            if (!c.placed && !c.memoryNeeded) EXPECT_EQ(call.description, QStringLiteral("画像(%1)を読み込めません").arg(path));
            // 1'350'000'000 bytes appears as 1350 megabytes, a million bytes each.
            if (c.memoryNeeded)  // the verdict's reason, not a pixel limit the picture is under
                EXPECT_TRUE(call.description.contains(QStringLiteral("(30×20ピクセル、展開に必要な作業メモリ1350メガバイト、")))
                    << call.description.toStdString();
        }
        EXPECT_EQ(method(book, u"SaveAs", {text(QString::fromStdString((dir / "out.xlsx").string()))}), S_OK);
        EXPECT_EQ(method(book, u"Close", {i2(0), text(""), missing()}), S_OK);
    }
    // Each media part: whether its bytes are its file's, whether its pixels are.
    const QByteArray media = testsupport::runChecker(QStringLiteral("-c"), {QStringLiteral(R"(
import sys, zipfile, io
from PIL import Image
z = zipfile.ZipFile(sys.argv[1])
parts = sorted((i.filename for i in z.infolist() if i.filename.startswith('xl/media/')))
for part, name in zip(parts, sys.argv[2:]):
    data, file = z.read(part), open(name, 'rb').read()
    same = Image.open(io.BytesIO(data)).convert('RGB').tobytes() == Image.open(name).convert('RGB').tobytes()
    print(part, data == file, same)
)"),
             QString::fromStdString((dir / "out.xlsx").string()), QString::fromStdString((dir / "shown.png").string()),
             QString::fromStdString((dir / "framed.png").string()), QString::fromStdString((dir / "replaced.png").string()),
             QString::fromStdString((dir / "grown.png").string())});
    // refused.png and heavy.png add no parts, so the four parts pair in order with shown, framed,
    // replaced and grown. shown and replaced keep their bytes, framed becomes a PNG of its pixels,
    // and grown's part has its pixels but not its current bytes.
    EXPECT_EQ(media.toStdString(), "xl/media/image1.png True True\nxl/media/image2.png False True\n"
                                   "xl/media/image3.png True True\nxl/media/image4.png False True\n");
}

// A picture is read as the comparison reads it: one it cannot read, or one
// over the size ceiling, fails the call with the reason, naming the file.
TEST_F(ExcelServer, PicturesTheReaderRefusesFailWithTheReasonNamingTheFile) {
    const fs::path dir = testsupport::freshDir("refused");
    testsupport::writeFile(dir / "text.png", "not a picture\n");
    // big.png declares 20000 x 20000 pixels, which the message must report along with the ceiling.
    testsupport::writeFile(dir / "big.png", testsupport::pngOfSizeOnly(20000, 20000).toStdString());
    // A bitmap with its pixel data cut short is refused like any unreadable file.
    fs::copy_file(fs::path(MOBRIX_SOURCE_DIR) / "tests/image/fixtures/image-truncated-pixel-data.bmp", dir / "cut.bmp");
    Ref books(object(app, u"Workbooks"));
    Ref book(object(books, u"Add", {i4(-4167)}, DISPATCH_METHOD));
    Ref shapes(object(Ref(object(app, u"ActiveSheet")), u"Shapes"));
    ASSERT_TRUE(shapes.p);
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"none.png", "を読み込めません"},
        {"text.png", "を読み込めません"},
        {"cut.bmp", "を読み込めません"},
        {"big.png", "は大きすぎて読み込めません(20000×20000ピクセル、上限"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QString::fromStdString((dir / c.file).string());
        const CallResult call = addPicture(shapes, path);
        // Each case fails with an exception whose description starts with the path inside the
        // picture message, followed by the case's reason.
        EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
        EXPECT_TRUE(call.description.startsWith(QStringLiteral("画像(%1)%2").arg(path, QString::fromUtf8(c.reason))))
            << call.description.toStdString();
    }
    Var count;
    invoke(shapes, u"Count", DISPATCH_PROPERTYGET, {}, &count.v);
    // No refused call may leave a shape behind.
    EXPECT_EQ(count.v.lVal, 0);
    EXPECT_EQ(method(book, u"Close", {i2(0), text(""), missing()}), S_OK);
}

// A result bitmap of a 12000 x 9000 pair (324 MB, above the old 256 MB cap) is
// placed; the comparison has raised the process's image allocation limit by then.
TEST_F(ExcelServer, ResultBitmapOfALargePairIsPlaced) {
    const fs::path dir = testsupport::freshDir("large");
    const int width = 12000, height = 9000;
    // Rows are padded to four bytes: 12000 x 3 = 36000 is already a multiple of 4, so the pixels
    // take 36000 x 9000 = 324000000 bytes.
    const quint32 rowBytes = (width * 3 + 3) & ~3u, pixelBytes = rowBytes * height;
    std::string header(54, '\0');
    // Writes v little-endian into the header; inside this test it hides the put helper.
    const auto put = [&](int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i) header[at + i] = char(v >> (8 * i));
    };
    header[0] = 'B', header[1] = 'M';
    // Fills a 14-byte file header and a 40-byte info header: file size, pixel offset 54, header
    // size 40, width, height, one plane, 24 bits per pixel and the pixel size.
    put(2, 54 + pixelBytes, 4), put(10, 54, 4), put(14, 40, 4), put(18, width, 4), put(22, height, 4);
    put(26, 1, 2), put(28, 24, 2), put(34, pixelBytes, 4);
    testsupport::writeFile(dir / "1_a_result.bmp", header);
    fs::resize_file(dir / "1_a_result.bmp", 54 + pixelBytes);  // black rows, sparse on disk
    // QImageReader's limit is in megabytes; 1100 lets the 324 MB bitmap through, and the old limit
    // is restored once the workbook is closed.
    const int oldLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1100);
    {
        Ref books(object(app, u"Workbooks"));
        Ref book(object(books, u"Add", {i4(-4167)}, DISPATCH_METHOD));
        Ref shapes(object(Ref(object(app, u"ActiveSheet")), u"Shapes"));
        Ref shape(object(shapes, u"AddPicture",
                         {text(QString::fromStdString((dir / "1_a_result.bmp").string())), intv(0), intv(1), r4(0),
                          r4(0), r4(0), r4(0)},
                         DISPATCH_METHOD));
        EXPECT_TRUE(shape.p);
        EXPECT_EQ(method(book, u"SaveAs", {text(QString::fromStdString((dir / "out.xlsx").string()))}), S_OK);
        EXPECT_EQ(method(book, u"Close", {i2(0), text(""), missing()}), S_OK);
    }
    QImageReader::setAllocationLimit(oldLimit);
}
