// Range and the Font and Interior of a range.
#include "core/Metrics.h"
#include "server/Objects.h"

using namespace excel::server;

namespace {
// Short names for the invoke kinds allowed in the member tables.
constexpr WORD G = DISPATCH_PROPERTYGET, P = DISPATCH_PROPERTYPUT;
constexpr int kMaxCellText = 32767;            // Excel's limit for one cell
// That is 16,777,216 cells; a 5000 by 5000 block (25,000,000 cells) is refused.
constexpr long long kMaxCellsPerWrite = 1 << 24;  // beyond this a rectangle is refused, not looped over

// Each name maps to a DISPID shared across every object, with the invoke kinds it accepts.
const com::DispMember kRangeMembers[] = {
    {u"Value2", kValue2, G | P}, {u"NumberFormatLocal", kNumberFormatLocal, G | P},
    {u"ColumnWidth", kColumnWidth, G | P}, {u"Font", kFont, G}, {u"Interior", kInterior, G},
    {u"Left", kLeft, G}, {u"Top", kTop, G},
};
const com::DispMember kFontMembers[] = {{u"Color", kColor, G | P}, {u"Bold", kBold, G | P}};
const com::DispMember kInteriorMembers[] = {{u"Color", kColor, G | P}};

// One message serves both the whole-column refusal and the cell-count refusal.
QString rangeTooLarge() { return QStringLiteral("範囲が大きすぎます"); }

// Why a range cannot be written, or an empty text.
QString writeRefusal(const excel::Sheet& sheet, const excel::CellRange& r) {
    if (sheet.isForeign()) return QStringLiteral("ファイルから読み込んだシートのセルは変更できません");
    // Whole-column ranges are exempt from the count limit here, so style and width puts can cover
    // whole columns. Value2 refuses them separately.
    if (!r.wholeColumns() && r.cellCount() > kMaxCellsPerWrite) return rangeTooLarge();
    return {};
}

}  // namespace

// Each table ties an IID, its member names and the thunk that turns IDispatch calls into invoke.
const com::DispTable com::DispTableOf<IXlRange>::value{
    &IID_IXlRange, u"Range", kRangeMembers, std::size(kRangeMembers), &Range::invokeThunk};
const com::DispTable com::DispTableOf<IXlFont>::value{
    &IID_IXlFont, u"Font", kFontMembers, std::size(kFontMembers), &Font::invokeThunk};
const com::DispTable com::DispTableOf<IXlInterior>::value{
    &IID_IXlInterior, u"Interior", kInteriorMembers, std::size(kInteriorMembers), &Interior::invokeThunk};

