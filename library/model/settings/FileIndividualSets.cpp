#include "model/settings/FileIndividualSets.h"

#include <memory>

using namespace settings;

namespace {

QString Label(const char* member) { return QStringLiteral("CFileIndividualSets::") + QLatin1String(member); }

}  // namespace

HRESULT CFileIndividualSets::FinalConstruct() {
    Trace(Label("FinalConstruct"));
    return S_OK;
}

void CFileIndividualSets::FinalRelease() {
    ReleaseAllData();
    Trace(Label("FinalRelease"));
}

LONG CFileIndividualSets::FindData(Key key, BSTR value) {
    try {
        const LONG index = m_arrFileIndividualSet.Find(
            key == ByFileName ? &IFileIndividualSet::get_FileName : &IFileIndividualSet::get_IndividualSetCD, value);
        Trace(Label("FindData"));
        return index;
    } catch (const std::exception& e) {
        TraceCaught(Label("FindData"), e);
    }
    return -1;
}

void CFileIndividualSets::ReleaseAllData() {
    m_arrFileIndividualSet.ReleaseAll();
    Trace(Label("ReleaseAllData"));
}

STDMETHODIMP CFileIndividualSets::get_Count(LONG* pVal) {
    return MemberFrame(Label("get_Count"), [&] {
        if (!pVal) return E_POINTER;
        *pVal = m_arrFileIndividualSet.Count();
        Trace(Label("get_Count"));
        return S_OK;
    });
}

STDMETHODIMP CFileIndividualSets::get_FileIndividualSet(LONG lIndex, IFileIndividualSet** ppVal) {
    return MemberFrame(Label("get_FileIndividualSet"), [&] {
        if (!ppVal) return E_POINTER;
        *ppVal = nullptr;
        if (!m_arrFileIndividualSet.Contains(lIndex)) return E_INVALIDARG;
        Trace(Label("get_FileIndividualSet"));
        return QueryInterfaceAs(m_arrFileIndividualSet.At(lIndex), ppVal);
    });
}

STDMETHODIMP CFileIndividualSets::put_FileIndividualSet(LONG lIndex, IFileIndividualSet* newVal) {
    return MemberFrame(Label("put_FileIndividualSet"), [&] {
        if (!m_arrFileIndividualSet.Contains(lIndex)) return E_INVALIDARG;
        Trace(Label("put_FileIndividualSet"));
        return m_arrFileIndividualSet.At(lIndex)->CopyData(newVal);
    });
}

STDMETHODIMP CFileIndividualSets::get_FileIndividualSetByFileName(BSTR bstrFileName, IFileIndividualSet** ppVal) {
    return MemberFrame(Label("get_FileIndividualSetByFileName"), [&] {
        if (!ppVal) return E_POINTER;
        *ppVal = nullptr;
        Trace(Label("FindDataByFileName"));
        const LONG index = FindData(ByFileName, bstrFileName);
        if (index < 0) {
            Trace(Label("get_FileIndividualSetByFileName_Indexerr"));
            return S_FALSE;
        }
        Trace(Label("get_FileIndividualSetByFileName"));
        return QueryInterfaceAs(m_arrFileIndividualSet.At(index), ppVal);
    });
}

STDMETHODIMP CFileIndividualSets::put_FileIndividualSetByFileName(BSTR bstrFileName, IFileIndividualSet* newVal) {
    return MemberFrame(Label("put_FileIndividualSetByFileName"), [&] {
        Trace(Label("FindDataByFileName"));
        const LONG index = FindData(ByFileName, bstrFileName);
        if (index < 0) {
            Trace(Label("put_FileIndividualSetByFileName_IndexError"));
            return S_FALSE;
        }
        Trace(Label("put_FileIndividualSetByFileName"));
        return m_arrFileIndividualSet.At(index)->CopyData(newVal);
    });
}

STDMETHODIMP CFileIndividualSets::ClearData() {
    return MemberFrame(Label("ClearData"), [&] {
        ReleaseAllData();
        Trace(Label("ClearData"));
        return S_OK;
    });
}

