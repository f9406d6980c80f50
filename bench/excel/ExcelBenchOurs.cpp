// Writes ROWS x 4 text cells through the server exactly as the library does: for every
// cell GetIDsOfNames + Invoke of Range, then of Value2, then Release; then SaveAs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "com/com.h"
#include "com/server.h"

namespace {

HRESULT call(IDispatch* obj, const char16_t* name, WORD kind, std::vector<VARIANT> args, VARIANT* result) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = obj->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), kind == DISPATCH_PROPERTYPUT ? &put : nullptr, UINT(reversed.size()),
                      kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
    hr = obj->Invoke(id, IID_NULL, 0x400, kind, &params, result, nullptr, nullptr);
    for (VARIANT& v : reversed) VariantClear(&v);
    return hr;
}

VARIANT text(const std::u16string& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(s.data(), UINT(s.size()));
    return v;
}

IDispatch* get(IDispatch* obj, const char16_t* name, std::vector<VARIANT> args = {}, WORD kind = DISPATCH_PROPERTYGET) {
    VARIANT r;
    VariantInit(&r);
    if (FAILED(call(obj, name, kind, std::move(args), &r)) || r.vt != VT_DISPATCH) return nullptr;
    return r.pdispVal;
}

VARIANT missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: excel_bench_ours OUTPUT.xlsx [ROWS]\n");
        return 2;
    }
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    QTemporaryDir registry;  // never the user's own registry
    if (!std::getenv("MOBRIX_REGISTRY_DIR")) setenv("MOBRIX_REGISTRY_DIR", registry.path().toUtf8().constData(), 1);
    if (ComRegisterServer(QString::fromUtf8(EXCEL_SERVER_PATH), false) != S_OK) return 1;
    CoInitialize(nullptr);
    CLSID clsid;
    IDispatch* app = nullptr;
    if (CLSIDFromProgID(u"Excel.Application", &clsid) != S_OK ||
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&app)) != S_OK)
        return 1;
    IDispatch* books = get(app, u"Workbooks");
    VARIANT templ;
    VariantInit(&templ);
    templ.vt = VT_I4;
    templ.lVal = -4167;
    IDispatch* book = get(books, u"Add", {templ}, DISPATCH_METHOD);
    IDispatch* sheet = get(app, u"ActiveSheet");
    if (!sheet) return 1;

    const auto start = std::chrono::steady_clock::now();
    const char* columns[] = {"A", "B", "C", "D"};
    for (long r = 1; r <= rows; ++r) {
        for (int c = 0; c < 4; ++c) {
            const std::string row = std::to_string(r);
            IDispatch* range = get(sheet, u"Range", {text(u16(columns[c] + row)), missing()});
            if (!range) return 1;
            call(range, u"Value2", DISPATCH_PROPERTYPUT, {text(u16("text " + row + "/" + std::to_string(c)))}, nullptr);
            range->Release();
        }
    }
    const auto filled = std::chrono::steady_clock::now();
    VARIANT name = text(u16(argv[1]));
    if (FAILED(call(book, u"SaveAs", DISPATCH_METHOD, {name}, nullptr))) return 1;
    const auto saved = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(saved - start).count();
    std::printf("ours: %ld cells in %.2f s (fill %.2f s, save %.2f s): %.0f cells/s\n", rows * 4, seconds,
                std::chrono::duration<double>(filled - start).count(), std::chrono::duration<double>(saved - filled).count(),
                rows * 4 / seconds);
    sheet->Release();
    book->Release();
    call(books, u"Close", DISPATCH_METHOD, {}, nullptr);
    books->Release();
    call(app, u"Quit", DISPATCH_METHOD, {}, nullptr);
    app->Release();
    CoUninitialize();
    return 0;
}
