/*
 * Gives the common image setting its lifecycle and its two whole-object members. The rectangle
 * members come from the SetHaniCoClass base, which answers from m_arrSetHani.
 */
#include "model/settings/ImageCommonSet.h"

using namespace settings;

// A new object starts with an empty rectangle list, and this counts one model change.
CImageCommonSet::CImageCommonSet() : SetHaniCoClass("CImageCommonSet") { ClearData(); }

HRESULT CImageCommonSet::FinalConstruct() {
    Trace(m_arrSetHani.Label("FinalConstruct"));
    return S_OK;
}

void CImageCommonSet::FinalRelease() { Trace(m_arrSetHani.Label("FinalRelease")); }

STDMETHODIMP CImageCommonSet::ClearData() {
    return MemberFrame(m_arrSetHani.Label("ClearData"), [&] {
        m_arrSetHani.Clear();
        Trace(m_arrSetHani.Label("ClearData"));
        return S_OK;
    });
}

// Copying from itself changes nothing.
STDMETHODIMP CImageCommonSet::CopyData(IImageCommonSet* pVal) {
    return MemberFrame(m_arrSetHani.Label("CopyData"), [&] {
        if (!pVal) return E_POINTER;
        // CopyFrom empties the list before reading the source, so copying from itself would leave
        // no rectangles.
        if (pVal != static_cast<IImageCommonSet*>(this)) m_arrSetHani.CopyFrom(pVal);
        Trace(m_arrSetHani.Label("CopyData"));
        return S_OK;
    });
}
