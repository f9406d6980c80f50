// One small function per Excel member, reached by late binding: the member's
// dispatch identifier is looked up by name (GetIDsOfNames, LOCALE_USER_DEFAULT)
// and the member is invoked through IDispatch. Arguments are listed in
// Excel's declaration order; an omitted optional argument travels as the
// missing value (VT_ERROR, DISP_E_PARAMNOTFOUND).
//
// A helper that returns an object hands out a new reference (the caller
// releases it) or nullptr. No helper throws or shows a message (except
// XlsCreateApplication): a failed lookup or call gives nullptr, 0, FALSE or
// the empty text; the two save helpers give the failing HRESULT.
#pragma once

#include <QString>

#include "com/com.h"

// Constants Excel expects.
inline constexpr LONG kXlsWBATWorksheet = -4167;  // Workbooks.Add template: one worksheet
inline constexpr LONG kXlsWorksheet = -4167;      // Sheets.Add type: worksheet
inline constexpr INT kXlsMsoTrue = -1;            // the Office boolean TRUE
inline constexpr ULONG kXlsColorRed = 255;        // font colour red (blue-green-red order)
inline constexpr ULONG kXlsColorHeader = 0xF1D9C5;  // header fill: red 197, green 217, blue 241

// Why a call failed, as the object tells it (its exception information).
struct XlsCallError {
    HRESULT Code = S_OK;  // the object's error code; S_OK when it gave none
    QString Description;
};

// application.Workbooks
IDispatch* XlsGetWorkbooks(IDispatch* application);
// workbooks.Add(Template := -4167): a new workbook with one worksheet.
IDispatch* XlsAddWorkbook(IDispatch* workbooks);
// workbooks.Open(Filename); `error`, when given, receives the reason Excel gave for a failure.
IDispatch* XlsOpenWorkbook(IDispatch* workbooks, const QString& fileName, XlsCallError* error = nullptr);
// workbook.ReadOnly: TRUE when the returned boolean is not 0.
BOOL XlsIsReadOnly(IDispatch* workbook);
// workbook.Sheets
IDispatch* XlsGetSheets(IDispatch* workbook);
// application.ActiveSheet
IDispatch* XlsGetActiveSheet(IDispatch* application);
// collection.Count: the VT_I4 held by the result.
LONG XlsGetCount(IDispatch* collection);
// collection.Item(Index)
IDispatch* XlsGetItem(IDispatch* collection, const VARIANT& index);
// collection.Item(Index as VT_I4), 1-based.
IDispatch* XlsGetItemByIndex(IDispatch* collection, LONG index);
// collection.Item(Index as VT_BSTR), a name.
IDispatch* XlsGetItemByName(IDispatch* collection, const QString& name);
// sheets.Add(Before, After, Count, Type); a null Before or After is passed as
// missing. The helper releases the `before` and `after` references handed in.
IDispatch* XlsAddSheet(IDispatch* sheets, IDispatch* before, IDispatch* after, LONG count, LONG type);
// sheet.Name
QString XlsGetName(IDispatch* sheet);
// sheet.Name := name; a name Excel refuses is ignored.
void XlsSetName(IDispatch* sheet, const QString& name);
// sheet.Cells: the range of all cells.
IDispatch* XlsGetCells(IDispatch* sheet);
// sheet.Range(Cell1, Cell2)
IDispatch* XlsGetRange(IDispatch* sheet, const VARIANT& cell1, const VARIANT& cell2);
// range.Value2 := value
void XlsSetValue2(IDispatch* range, const VARIANT& value);
// range.NumberFormatLocal := format
void XlsSetNumberFormatLocal(IDispatch* range, const QString& format);
// range.ColumnWidth := width (VT_R8)
void XlsSetColumnWidth(IDispatch* range, double width);
// range.Font
IDispatch* XlsGetFont(IDispatch* range);
// range.Interior
IDispatch* XlsGetInterior(IDispatch* range);
// font.Color or interior.Color := colour (VT_UI4)
void XlsSetColor(IDispatch* fontOrInterior, ULONG color);
// font.Bold := bold (VT_BOOL, TRUE as -1)
void XlsSetBold(IDispatch* font, BOOL bold);
// range.Left and range.Top in points: the VT_R8 held by the result.
double XlsGetLeft(IDispatch* range);
double XlsGetTop(IDispatch* range);
// worksheet.Shapes
IDispatch* XlsGetShapes(IDispatch* worksheet);
// shapes.AddPicture(Filename, LinkToFile := 0, SaveWithDocument := 1, Left, Top, Width, Height)
IDispatch* XlsAddPicture(IDispatch* shapes, const QString& fileName, float left, float top, float width,
                         float height);
// shape.ScaleHeight / ScaleWidth(Factor, RelativeToOriginalSize := msoTrue)
void XlsScaleHeight(IDispatch* shape, double factor);
void XlsScaleWidth(IDispatch* shape, double factor);
// shape.LockAspectRatio := msoTrue
void XlsSetLockAspectRatio(IDispatch* shape);
// shape.Width and shape.Height in points: the VT_R4 held by the result.
float XlsGetWidth(IDispatch* shape);
float XlsGetHeight(IDispatch* shape);
// shape.Width / shape.Height := points (VT_R8)
void XlsSetWidth(IDispatch* shape, double width);
void XlsSetHeight(IDispatch* shape, double height);
// sheet.Activate
void XlsActivate(IDispatch* sheet);
// workbook.Save; the HRESULT of the call; `error`, when given, receives the reason Excel gave.
HRESULT XlsSaveWorkbook(IDispatch* workbook, XlsCallError* error = nullptr);
// workbook.SaveAs(Filename); the HRESULT of the call; `error` as above.
HRESULT XlsSaveWorkbookAs(IDispatch* workbook, const QString& fileName, XlsCallError* error = nullptr);
// workbook.Close(SaveChanges (VT_I2), Filename, RouteWorkbook missing)
void XlsCloseWorkbook(IDispatch* workbook, SHORT saveChanges, const QString& fileName);
// workbooks.Close
void XlsCloseWorkbooks(IDispatch* workbooks);
// application.Quit
void XlsQuit(IDispatch* application);

// Starts Excel: the class of "Excel.Application", created as a local server
// for IDispatch. S_OK with *application set; otherwise the failing HRESULT
// after a message box (no owner, caption "エラー", error icon, foreground).
HRESULT XlsCreateApplication(IDispatch** application);
