// The automation objects: Application, Workbooks, Workbook, Sheets, Worksheet,
// Range, Font, Interior, Shapes, Shape. Each holds shared references to the
// workbook core it works on, so it stays valid while referenced.
#pragma once

#include <memory>
#include <vector>

#include "server/Dispatch.h"

EXCEL_INTERFACE(IXlApplication, 0x6E1C0A01, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x01)
EXCEL_INTERFACE(IXlWorkbooks, 0x6E1C0A02, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x02)
EXCEL_INTERFACE(IXlWorkbook, 0x6E1C0A03, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x03)
EXCEL_INTERFACE(IXlSheets, 0x6E1C0A04, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x04)
EXCEL_INTERFACE(IXlWorksheet, 0x6E1C0A05, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x05)
EXCEL_INTERFACE(IXlRange, 0x6E1C0A06, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x06)
EXCEL_INTERFACE(IXlFont, 0x6E1C0A07, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x07)
EXCEL_INTERFACE(IXlInterior, 0x6E1C0A08, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x08)
EXCEL_INTERFACE(IXlShapes, 0x6E1C0A09, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x09)
EXCEL_INTERFACE(IXlShape, 0x6E1C0A0A, 0x52D4, 0x4C1B, 0x9A, 0x10, 0x3B, 0x7D, 0x21, 0x5E, 0x80, 0x0A)

// {8B3F6D2E-4A71-4C59-B0E3-5D2A9C7E1F40}
inline constexpr CLSID CLSID_ExcelApplication{0x8B3F6D2E, 0x4A71, 0x4C59, {0xB0, 0xE3, 0x5D, 0x2A, 0x9C, 0x7E, 0x1F, 0x40}};

namespace excel::server {

// What the application holds: its open workbooks, the last one opened or added being active.
struct AppState {
    std::vector<std::shared_ptr<Workbook>> workbooks;
    std::shared_ptr<Workbook> active;
    void close(const std::shared_ptr<Workbook>& wb);
};

#define EXCEL_INVOKE HRESULT invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)

class Application : public DispatchObject<Application, IXlApplication> {
public:
    EXCEL_INVOKE;
    std::shared_ptr<AppState> state = std::make_shared<AppState>();
};

class Workbooks : public DispatchObject<Workbooks, IXlWorkbooks> {
public:
    EXCEL_INVOKE;
    std::shared_ptr<AppState> state;
};

class WorkbookObject : public DispatchObject<WorkbookObject, IXlWorkbook> {
public:
    EXCEL_INVOKE;
    std::shared_ptr<AppState> state;
    std::shared_ptr<Workbook> workbook;
};

class Sheets : public DispatchObject<Sheets, IXlSheets> {
public:
    EXCEL_INVOKE;
    std::shared_ptr<Workbook> workbook;
};

class Worksheet : public DispatchObject<Worksheet, IXlWorksheet> {
public:
    EXCEL_INVOKE;
    std::shared_ptr<Workbook> workbook;
    std::shared_ptr<Sheet> sheet;
};

// The base of the objects that work on a block of cells of one sheet.
template <class Derived, class Interface>
class CellsObject : public DispatchObject<Derived, Interface> {
public:
    std::shared_ptr<Workbook> workbook;
    std::shared_ptr<Sheet> sheet;
    CellRange cells;
};

class Range : public CellsObject<Range, IXlRange> {
public:
    EXCEL_INVOKE;
};

class Font : public CellsObject<Font, IXlFont> {
public:
    EXCEL_INVOKE;
};

class Interior : public CellsObject<Interior, IXlInterior> {
public:
    EXCEL_INVOKE;
};

class Shapes : public DispatchObject<Shapes, IXlShapes> {
public:
    EXCEL_INVOKE;
    std::shared_ptr<Workbook> workbook;
    std::shared_ptr<Sheet> sheet;
};

class Shape : public DispatchObject<Shape, IXlShape> {
public:
    EXCEL_INVOKE;
    std::shared_ptr<Sheet> sheet;
    std::size_t index = 0;  // into the sheet's pictures, which are never removed
};

// Object factories shared by the member implementations; each returns one reference or null.
IDispatch* newWorkbookObject(const std::shared_ptr<AppState>& state, const std::shared_ptr<Workbook>& wb);
IDispatch* newSheetsObject(const std::shared_ptr<Workbook>& wb);
IDispatch* newWorksheetObject(const std::shared_ptr<Workbook>& wb, const std::shared_ptr<Sheet>& sheet);
IDispatch* newRangeObject(const std::shared_ptr<Workbook>& wb, const std::shared_ptr<Sheet>& sheet, CellRange r);
IDispatch* newShapesObject(const std::shared_ptr<Workbook>& wb, const std::shared_ptr<Sheet>& sheet);
// Our Worksheet behind an IDispatch, or null for anything else.
Worksheet* asWorksheet(IDispatch* d);

}  // namespace excel::server
