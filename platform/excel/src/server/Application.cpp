// Application and its Workbooks collection.
#include <QFileInfo>
#include <algorithm>

#include "server/Objects.h"

using namespace excel::server;

namespace {
// Shorthand for the member kinds in the tables below.
constexpr WORD G = DISPATCH_PROPERTYGET, P = DISPATCH_PROPERTYPUT, M = DISPATCH_METHOD;
// The only template Add accepts, and its default when no argument is given.
constexpr long kTemplateWorksheet = -4167;

const com::DispMember kApplicationMembers[] = {
    {u"Workbooks", kWorkbooks, G},
    {u"ActiveSheet", kActiveSheet, G},
    {u"Quit", kQuit, M},
};
// Item is both a property get and a method, so both call forms reach it.
const com::DispMember kWorkbooksMembers[] = {
    {u"Add", kAdd, M}, {u"Open", kOpen, M}, {u"Count", kCount, G}, {u"Item", kItem, G | M}, {u"Close", kClose, M},
};
}  // namespace

// Binds each interface to its member table and invoke thunk.
const com::DispTable com::DispTableOf<IXlApplication>::value{
    &IID_IXlApplication, u"Application", kApplicationMembers, std::size(kApplicationMembers), &Application::invokeThunk};
const com::DispTable com::DispTableOf<IXlWorkbooks>::value{
    &IID_IXlWorkbooks, u"Workbooks", kWorkbooksMembers, std::size(kWorkbooksMembers), &Workbooks::invokeThunk};

namespace excel::server {

void AppState::close(const std::shared_ptr<Workbook>& wb) {
    workbooks.erase(std::remove(workbooks.begin(), workbooks.end(), wb), workbooks.end());
    // When the active workbook is closed, the last one remaining becomes active, or none.
    if (active == wb) active = workbooks.empty() ? nullptr : workbooks.back();
}

HRESULT Application::invoke(DISPID id, WORD, DISPPARAMS*, VARIANT* result, UINT*) {
    switch (id) {
    case kWorkbooks: {
        auto* w = make<Workbooks>();
        if (w) w->state = state;
        return returnObject(w, result);
    }
    case kActiveSheet:
        if (!state->active) return fail({E_FAIL, QStringLiteral("no workbook is open")});
        // The active sheet of the active workbook.
        return returnObject(newWorksheetObject(state->active, state->active->sheet(state->active->activeSheet())),
                            result);
    case kQuit:  // nobody is there to answer a prompt: unsaved changes are dropped
        state->workbooks.clear();
        state->active.reset();
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT Workbooks::invoke(DISPID id, WORD, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    switch (id) {
    case kAdd: {
        LONG templ = kTemplateWorksheet;
        // A numeric template is converted to an integer. A text one, naming a template file, is
        // refused, and a missing one keeps the default.
        if (VARIANT* t = argRaw(params, 0); t && t->vt != VT_BSTR) {
            if (HRESULT hr = argI4(params, 0, templ, argErr); FAILED(hr)) return hr;
        } else if (t) {
            return fail({E_NOTIMPL, QStringLiteral("workbook templates are not offered")});
        }
        if (templ != kTemplateWorksheet) return fail({E_INVALIDARG, QStringLiteral("only worksheet workbooks are offered")});
        auto wb = Workbook::createNew();
        state->workbooks.push_back(wb);
        state->active = wb;
        return returnObject(newWorkbookObject(state, wb), result);
    }
    case kOpen: {
        QString name;
        if (HRESULT hr = argText(params, 0, name, argErr); FAILED(hr)) return hr;
        std::shared_ptr<Workbook> wb;
        // The open failure's HRESULT and reason go to the caller unchanged.
        if (Status st = Workbook::open(name, wb); !st.ok()) return fail(st);
        state->workbooks.push_back(wb);
        state->active = wb;
        return returnObject(newWorkbookObject(state, wb), result);
    }
    case kCount:
        return returnI4(LONG(state->workbooks.size()), result);
    case kItem: {
        int found = -1;
        // Only the file name part is compared, ignoring case. When two open files share a name,
        // the later one wins, and an unsaved workbook has an empty name.
        const auto byName = [&](const QString& name) {
            int last = -1;  // the last workbook of the file name
            for (std::size_t i = 0; i < state->workbooks.size(); ++i)
                if (QFileInfo(state->workbooks[i]->path()).fileName().compare(name, Qt::CaseInsensitive) == 0)
                    last = int(i);
            return last;
        };
        // argItem turns an index or a name into found.
        const HRESULT hr = argItem(params, argErr, LONG(state->workbooks.size()), byName, found);
        if (FAILED(hr)) return hr;
        return returnObject(newWorkbookObject(state, state->workbooks[found]), result);
    }
    case kClose:
        // Drops every workbook without saving, as Quit does.
        state->workbooks.clear();
        state->active.reset();
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

}  // namespace excel::server
