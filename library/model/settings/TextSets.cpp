/*
 * Forwards every member of the text-settings collection to a SetCollection<ITextSet> that holds
 * the elements and does the tracing, lookup, copying and deleting. Lookups by code or by name pass
 * the ITextSet getter to read from each element, and CreateCD asks for codes with the prefix TXT.
 */
#include "model/settings/TextSets.h"

using namespace settings;

namespace {

// Member pointers choosing which element property the By-lookups and DeleteByCD read.
constexpr auto kByCD = &ITextSet::get_CD;
constexpr auto kByName = &ITextSet::get_Name;

}  // namespace

void CTextSets::FinalRelease() {
    Trace(m_arrTextSet.Label("FinalRelease"));
    // Elements still held are released when the collection itself is released.
    m_arrTextSet.ReleaseAllData();
}

STDMETHODIMP CTextSets::get_Count(LONG* pVal) { return m_arrTextSet.GetCount(pVal); }

STDMETHODIMP CTextSets::get_TextSet(LONG lIndex, ITextSet** ppVal) {
    return m_arrTextSet.GetAt("get_TextSet", lIndex, ppVal);
}

STDMETHODIMP CTextSets::put_TextSet(LONG lIndex, ITextSet* newVal) {
    return m_arrTextSet.PutAt("put_TextSet", lIndex, newVal);
}

// Lookup members: "<member>" is traced whether found or not.
STDMETHODIMP CTextSets::get_TextSetByCD(BSTR bstrCD, ITextSet** ppVal) {
    return m_arrTextSet.GetBy("get_TextSetByCD", "FindDataByCD", kByCD, bstrCD, ppVal, nullptr);
}

STDMETHODIMP CTextSets::put_TextSetByCD(BSTR bstrCD, ITextSet* newVal) {
    return m_arrTextSet.PutBy("put_TextSetByCD", "FindDataByCD", kByCD, bstrCD, newVal, nullptr);
}

STDMETHODIMP CTextSets::get_TextSetByName(BSTR bstrName, ITextSet** ppVal) {
    return m_arrTextSet.GetBy("get_TextSetByName", "FindDataByName", kByName, bstrName, ppVal, nullptr);
}

STDMETHODIMP CTextSets::put_TextSetByName(BSTR bstrName, ITextSet* newVal) {
    return m_arrTextSet.PutBy("put_TextSetByName", "FindDataByName", kByName, bstrName, newVal, nullptr);
}

// ClearData and DeleteAll call the same ReleaseMember and differ only in the name passed.
STDMETHODIMP CTextSets::ClearData() { return m_arrTextSet.ReleaseMember("ClearData"); }

STDMETHODIMP CTextSets::CopyData(ITextSets* pVal) {
    return m_arrTextSet.CopyMember(static_cast<ITextSets*>(this), pVal, CLSID_TextSet, IID_ITextSet,
                                   &ITextSets::get_TextSet);
}

STDMETHODIMP CTextSets::Add(ITextSet* pnewVal) { return m_arrTextSet.AddMember(pnewVal); }

STDMETHODIMP CTextSets::Delete(LONG lIndex) { return m_arrTextSet.DeleteMember(lIndex, true); }

STDMETHODIMP CTextSets::DeleteByCD(BSTR bstrCD) {
    return m_arrTextSet.DeleteAllBy(static_cast<ITextSets*>(this), "DeleteByCD", "FindDataByCD", kByCD, bstrCD,
                                    true);
}

STDMETHODIMP CTextSets::DeleteAll() { return m_arrTextSet.ReleaseMember("DeleteAll"); }

STDMETHODIMP CTextSets::CreateCD(BSTR* pVal) { return m_arrTextSet.CreateCode(QStringLiteral("TXT"), pVal); }