// Replaces the contents with new FileIndividualSet objects, created through
// COM by class identifier, that copy the source's records. A record that
// cannot be created is left out. Copying from itself changes nothing.
STDMETHODIMP CFileIndividualSets::CopyData(IFileIndividualSets* pVal) {
    return MemberFrame(Label("CopyData"), [&] {
        if (!pVal) return E_POINTER;
        if (pVal != static_cast<IFileIndividualSets*>(this)) {
            ReleaseAllData();
            LONG count = 0;
            pVal->get_Count(&count);
            for (LONG i = 0; i < count; ++i) {
                ComRef<IFileIndividualSet> copy;
                if (FAILED(CoCreateInstance(CLSID_FileIndividualSet, nullptr, CLSCTX_ALL, IID_IFileIndividualSet,
                                            reinterpret_cast<void**>(copy.put()))))
                    continue;
                ComRef<IFileIndividualSet> source;
                pVal->get_FileIndividualSet(i, source.put());
                if (!source) continue;
                copy->CopyData(source.get());
                Add(copy.get());
            }
        }
        Trace(Label("CopyData"));
        return S_OK;
    });
}

STDMETHODIMP CFileIndividualSets::Add(IFileIndividualSet* newVal) {
    return MemberFrame(Label("Add"), [&] {
        if (!newVal) return E_POINTER;
        m_arrFileIndividualSet.Append(newVal);
        Trace(Label("Add"));
        return S_OK;
    });
}

STDMETHODIMP CFileIndividualSets::Delete(LONG lIndex) {
    return MemberFrame(Label("Delete"), [&] {
        if (!m_arrFileIndividualSet.Contains(lIndex)) return E_FAIL;
        m_arrFileIndividualSet.RemoveAt(lIndex);
        Trace(Label("Delete"));
        return S_OK;
    });
}

// Removes every record of the name, one lookup per removal.
STDMETHODIMP CFileIndividualSets::DeleteByFileName(BSTR bstrFileName) {
    return MemberFrame(Label("DeleteByFileName"), [&] {
        for (;;) {
            Trace(Label("FindDataByFileName"));
            const LONG index = FindData(ByFileName, bstrFileName);
            if (index < 0) break;
            const HRESULT hr = Delete(index);
            if (FAILED(hr)) return hr;
        }
        Trace(Label("DeleteByFileName"));
        return S_OK;
    });
}

STDMETHODIMP CFileIndividualSets::DeleteAll() {
    return MemberFrame(Label("DeleteAll"), [&] {
        ReleaseAllData();
        Trace(Label("DeleteAll"));
        return S_OK;
    });
}

// Empties the code of every record that refers to it. An empty code changes
// nothing: clearing an empty code would find the same record forever.
STDMETHODIMP CFileIndividualSets::ClearByIndividualSetCD(BSTR bstrIndividualSetCD) {
    return MemberFrame(Label("ClearByIndividualSetCD"), [&] {
        if (SysStringLen(bstrIndividualSetCD) > 0) {
            const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> empty(SysAllocString(u""), &SysFreeString);
            if (!empty) return E_OUTOFMEMORY;
            // Each pass clears one record, so no more passes than records are needed.
            for (LONG pass = m_arrFileIndividualSet.Count(); pass > 0; --pass) {
                LONG index = -1;
                FindDataByIndividualSetCD(bstrIndividualSetCD, &index);
                if (index < 0) break;
                m_arrFileIndividualSet.At(index)->put_IndividualSetCD(empty.get());
            }
        }
        Trace(Label("ClearByIndividualSetCD"));
        return S_OK;
    });
}

STDMETHODIMP CFileIndividualSets::FindDataByIndividualSetCD(BSTR bstrCD, LONG* pVal) {
    return MemberFrame(Label("FindDataByIndividualSetCD"), [&] {
        if (!pVal) return E_POINTER;
        *pVal = FindData(ByIndividualSetCD, bstrCD);
        Trace(Label("FindDataByIndividualSetCD"));
        return S_OK;
    });
}
