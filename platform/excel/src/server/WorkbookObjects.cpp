// Workbook, its Sheets collection and Worksheet.
#include <algorithm>

#include "server/Objects.h"

using namespace excel::server;

namespace {
// Invoke-kind shorthands for the member tables below; Item's G | M lets a client call it either as
// a property or as a method.
constexpr WORD G = DISPATCH_PROPERTYGET, P = DISPATCH_PROPERTYPUT, M = DISPATCH_METHOD;
// The only sheet type Sheets.Add accepts, and the one it uses when no Type is passed.
constexpr LONG kTypeWorksheet = -4167;

// Each table maps member names to DISPIDs and to the invoke kinds each member allows; the
// DispTables below register them per interface.
const com::DispMember kWorkbookMembers[] = {
    {u"ReadOnly", kReadOnly, G}, {u"Sheets", kSheets, G}, {u"Worksheets", kWorksheets, G},
    {u"Save", kSave, M},         {u"SaveAs", kSaveAs, M}, {u"Close", kClose, M},
};
const com::DispMember kSheetsMembers[] = {
    {u"Count", kCount, G},
    {u"Item", kItem, G | M},
    {u"Add", kAdd, M},
};
const com::DispMember kWorksheetMembers[] = {
    {u"Name", kName, G | P}, {u"Cells", kCells, G},       {u"Range", kRange, G},
    {u"Shapes", kShapes, G}, {u"Activate", kActivate, M},
};

// The status every WorkbookObject member returns once its workbook is no longer among the
// application's open workbooks.
excel::Status notOpen() { return {E_FAIL, QStringLiteral("the workbook has been closed")}; }
}  // namespace

// Ties each interface id to its display name, its member table with that table's length, and the
// static thunk that receives its calls.
const com::DispTable com::DispTableOf<IXlWorkbook>::value{
    &IID_IXlWorkbook, u"Workbook", kWorkbookMembers, std::size(kWorkbookMembers), &WorkbookObject::invokeThunk};
const com::DispTable com::DispTableOf<IXlSheets>::value{
    &IID_IXlSheets, u"Sheets", kSheetsMembers, std::size(kSheetsMembers), &Sheets::invokeThunk};
const com::DispTable com::DispTableOf<IXlWorksheet>::value{
    &IID_IXlWorksheet, u"Worksheet", kWorksheetMembers, std::size(kWorksheetMembers), &Worksheet::invokeThunk};

