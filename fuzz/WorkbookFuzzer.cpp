// The workbook package, the way a run adds its evidence to a user's
// workbook: open the input, add a sheet, write styled cells, save, reopen.
// Checked: a workbook that saved opens again with the sheet added.
#include <QFile>

#include "FuzzSupport.h"
#include "core/Workbook.h"

using namespace excel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::WorkDir() + QStringLiteral("/book.xlsx");
    fuzz::WriteBytes(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::shared_ptr<Workbook> book;
    if (!Workbook::open(path, book).ok()) return 0;

    const int sheets = book->sheetCount();
    Sheet& sheet = *book->addSheet(sheets);
    sheet.setText(CellRange{1, 1, 1, 1}, u"比較結果");
    sheet.restyle(CellRange{1, 1, 1, 1}, book->styles(), [](Style& s) { s.bold = true; });
    sheet.restyle(CellRange{2, 1, 2, 3}, book->styles(), [](Style& s) { s.fillColor = 0xF1D9C5; });
    sheet.restyle(CellRange{3, 2, 3, 2}, book->styles(), [](Style& s) {
        s.numberFormat = QStringLiteral("0.00");
        s.fontColor = 255;
    });
    sheet.setText(CellRange{3, 2, 3, 2}, u"12.50");
    if (!book->save().ok()) return 0;
    book.reset();

    std::shared_ptr<Workbook> again;
    const Status reopened = Workbook::open(path, again);
    if (!reopened.ok()) fuzz::Fail("a saved workbook does not open again");
    if (again->sheetCount() != sheets + 1) fuzz::Fail("the added sheet is not in the saved workbook");
    return 0;
}