namespace excel::server {

HRESULT Range::invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    // The sheet and workbook are reached through the owning Worksheet object, which this object
    // keeps alive through its reference.
    Sheet* sheet = &this->sheet();
    Workbook* workbook = &this->workbook();
    const bool put = flags & DISPATCH_PROPERTYPUT;
    if (put) {
        // Every put is checked before dispatch, so this refusal covers all three writable members.
        if (QString why = writeRefusal(*sheet, cells); !why.isEmpty()) return fail({E_FAIL, why});
    }
    switch (id) {
    case kValue2: {
        // Gets read only the top-left cell. An empty cell leaves the result VT_EMPTY rather than
        // an empty string.
        if (!put) return sheet->text(cells.row1, cells.col1).isEmpty() ? S_OK : returnText(sheet->text(cells.row1, cells.col1), result);
        QString storage;
        QStringView text;
        VARIANT* v = nullptr;
        // The put value is scanned directly so that Empty or Null is caught before coercion;
        // either one clears the text.
        for (UINT i = 0; params && i < params->cNamedArgs; ++i)
            if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) v = &params->rgvarg[i];
        if (v && (v->vt == VT_EMPTY || v->vt == VT_NULL)) text = {};
        else if (HRESULT hr = putTextView(params, text, storage, argErr); FAILED(hr)) return hr;
        // The limit counts UTF-16 units.
        if (text.size() > kMaxCellText) return fail({E_INVALIDARG, QStringLiteral("セルに入力できるのは32767文字までです")});
        if (cells.wholeColumns()) return fail({E_INVALIDARG, rangeTooLarge()});
        sheet->setText(cells, text);  // always a literal text: never a formula, number or date
        return S_OK;
    }
    case kNumberFormatLocal: {
        if (!put) return returnText(workbook->styles().at(sheet->styleAt(cells.row1, cells.col1)).numberFormat, result);
        QString storage;
        QStringView view;
        if (HRESULT hr = putTextView(params, view, storage, argErr); FAILED(hr)) return hr;
        StyleTable& styles = workbook->styles();
        // formatId turns the format text into an id in the style table; restyle changes only the
        // number format of each cell's style.
        sheet->restyle(cells, styles, StyleChange::NumberFormat, styles.formatId(view));
        return S_OK;
    }
    case kColumnWidth: {
        if (!put) return returnR8(sheet->columnChars(cells.col1), result);
        double chars = 0;
        if (HRESULT hr = putR8(params, chars, argErr); FAILED(hr)) return hr;
        // Bounds are inclusive, so 255 is accepted and 255.5 is refused.
        if (chars < 0 || chars > 255) return fail({E_INVALIDARG, QStringLiteral("列の幅は0から255文字までです")});
        sheet->setColumnWidth(cells, chars);
        return S_OK;
    }
    case kFont:
        // The new object covers the same cells and comes from the owner's pool. A null from an
        // exhausted pool becomes E_OUTOFMEMORY.
        return returnObject(owner()->cellsObject<Font>(cells), result);
    case kInterior:
        return returnObject(owner()->cellsObject<Interior>(cells), result);
    case kLeft:
        return returnR8(sheet->leftOf(cells.col1), result);
    case kTop:
        return returnR8(sheet->topOf(cells.row1), result);
    }
    // Reached for any id the switch does not handle.
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT Font::invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    Sheet* sheet = &this->sheet();
    Workbook* workbook = &this->workbook();
    const Style& current = workbook->styles().at(sheet->styleAt(cells.row1, cells.col1));
    if (!(flags & DISPATCH_PROPERTYPUT)) {
        if (id == kBold) return returnBool(current.bold, result);
        // Gets read the top-left cell's style. Any id other than Bold reads the font colour, and a
        // missing colour reads as 0.
        return returnR8(current.fontColor.value_or(0), result);
    }
    // Font puts face the same refusals as Range puts.
    if (QString why = writeRefusal(*sheet, cells); !why.isEmpty()) return fail({E_FAIL, why});
    if (id == kBold) {
        bool bold = false;
        if (HRESULT hr = putBool(params, bold, argErr); FAILED(hr)) return hr;
        // Bold is passed to restyle as 1 or 0.
        sheet->restyle(cells, workbook->styles(), StyleChange::Bold, bold ? 1 : 0);
        return S_OK;
    }
    std::uint32_t color = 0;
    if (HRESULT hr = putColor(params, color, argErr); FAILED(hr)) return hr;
    sheet->restyle(cells, workbook->styles(), StyleChange::FontColor, color);
    return S_OK;
}

// The DISPID is ignored because Color is the only member. A missing fill reads as 0xFFFFFF.
HRESULT Interior::invoke(DISPID, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    Sheet* sheet = &this->sheet();
    Workbook* workbook = &this->workbook();
    if (!(flags & DISPATCH_PROPERTYPUT))
        return returnR8(workbook->styles().at(sheet->styleAt(cells.row1, cells.col1)).fillColor.value_or(0xFFFFFF),
                        result);
    if (QString why = writeRefusal(*sheet, cells); !why.isEmpty()) return fail({E_FAIL, why});
    std::uint32_t color = 0;
    if (HRESULT hr = putColor(params, color, argErr); FAILED(hr)) return hr;
    sheet->restyle(cells, workbook->styles(), StyleChange::FillColor, color);
    return S_OK;
}

}  // namespace excel::server
