#include "model/settings/ImageIndividualSets.h"

#include "model/settings/SettingCode.h"

using namespace settings;

namespace {

QString Label(const char* member) { return QStringLiteral("CImageIndividualSets::") + QLatin1String(member); }

}  // namespace

HRESULT CImageIndividualSets::FinalConstruct() {
    Trace(Label("FinalConstruct"));
    return S_OK;
}

void CImageIndividualSets::FinalRelease() {
    Trace(Label("FinalRelease"));
    ReleaseAllData();
}

LONG CImageIndividualSets::FindData(Key key, BSTR value) {
    try {
        const LONG index = m_arrImageIndividualSet.Find(
            key == ByCD ? &IImageIndividualSet::get_CD : &IImageIndividualSet::get_Name, value);
        Trace(Label("FindData"));
        return index;
    } catch (const std::exception& e) {
        TraceCaught(Label("FindData"), e);
    }
    return -1;
}

void CImageIndividualSets::ReleaseAllData() {
    m_arrImageIndividualSet.ReleaseAll();
    Trace(Label("ReleaseAllData"));
}

STDMETHODIMP CImageIndividualSets::get_Count(LONG* pVal) {
    return MemberFrame(Label("get_Count"), [&] {
        if (!pVal) return E_POINTER;
        *pVal = m_arrImageIndividualSet.Count();
        Trace(Label("get_Count"));
        return S_OK;
    });
}

STDMETHODIMP CImageIndividualSets::get_ImageIndividualSet(LONG lIndex, IImageIndividualSet** ppVal) {
    return MemberFrame(Label("get_ImageIndividualSet"), [&] {
        if (!ppVal) return E_POINTER;
        *ppVal = nullptr;
        if (!m_arrImageIndividualSet.Contains(lIndex)) return E_INVALIDARG;
        Trace(Label("get_ImageIndividualSet"));
        return QueryInterfaceAs(m_arrImageIndividualSet.At(lIndex), ppVal);
    });
}

STDMETHODIMP CImageIndividualSets::put_ImageIndividualSet(LONG lIndex, IImageIndividualSet* newVal) {
    return MemberFrame(Label("put_ImageIndividualSet"), [&] {
        if (!m_arrImageIndividualSet.Contains(lIndex)) return E_INVALIDARG;
        Trace(Label("put_ImageIndividualSet"));
        return m_arrImageIndividualSet.At(lIndex)->CopyData(newVal);
    });
}

// Lookup members: "<member>" when found, "<member>_IndexErr" when not.
HRESULT CImageIndividualSets::GetBy(const char* member, Key key, BSTR value, IImageIndividualSet** ppVal) {
    return MemberFrame(Label(member), [&] {
        if (!ppVal) return E_POINTER;
        *ppVal = nullptr;
        Trace(Label(key == ByCD ? "FindDataByCD" : "FindDataByName"));
        const LONG index = FindData(key, value);
        if (index < 0) {
            Trace(Label(member) + QStringLiteral("_IndexErr"));
            return S_FALSE;
        }
        Trace(Label(member));
        return QueryInterfaceAs(m_arrImageIndividualSet.At(index), ppVal);
    });
}

HRESULT CImageIndividualSets::PutBy(const char* member, Key key, BSTR value, IImageIndividualSet* newVal) {
    return MemberFrame(Label(member), [&] {
        Trace(Label(key == ByCD ? "FindDataByCD" : "FindDataByName"));
        const LONG index = FindData(key, value);
        if (index < 0) {
            Trace(Label(member) + QStringLiteral("_IndexErr"));
            return S_FALSE;
        }
        Trace(Label(member));
        return m_arrImageIndividualSet.At(index)->CopyData(newVal);
    });
}

STDMETHODIMP CImageIndividualSets::get_ImageIndividualSetByCD(BSTR bstrCD, IImageIndividualSet** ppVal) {
    return GetBy("get_ImageIndividualSetByCD", ByCD, bstrCD, ppVal);
}

STDMETHODIMP CImageIndividualSets::put_ImageIndividualSetByCD(BSTR bstrCD, IImageIndividualSet* newVal) {
    return PutBy("put_ImageIndividualSetByCD", ByCD, bstrCD, newVal);
}

