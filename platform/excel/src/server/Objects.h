// The automation objects: Application, Workbooks, Workbook, Sheets, Worksheet,
// Range, Font, Interior, Shapes, Shape. Each holds shared references to the
// workbook core it works on (Range, Font and Interior through their Worksheet
// object), so it stays valid while referenced.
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

class Worksheet;

// A pooled object of T: IUnknown on T's count; at zero it goes back to the pool of the
// Worksheet object that handed it out instead of being deleted.
template <class T>
class Pooled final : public T {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return this->InternalQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return this->InternalAddRef(); }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG count = this->InternalRelease();
        if (count == 0) this->recycle();  // `this` may be gone after this
        return count;
    }
};

// Free objects of T kept for reuse by one Worksheet object; deleted with it.
template <class T>
class ObjectPool {
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ~ObjectPool() {
        for (std::size_t i = 0; i < count_; ++i) delete free_[i];
    }
    // A free object, or a new one; null when memory runs out.
    Pooled<T>* take() noexcept {
        if (count_ > 0) return free_[--count_];
        try {
            return new Pooled<T>();
        } catch (...) {
            return nullptr;
        }
    }
    void give(Pooled<T>* o) noexcept {
        if (count_ < kSlots) free_[count_++] = o;
        else delete o;
    }

private:
    static constexpr std::size_t kSlots = 8;  // a writer holds a few at a time
    Pooled<T>* free_[kSlots] = {};
    std::size_t count_ = 0;
};

// The base of the objects that work on a block of cells of one sheet. They come from
// the pools of the Worksheet object they were got through, and each holds one
// reference to it (which keeps the workbook and sheet, and the server, alive).
template <class Derived, class Interface>
class CellsObject : public DispatchObject<Derived, Interface> {
public:
    CellRange cells;
    Workbook& workbook() const;
    Sheet& sheet() const;
    Worksheet* owner() const { return owner_; }

protected:
    template <class>
    friend class Pooled;
    friend class Worksheet;
    void recycle() noexcept;

private:
    Worksheet* owner_ = nullptr;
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

class Worksheet : public DispatchObject<Worksheet, IXlWorksheet> {
public:
    EXCEL_INVOKE;
    std::shared_ptr<Workbook> workbook;
    std::shared_ptr<Sheet> sheet;

    // An object of T on `cells` from this worksheet's pool, with one reference; null
    // when memory runs out.
    template <class T> IDispatch* cellsObject(const CellRange& cells);

private:
    template <class, class>
    friend class CellsObject;
    template <class T> ObjectPool<T>& pool();
    ObjectPool<Range> ranges_;
    ObjectPool<Font> fonts_;
    ObjectPool<Interior> interiors_;
};

template <> inline ObjectPool<Range>& Worksheet::pool<Range>() { return ranges_; }
template <> inline ObjectPool<Font>& Worksheet::pool<Font>() { return fonts_; }
template <> inline ObjectPool<Interior>& Worksheet::pool<Interior>() { return interiors_; }

template <class T> IDispatch* Worksheet::cellsObject(const CellRange& cells) {
    Pooled<T>* o = pool<T>().take();
    if (!o) return nullptr;
    o->owner_ = this;
    AddRef();
    o->cells = cells;
    o->AddRef();
    return o;
}

template <class Derived, class Interface>
Workbook& CellsObject<Derived, Interface>::workbook() const { return *owner_->workbook; }

template <class Derived, class Interface>
Sheet& CellsObject<Derived, Interface>::sheet() const { return *owner_->sheet; }

template <class Derived, class Interface>
void CellsObject<Derived, Interface>::recycle() noexcept {
    Worksheet* owner = owner_;
    owner_ = nullptr;
    owner->pool<Derived>().give(static_cast<Pooled<Derived>*>(this));
    owner->Release();  // the last reference deletes the worksheet object and its pools
}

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
IDispatch* newShapesObject(const std::shared_ptr<Workbook>& wb, const std::shared_ptr<Sheet>& sheet);
// Our Worksheet behind an IDispatch, or null for anything else.
Worksheet* asWorksheet(IDispatch* d);

}  // namespace excel::server
