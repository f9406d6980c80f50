#include "model/settings/ImageCommonSet.h"

using namespace settings;

CImageCommonSet::CImageCommonSet() { ClearData(); }

HRESULT CImageCommonSet::FinalConstruct() {
    Trace(m_arrSetHani.Label("FinalConstruct"));
    return S_OK;
}

void CImageCommonSet::FinalRelease() { Trace(m_arrSetHani.Label("FinalRelease")); }

STDMETHODIMP CImageCommonSet::get_CountSetHani(LONG* pVal) { return m_arrSetHani.Count(pVal); }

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
        if (pVal != static_cast<IImageCommonSet*>(this)) m_arrSetHani.CopyFrom(pVal);
        Trace(m_arrSetHani.Label("CopyData"));
        return S_OK;
    });
}

STDMETHODIMP CImageCommonSet::DeleteAllSetHani() { return m_arrSetHani.DeleteAll(); }

STDMETHODIMP CImageCommonSet::DeleteSetHani(LONG lIndex) { return m_arrSetHani.Delete(lIndex); }

STDMETHODIMP CImageCommonSet::AddSetHani(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, VARIANT_BOOL BTaisyo) {
    return m_arrSetHani.Add(lLeft, lTop, lRight, lBottom, BTaisyo);
}

STDMETHODIMP CImageCommonSet::GetSetHani(LONG lIndex, LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom,
                                         VARIANT_BOOL* pTaisyo) {
    return m_arrSetHani.Get(lIndex, pLeft, pTop, pRight, pBottom, pTaisyo);
}

STDMETHODIMP CImageCommonSet::PutSetHani(LONG lIndex, LONG lLeft, LONG lTop, LONG lRight, LONG lBottom,
                                         VARIANT_BOOL BTaisyo) {
    return m_arrSetHani.Put(lIndex, lLeft, lTop, lRight, lBottom, BTaisyo);
}
