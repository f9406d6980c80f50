/*
 * Implements the FileIndividualSets collection on a settings list, m_arrFileIndividualSet; most
 * members forward to it with their own name for tracing. FileIndividualSetList speeds lookups by
 * file name with a hash from name to first position, rebuilt lazily once the model change count
 * has moved, and still writes the trace lines a scan through the getters would.
 * ClearByIndividualSetCD clears codes by finding one matching record per pass.
 */
#include "model/settings/FileIndividualSets.h"

#include <memory>

#include "model/settings/FileIndividualSet.h"

using namespace settings;

namespace {

// The key that lets Look use the hash instead of a scan.
constexpr auto kByFileName = &IFileIndividualSet::get_FileName;

}  // namespace

namespace settings {

LONG FileIndividualSetList::Look(KeyGetter key, BSTR value) const {
    // Any other key, or a list whose index cannot be built, falls back to the scan in
    // SetCollection::Look.
    if (key != kByFileName || !Indexed()) return SetCollection::Look(key, value);
    const auto found = m_first.constFind(FromBstr(value));
    // Only the first position of a name is stored, the same record a scan stops at.
    const LONG index = found == m_first.cend() ? -1 : *found;
    // A reading lookup calls the getter of every record up to the one found.
    WriteTraceLine(CFileIndividualSet::FileNameGetterLine(), index < 0 ? Count() : index + 1);
    return index;
}

bool FileIndividualSetList::Indexed() const {
    // The cached result, usable or not, stands until any counted model change.
    if (m_bIndexed && m_indexedAt == ModelChangeCount()) return m_bUsable;
    m_first.clear();
    m_bUsable = true;
    for (LONG i = 0; i < Count() && m_bUsable; ++i) {
        // A record of another class cannot be read without a member call, so one such record turns
        // the index off for the whole list.
        const auto* record = dynamic_cast<const CFileIndividualSet*>(At(i));
        if (!record)
            m_bUsable = false;
        else if (!m_first.contains(record->FileName()))
            m_first.insert(record->FileName(), i);
    }
    // Leaves no partial map behind when the index is not usable.
    if (!m_bUsable) m_first.clear();
    m_bIndexed = true;
    m_indexedAt = ModelChangeCount();
    return m_bUsable;
}

}  // namespace settings

HRESULT CFileIndividualSets::FinalConstruct() {
    Trace(m_arrFileIndividualSet.Label("FinalConstruct"));
    return S_OK;
}

void CFileIndividualSets::FinalRelease() {
    // The records are released before the FinalRelease line is written.
    m_arrFileIndividualSet.ReleaseAllData();
    Trace(m_arrFileIndividualSet.Label("FinalRelease"));
}

STDMETHODIMP CFileIndividualSets::get_Count(LONG* pVal) { return m_arrFileIndividualSet.GetCount(pVal); }

STDMETHODIMP CFileIndividualSets::get_FileIndividualSet(LONG lIndex, IFileIndividualSet** ppVal) {
    return m_arrFileIndividualSet.GetAt("get_FileIndividualSet", lIndex, ppVal);
}

STDMETHODIMP CFileIndividualSets::put_FileIndividualSet(LONG lIndex, IFileIndividualSet* newVal) {
    return m_arrFileIndividualSet.PutAt("put_FileIndividualSet", lIndex, newVal);
}

STDMETHODIMP CFileIndividualSets::get_FileIndividualSetByFileName(BSTR bstrFileName, IFileIndividualSet** ppVal) {
    return m_arrFileIndividualSet.GetBy("get_FileIndividualSetByFileName", "FindDataByFileName", kByFileName,
                                        bstrFileName, ppVal, "_Indexerr");
}

STDMETHODIMP CFileIndividualSets::put_FileIndividualSetByFileName(BSTR bstrFileName, IFileIndividualSet* newVal) {
    return m_arrFileIndividualSet.PutBy("put_FileIndividualSetByFileName", "FindDataByFileName", kByFileName,
                                        bstrFileName, newVal, "_IndexError");
}

STDMETHODIMP CFileIndividualSets::ClearData() { return m_arrFileIndividualSet.ReleaseMember("ClearData"); }

STDMETHODIMP CFileIndividualSets::CopyData(IFileIndividualSets* pVal) {
    return m_arrFileIndividualSet.CopyMember(static_cast<IFileIndividualSets*>(this), pVal, CLSID_FileIndividualSet,
                                             IID_IFileIndividualSet, &IFileIndividualSets::get_FileIndividualSet);
}

STDMETHODIMP CFileIndividualSets::Add(IFileIndividualSet* newVal) { return m_arrFileIndividualSet.AddMember(newVal); }

STDMETHODIMP CFileIndividualSets::Delete(LONG lIndex) { return m_arrFileIndividualSet.DeleteMember(lIndex, false); }

// Removes every record of the name, one lookup per removal.
STDMETHODIMP CFileIndividualSets::DeleteByFileName(BSTR bstrFileName) {
    return m_arrFileIndividualSet.DeleteAllBy(static_cast<IFileIndividualSets*>(this), "DeleteByFileName",
                                              "FindDataByFileName", kByFileName, bstrFileName, false);
}

STDMETHODIMP CFileIndividualSets::DeleteAll() { return m_arrFileIndividualSet.ReleaseMember("DeleteAll"); }

// Empties the code of every record that refers to it. An empty code changes
// nothing: clearing an empty code would find the same record forever.
STDMETHODIMP CFileIndividualSets::ClearByIndividualSetCD(BSTR bstrIndividualSetCD) {
    return MemberFrame(m_arrFileIndividualSet.Label("ClearByIndividualSetCD"), [&] {
        if (SysStringLen(bstrIndividualSetCD) > 0) {
            // One empty string, allocated once, serves every put; the unique_ptr frees it on every
            // return path.
            const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> empty(SysAllocString(u""), &SysFreeString);
            if (!empty) return E_OUTOFMEMORY;
            // Each pass clears one record, so no more passes than records are needed.
            for (LONG pass = m_arrFileIndividualSet.Count(); pass > 0; --pass) {
                LONG index = -1;
                // Each pass is a full member call, with its own frame and trace line.
                FindDataByIndividualSetCD(bstrIndividualSetCD, &index);
                if (index < 0) break;
                // At gives no new reference. With codes X, Y, X and key X, pass one clears
                // position 0, pass two clears position 2, pass three finds nothing and stops.
                m_arrFileIndividualSet.At(index)->put_IndividualSetCD(empty.get());
            }
        }
        Trace(m_arrFileIndividualSet.Label("ClearByIndividualSetCD"));
        return S_OK;
    });
}

STDMETHODIMP CFileIndividualSets::FindDataByIndividualSetCD(BSTR bstrCD, LONG* pVal) {
    return MemberFrame(m_arrFileIndividualSet.Label("FindDataByIndividualSetCD"), [&] {
        // A null out pointer is refused before any search.
        if (!pVal) return E_POINTER;
        *pVal = m_arrFileIndividualSet.FindData(&IFileIndividualSet::get_IndividualSetCD, bstrCD);
        Trace(m_arrFileIndividualSet.Label("FindDataByIndividualSetCD"));
        return S_OK;
    });
}