namespace excel::server {

// make<>() may return null; in that case the null is returned as it is and no fields are set.
IDispatch* newWorkbookObject(const std::shared_ptr<AppState>& state, const std::shared_ptr<Workbook>& wb) {
    auto* o = make<WorkbookObject>();
    if (o) {
        o->state = state;
        o->workbook = wb;
    }
    return o;
}

IDispatch* newSheetsObject(const std::shared_ptr<Workbook>& wb) {
    auto* o = make<Sheets>();
    if (o) o->workbook = wb;
    return o;
}

IDispatch* newWorksheetObject(const std::shared_ptr<Workbook>& wb, const std::shared_ptr<Sheet>& sheet) {
    auto* o = make<Worksheet>();
    if (o) {
        o->workbook = wb;
        o->sheet = sheet;
    }
    return o;
}

// Finds the Worksheet behind a dispatch pointer, or null for a null pointer or an object without
// IID_IXlWorksheet. The Release undoes the reference QueryInterface added, so the result is
// borrowed and stays valid only while the caller holds d.
Worksheet* asWorksheet(IDispatch* d) {
    IXlWorksheet* ws = nullptr;
    if (!d || FAILED(d->QueryInterface(IID_IXlWorksheet, reinterpret_cast<void**>(&ws)))) return nullptr;
    ws->Release();  // the caller holds d
    return static_cast<Worksheet*>(ws);
}

HRESULT WorkbookObject::invoke(DISPID id, WORD, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    // A client may keep a Workbook object after Close. The linear search then fails to find the
    // workbook, and every member fails, ReadOnly included.
    const bool open = std::find(state->workbooks.begin(), state->workbooks.end(), workbook) != state->workbooks.end();
    if (!open) return fail(notOpen());
    switch (id) {
    case kReadOnly:
        return returnBool(workbook->readOnly(), result);
    case kSheets:
    case kWorksheets:
        // Both names give the same view, as a new collection object on each get.
        return returnObject(newSheetsObject(workbook), result);
    case kSave:
        if (Status st = workbook->save(); !st.ok()) return fail(st);
        return S_OK;
    case kSaveAs: {
        QString name;
        if (HRESULT hr = argText(params, 0, name, argErr); FAILED(hr)) return hr;
        if (Status st = workbook->saveAs(name); !st.ok()) return fail(st);
        return S_OK;
    }
    case kClose: {
        bool saveChanges = false;
        // SaveChanges defaults to false, so Close with no arguments discards changes. A Filename
        // in argument 1 sends the save through saveAs instead of save.
        if (HRESULT hr = argBool(params, 0, saveChanges, argErr, false); FAILED(hr)) return hr;
        QString name;
        // A Filename of the wrong type reports DISP_E_TYPEMISMATCH, whatever HRESULT argText gave.
        if (!argMissing(params, 1) && FAILED(argText(params, 1, name, argErr))) return DISP_E_TYPEMISMATCH;
        if (saveChanges) {
            const Status st = name.isEmpty() ? workbook->save() : workbook->saveAs(name);
            if (!st.ok()) return fail(st);  // stays open, as the changes were not saved
        }
        // Reached only when no save was asked for or the save succeeded.
        state->close(workbook);
        return S_OK;
    }
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT Sheets::invoke(DISPID id, WORD, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    switch (id) {
    case kCount:
        return returnI4(workbook->sheetCount(), result);
    case kItem: {
        int found = -1;
        const auto byName = [&](const QString& name) { return workbook->findSheet(name); };
        // argItem takes either a number, checked against sheetCount, or a name resolved through
        // byName, and leaves the sheet's index in found.
        const HRESULT hr = argItem(params, argErr, workbook->sheetCount(), byName, found);
        if (FAILED(hr)) return hr;
        return returnObject(newWorksheetObject(workbook, workbook->sheet(found)), result);
    }
    case kAdd: {
        // Add's arguments sit at positions Before 0, After 1, Count 2, Type 3.
        LONG count = 1, type = kTypeWorksheet;
        if (HRESULT hr = argI4(params, 2, count, argErr, 1); FAILED(hr)) return hr;
        if (HRESULT hr = argI4(params, 3, type, argErr, kTypeWorksheet); FAILED(hr)) return hr;
        if (type != kTypeWorksheet) return fail({E_NOTIMPL, QStringLiteral("only worksheets can be added")});
        if (count < 1 || count > 255) return fail({E_INVALIDARG, QStringLiteral("Count must be 1 to 255")});
        int at = workbook->activeSheet();  // Excel's default: before the active sheet
        // Before is checked first, then After; each one given must be a Worksheet of this
        // workbook. Before inserts at its index and After one past it, so when both are given
        // After decides. Example: After is the sheet at index 2, so at = 3.
        for (UINT pos : {0u, 1u}) {
            VARIANT* ref = argRaw(params, pos);
            if (!ref) continue;
            Worksheet* ws = ref->vt == VT_DISPATCH ? asWorksheet(ref->pdispVal) : nullptr;
            const int index = ws && ws->workbook == workbook ? workbook->indexOf(ws->sheet.get()) : -1;
            if (index < 0) {
                // DISPPARAMS holds the arguments last to first, so argErr is reversed: with 4
                // arguments, a bad Before (pos 0) reports 3.
                if (argErr) *argErr = params->cArgs - 1 - pos;
                return DISP_E_TYPEMISMATCH;
            }
            at = pos == 0 ? index : index + 1;
        }
        std::shared_ptr<Sheet> added;
        // Each new sheet goes one place further on, so they stay in order; the last one is made
        // active and returned. Example: at = 1 and count = 3 insert at 1, 2 and 3.
        for (int i = 0; i < count; ++i) added = workbook->addSheet(at + i);
        workbook->setActiveSheet(workbook->indexOf(added.get()));
        return returnObject(newWorksheetObject(workbook, added), result);
    }
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT Worksheet::invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    // A Worksheet object can outlive its sheet, so each call first checks that the sheet is still
    // in the workbook.
    if (workbook->indexOf(sheet.get()) < 0) return fail({E_FAIL, QStringLiteral("the sheet is gone")});
    switch (id) {
    case kName:
        if (flags & DISPATCH_PROPERTYPUT) {
            QString name;
            if (HRESULT hr = putText(params, name, argErr); FAILED(hr)) return hr;
            // A failed rename returns its status to the client.
            if (Status st = workbook->rename(*sheet, name); !st.ok()) return fail(st);
            return S_OK;
        }
        return returnText(sheet->name(), result);
    case kCells:
        // The whole sheet, from row and column 1 to the largest row and column.
        return returnObject(cellsObject<Range>(CellRange{1, 1, kMaxRows, kMaxColumns}), result);
    case kRange: {
        QString s1, s2;
        QStringView a1, a2;
        if (HRESULT hr = argTextView(params, 0, a1, s1, argErr); FAILED(hr)) return hr;
        auto r = parseAddress(a1);
        // The second address is read only when the first parsed. Both combine into the smallest
        // range covering them, so ("B2","D5") and ("D5","B2") give the same range.
        if (r && !argMissing(params, 1)) {
            if (HRESULT hr = argTextView(params, 1, a2, s2, argErr); FAILED(hr)) return hr;
            auto r2 = parseAddress(a2);
            r = r2 ? std::optional(boundingRange(*r, *r2)) : std::nullopt;
        }
        // The message names only the first address, even when the second one failed.
        if (!r) return fail({E_INVALIDARG, QStringLiteral("not a cell address within the sheet: ") + a1.toString()});
        return returnObject(cellsObject<Range>(*r), result);
    }
    case kShapes:
        return returnObject(newShapesObject(workbook, sheet), result);
    case kActivate:
        workbook->setActiveSheet(workbook->indexOf(sheet.get()));
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

}  // namespace excel::server
