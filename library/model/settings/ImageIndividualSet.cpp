#include "model/settings/ImageIndividualSet.h"

using namespace settings;

CImageIndividualSet::CImageIndividualSet() { ClearData(); }

HRESULT CImageIndividualSet::FinalConstruct() {
    Trace(m_arrSetHani.Label("FinalConstruct"));
    return S_OK;
}

void CImageIndividualSet::FinalRelease() { Trace(m_arrSetHani.Label("FinalRelease")); }

HRESULT CImageIndividualSet::GetText(const char* member, const QString& field, BSTR* pVal) {
    const QString label = m_arrSetHani.Label(member);
    return MemberFrame(label, [&] {
        const HRESULT hr = ToBstr(field, pVal);
        if (SUCCEEDED(hr)) Trace(label);
        return hr;
    });
}

HRESULT CImageIndividualSet::PutText(const char* member, QString& field, BSTR newVal) {
    const QString label = m_arrSetHani.Label(member);
    return MemberFrame(label, [&] {
        field = FromBstr(newVal);
        Trace(label);
        return S_OK;
    });
}

STDMETHODIMP CImageIndividualSet::get_CountSetHani(LONG* pVal) { return m_arrSetHani.Count(pVal); }
STDMETHODIMP CImageIndividualSet::get_CD(BSTR* pVal) { return GetText("get_CD", m_strCD, pVal); }
STDMETHODIMP CImageIndividualSet::put_CD(BSTR newVal) { return PutText("put_CD", m_strCD, newVal); }
STDMETHODIMP CImageIndividualSet::get_Name(BSTR* pVal) { return GetText("get_Name", m_strName, pVal); }
STDMETHODIMP CImageIndividualSet::put_Name(BSTR newVal) { return PutText("put_Name", m_strName, newVal); }

STDMETHODIMP CImageIndividualSet::ClearData() {
    return MemberFrame(m_arrSetHani.Label("ClearData"), [&] {
        m_arrSetHani.Clear();
        m_strCD.clear();
        m_strName.clear();
        Trace(m_arrSetHani.Label("ClearData"));
        return S_OK;
    });
}

// Rectangles, then code, then name. Copying from itself changes nothing.
STDMETHODIMP CImageIndividualSet::CopyData(IImageIndividualSet* pVal) {
    return MemberFrame(m_arrSetHani.Label("CopyData"), [&] {
        if (!pVal) return E_POINTER;
        if (pVal != static_cast<IImageIndividualSet*>(this)) {
            m_arrSetHani.CopyFrom(pVal);
            BstrOut code, name;
            pVal->get_CD(code.put());
            m_strCD = code.text();
            pVal->get_Name(name.put());
            m_strName = name.text();
        }
        Trace(m_arrSetHani.Label("CopyData"));
        return S_OK;
    });
}

STDMETHODIMP CImageIndividualSet::DeleteAllSetHani() { return m_arrSetHani.DeleteAll(); }

STDMETHODIMP CImageIndividualSet::DeleteSetHani(LONG lIndex) { return m_arrSetHani.Delete(lIndex); }

STDMETHODIMP CImageIndividualSet::AddSetHani(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom,
                                             VARIANT_BOOL BTaisyo) {
    return m_arrSetHani.Add(lLeft, lTop, lRight, lBottom, BTaisyo);
}

STDMETHODIMP CImageIndividualSet::GetSetHani(LONG lIndex, LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom,
                                             VARIANT_BOOL* pTaisyo) {
    return m_arrSetHani.Get(lIndex, pLeft, pTop, pRight, pBottom, pTaisyo);
}

STDMETHODIMP CImageIndividualSet::PutSetHani(LONG lIndex, LONG lLeft, LONG lTop, LONG lRight, LONG lBottom,
                                             VARIANT_BOOL BTaisyo) {
    return m_arrSetHani.Put(lIndex, lLeft, lTop, lRight, lBottom, BTaisyo);
}
