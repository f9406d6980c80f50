/*
 * Implements the collection of individual image settings by forwarding each member to a
 * SetCollection, which frames, traces and reads the elements. Lookups by code or name pass one of
 * the two getters below as the key. FindData then reads that key from each element in turn.
 * Deleting by code repeats lookups and removes each match through this object's own Delete.
 */
#include "model/settings/ImageIndividualSets.h"

using namespace settings;

namespace {

// Pointers to the element getters, used as keys; a lookup calls the chosen getter on each element
// until one matches.
constexpr auto kByCD = &IImageIndividualSet::get_CD;
constexpr auto kByName = &IImageIndividualSet::get_Name;

}  // namespace

HRESULT CImageIndividualSets::FinalConstruct() {
    Trace(m_arrImageIndividualSet.Label("FinalConstruct"));
    return S_OK;
}

// The trace line is written before the elements are released.
void CImageIndividualSets::FinalRelease() {
    Trace(m_arrImageIndividualSet.Label("FinalRelease"));
    m_arrImageIndividualSet.ReleaseAllData();
}

STDMETHODIMP CImageIndividualSets::get_Count(LONG* pVal) { return m_arrImageIndividualSet.GetCount(pVal); }

STDMETHODIMP CImageIndividualSets::get_ImageIndividualSet(LONG lIndex, IImageIndividualSet** ppVal) {
    return m_arrImageIndividualSet.GetAt("get_ImageIndividualSet", lIndex, ppVal);
}

STDMETHODIMP CImageIndividualSets::put_ImageIndividualSet(LONG lIndex, IImageIndividualSet* newVal) {
    return m_arrImageIndividualSet.PutAt("put_ImageIndividualSet", lIndex, newVal);
}

// Lookup members: "<member>" when found, "<member>_IndexErr" when not.
STDMETHODIMP CImageIndividualSets::get_ImageIndividualSetByCD(BSTR bstrCD, IImageIndividualSet** ppVal) {
    // When no code matches, the trace lines are FindDataByCD, then FindData, then
    // get_ImageIndividualSetByCD_IndexErr, each prefixed with CImageIndividualSets::. The result
    // is S_FALSE with *ppVal null.
    return m_arrImageIndividualSet.GetBy("get_ImageIndividualSetByCD", "FindDataByCD", kByCD, bstrCD, ppVal,
                                         "_IndexErr");
}

STDMETHODIMP CImageIndividualSets::put_ImageIndividualSetByCD(BSTR bstrCD, IImageIndividualSet* newVal) {
    // The found element keeps its identity: newVal's contents are copied into it through its
    // CopyData. A miss answers S_FALSE and changes nothing.
    return m_arrImageIndividualSet.PutBy("put_ImageIndividualSetByCD", "FindDataByCD", kByCD, bstrCD, newVal,
                                         "_IndexErr");
}

STDMETHODIMP CImageIndividualSets::get_ImageIndividualSetByName(BSTR bstrName, IImageIndividualSet** ppVal) {
    return m_arrImageIndividualSet.GetBy("get_ImageIndividualSetByName", "FindDataByName", kByName, bstrName, ppVal,
                                         "_IndexErr");
}

STDMETHODIMP CImageIndividualSets::put_ImageIndividualSetByName(BSTR bstrName, IImageIndividualSet* newVal) {
    return m_arrImageIndividualSet.PutBy("put_ImageIndividualSetByName", "FindDataByName", kByName, bstrName,
                                         newVal, "_IndexErr");
}

// ClearData and DeleteAll both release every element; they differ only in their trace label.
STDMETHODIMP CImageIndividualSets::ClearData() { return m_arrImageIndividualSet.ReleaseMember("ClearData"); }

STDMETHODIMP CImageIndividualSets::CopyData(IImageIndividualSets* pVal) {
    // The copies are new objects, so later changes to the source's elements do not reach this
    // collection.
    return m_arrImageIndividualSet.CopyMember(static_cast<IImageIndividualSets*>(this), pVal,
                                              CLSID_ImageIndividualSet, IID_IImageIndividualSet,
                                              &IImageIndividualSets::get_ImageIndividualSet);
}

STDMETHODIMP CImageIndividualSets::Add(IImageIndividualSet* newVal) {
    // The caller's object is stored itself, so the caller's later changes to it show through this
    // collection.
    return m_arrImageIndividualSet.AddMember(newVal);
}

// Passing true makes a position outside the list trace Delete_SizeErr before answering E_FAIL.
STDMETHODIMP CImageIndividualSets::Delete(LONG lIndex) { return m_arrImageIndividualSet.DeleteMember(lIndex, true); }

STDMETHODIMP CImageIndividualSets::DeleteByCD(BSTR bstrCD) {
    // Example: with codes A, B, A, deleting A finds position 0 and removes it. It then finds
    // position 1 in B, A and removes that too. The next lookup misses, so it traces DeleteByCD and
    // answers S_OK.
    return m_arrImageIndividualSet.DeleteAllBy(static_cast<IImageIndividualSets*>(this), "DeleteByCD",
                                               "FindDataByCD", kByCD, bstrCD, true);
}

STDMETHODIMP CImageIndividualSets::DeleteAll() { return m_arrImageIndividualSet.ReleaseMember("DeleteAll"); }

STDMETHODIMP CImageIndividualSets::CreateCD(BSTR* pVal) {
    // Codes take the form IMG plus five zero-padded digits, such as IMG00012. The digits are
    // chosen among the codes read through each element's get_CD.
    return m_arrImageIndividualSet.CreateCode(QStringLiteral("IMG"), pVal);
}