STDMETHODIMP CImageIndividualSets::get_ImageIndividualSetByName(BSTR bstrName, IImageIndividualSet** ppVal) {
    return GetBy("get_ImageIndividualSetByName", ByName, bstrName, ppVal);
}

STDMETHODIMP CImageIndividualSets::put_ImageIndividualSetByName(BSTR bstrName, IImageIndividualSet* newVal) {
    return PutBy("put_ImageIndividualSetByName", ByName, bstrName, newVal);
}

STDMETHODIMP CImageIndividualSets::ClearData() {
    return MemberFrame(Label("ClearData"), [&] {
        ReleaseAllData();
        Trace(Label("ClearData"));
        return S_OK;
    });
}

// Replaces the contents with new ImageIndividualSet objects, created through
// COM by class identifier, that copy the source's elements. An element that
// cannot be created is left out. Copying from itself changes nothing.
STDMETHODIMP CImageIndividualSets::CopyData(IImageIndividualSets* pVal) {
    return MemberFrame(Label("CopyData"), [&] {
        if (!pVal) return E_POINTER;
        if (pVal != static_cast<IImageIndividualSets*>(this)) {
            ReleaseAllData();
            LONG count = 0;
            pVal->get_Count(&count);
            for (LONG i = 0; i < count; ++i) {
                ComRef<IImageIndividualSet> copy;
                if (FAILED(CoCreateInstance(CLSID_ImageIndividualSet, nullptr, CLSCTX_ALL, IID_IImageIndividualSet,
                                            reinterpret_cast<void**>(copy.put()))))
                    continue;
                ComRef<IImageIndividualSet> source;
                pVal->get_ImageIndividualSet(i, source.put());
                if (!source) continue;
                copy->CopyData(source.get());
                Add(copy.get());
            }
        }
        Trace(Label("CopyData"));
        return S_OK;
    });
}

STDMETHODIMP CImageIndividualSets::Add(IImageIndividualSet* newVal) {
    return MemberFrame(Label("Add"), [&] {
        if (!newVal) return E_POINTER;
        m_arrImageIndividualSet.Append(newVal);
        Trace(Label("Add"));
        return S_OK;
    });
}

STDMETHODIMP CImageIndividualSets::Delete(LONG lIndex) {
    return MemberFrame(Label("Delete"), [&] {
        if (!m_arrImageIndividualSet.Contains(lIndex)) {
            Trace(Label("Delete_SizeErr"));
            return E_FAIL;
        }
        m_arrImageIndividualSet.RemoveAt(lIndex);
        Trace(Label("Delete"));
        return S_OK;
    });
}

// Removes every element carrying the code, one lookup per removal.
STDMETHODIMP CImageIndividualSets::DeleteByCD(BSTR bstrCD) {
    return MemberFrame(Label("DeleteByCD"), [&] {
        for (;;) {
            Trace(Label("FindDataByCD"));
            const LONG index = FindData(ByCD, bstrCD);
            if (index < 0) break;
            const HRESULT hr = Delete(index);
            if (FAILED(hr)) {
                Trace(Label("DeleteByCD_DeleteErr"));
                return hr;
            }
        }
        Trace(Label("DeleteByCD"));
        return S_OK;
    });
}

STDMETHODIMP CImageIndividualSets::DeleteAll() {
    return MemberFrame(Label("DeleteAll"), [&] {
        ReleaseAllData();
        Trace(Label("DeleteAll"));
        return S_OK;
    });
}

STDMETHODIMP CImageIndividualSets::CreateCD(BSTR* pVal) {
    return MemberFrame(Label("CreateCD"), [&] {
        return CreateSettingCode(QStringLiteral("CImageIndividualSets"), QStringLiteral("IMG"),
                                 m_arrImageIndividualSet.Count(),
                                 [&](LONG i) {
                                     BstrOut code;
                                     m_arrImageIndividualSet.At(i)->get_CD(code.put());
                                     return code.text();
                                 },
                                 pVal);
    });
}
