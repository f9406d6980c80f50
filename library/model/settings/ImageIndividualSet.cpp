/*
 * Holds one individual image setting: a code, a name and a rectangle list from the SetHaniCoClass
 * base. The string properties go through GetTextMember and PutTextMember, so a put counts a model
 * change and traces. ClearData and CopyData reset or replace all three parts together.
 */
#include "model/settings/ImageIndividualSet.h"

using namespace settings;

// A new object starts with an empty code, name and rectangle list.
CImageIndividualSet::CImageIndividualSet() : SetHaniCoClass("CImageIndividualSet") { ClearData(); }

HRESULT CImageIndividualSet::FinalConstruct() {
    Trace(m_arrSetHani.Label("FinalConstruct"));
    return S_OK;
}

void CImageIndividualSet::FinalRelease() { Trace(m_arrSetHani.Label("FinalRelease")); }

STDMETHODIMP CImageIndividualSet::get_CD(BSTR* pVal) {
    return GetTextMember(m_arrSetHani.Label("get_CD"), m_strCD, pVal);
}
STDMETHODIMP CImageIndividualSet::put_CD(BSTR newVal) {
    return PutTextMember(m_arrSetHani.Label("put_CD"), m_strCD, newVal);
}
STDMETHODIMP CImageIndividualSet::get_Name(BSTR* pVal) {
    return GetTextMember(m_arrSetHani.Label("get_Name"), m_strName, pVal);
}
STDMETHODIMP CImageIndividualSet::put_Name(BSTR newVal) {
    return PutTextMember(m_arrSetHani.Label("put_Name"), m_strName, newVal);
}

STDMETHODIMP CImageIndividualSet::ClearData() {
    return MemberFrame(m_arrSetHani.Label("ClearData"), [&] {
        // Clear counts the one model change for all of ClearData; the two strings are emptied
        // without counting again.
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
        // CopyFrom empties the list before reading the source, so a self-copy would lose every
        // rectangle.
        if (pVal != static_cast<IImageIndividualSet*>(this)) {
            m_arrSetHani.CopyFrom(pVal);
            BstrOut code, name;
            // The getter results are not examined; a failing getter leaves the BSTR null, which
            // text() turns into an empty code or name.
            pVal->get_CD(code.put());
            m_strCD = code.text();
            pVal->get_Name(name.put());
            m_strName = name.text();
        }
        Trace(m_arrSetHani.Label("CopyData"));
        return S_OK;
    });
}
