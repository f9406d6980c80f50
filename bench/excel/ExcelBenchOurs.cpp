// Writes ROWS x 4 text cells through the server exactly as the library does, through its own
// Xls helpers: for every cell the address and the text as BSTRs, Range (GetIDsOfNames +
// Invoke), Value2 (GetIDsOfNames + Invoke), Release; then SaveAs.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <cstdlib>

#include <QString>
#include <QTemporaryDir>

#include "com/com.h"
#include "com/comdef.h"
#include "com/server.h"
#include "engine/excel/XlsHelpers.h"

namespace {

// A text as the library passes it: a BSTR in a variant that frees it.
_variant_t Text(const char16_t* text, std::size_t length) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text, UINT(length));
    return _variant_t(v, false);
}

// Appends the ASCII text, or the decimal number, to a buffer; returns the end.
char16_t* put(char16_t* at, const char* text) {
    while (*text) *at++ = char16_t(*text++);
    return at;
}
char16_t* put(char16_t* at, long n) {
    char16_t digits[24];
    char16_t* first = std::end(digits);
    do *--first = char16_t(u'0' + n % 10);
    while (n /= 10);
    return std::copy(first, std::end(digits), at);
}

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
    int rc = 0;
    {
        IDispatchPtr app, books, book, sheet;
        IDispatch* created = nullptr;
        if (FAILED(XlsCreateApplication(&created))) return 1;
        app.Attach(created);
        books.Attach(XlsGetWorkbooks(app));
        book.Attach(XlsAddWorkbook(books));
        sheet.Attach(XlsGetActiveSheet(app));
        if (!sheet) return 1;
        const auto start = std::chrono::steady_clock::now();
        const char* columns[] = {"A", "B", "C", "D"};
        char16_t address[32], text[64];  // as the peer formats its texts: into a buffer
        for (long r = 1; r <= rows; ++r)
            for (int c = 0; c < 4; ++c) {
                const char16_t* addressEnd = put(put(address, columns[c]), r);
                const char16_t* textEnd = put(put(put(put(text, "text "), r), "/"), long(c));
                IDispatchPtr range;
                range.Attach(XlsGetRange(sheet, Text(address, std::size_t(addressEnd - address)), vtMissing));
                if (!range) return 1;
                XlsSetValue2(range, Text(text, std::size_t(textEnd - text)));
            }
        const auto filled = std::chrono::steady_clock::now();
        if (FAILED(XlsSaveWorkbookAs(book, QString::fromLocal8Bit(argv[1])))) rc = 1;
        const auto saved = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(saved - start).count();
        std::printf("ours: %ld cells in %.2f s (fill %.2f s, save %.2f s): %.0f cells/s\n", rows * 4, seconds,
                    std::chrono::duration<double>(filled - start).count(),
                    std::chrono::duration<double>(saved - filled).count(), rows * 4 / seconds);
        XlsCloseWorkbook(book, 0, QString());
        XlsCloseWorkbooks(books);
        XlsQuit(app);
    }
    CoUninitialize();
    return rc;
}
