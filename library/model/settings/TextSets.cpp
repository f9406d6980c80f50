#include "model/settings/TextSets.h"

#include "model/settings/SettingCode.h"

using namespace settings;

namespace {

QString Label(const char* member) { return QStringLiteral("CTextSets::") + QLatin1String(member); }

}  // namespace

void CTextSets::FinalRelease() {
    Trace(Label("FinalRelease"));
    ReleaseAllData();
}

LONG CTextSets::FindData(Key key, BSTR value) {
    try {
        const LONG index = m_arrTextSet.Find(key, value);
        Trace(Label("FindData"));
        return index;
    } catch (const std::exception& e) {
        TraceCaught(Label("FindData"), e);
    }
    return -1;
}

void CTextSets::ReleaseAllData() {
    m_arrTextSet.ReleaseAll();
    Trace(Label("ReleaseAllData"));
}

STDMETHODIMP CTextSets::get_Count(LONG* pVal) {
    return MemberFrame(Label("get_Count"), [&] {
        if (!pVal) return E_POINTER;
        *pVal = m_arrTextSet.Count();
        Trace(Label("get_Count"));
        return S_OK;
    });
}

STDMETHODIMP CTextSets::get_TextSet(LONG lIndex, ITextSet** ppVal) {
    return MemberFrame(Label("get_TextSet"), [&] {
        if (!ppVal) return E_POINTER;
        *ppVal = nullptr;
        if (!m_arrTextSet.Contains(lIndex)) return E_INVALIDARG;
        Trace(Label("get_TextSet"));
        return QueryInterfaceAs(m_arrTextSet.At(lIndex), ppVal);
    });
}

STDMETHODIMP CTextSets::put_TextSet(LONG lIndex, ITextSet* newVal) {
    return MemberFrame(Label("put_TextSet"), [&] {
        if (!m_arrTextSet.Contains(lIndex)) return E_INVALIDARG;
        Trace(Label("put_TextSet"));
        return m_arrTextSet.At(lIndex)->CopyData(newVal);
    });
}

HRESULT CTextSets::GetBy(const char* member, const char* findLine, Key key, BSTR value, ITextSet** ppVal) {
    return MemberFrame(Label(member), [&] {
        if (!ppVal) return E_POINTER;
        *ppVal = nullptr;
        Trace(Label(findLine));
        const LONG index = FindData(key, value);
        Trace(Label(member));
        if (index < 0) return S_FALSE;
        return QueryInterfaceAs(m_arrTextSet.At(index), ppVal);
    });
}

HRESULT CTextSets::PutBy(const char* member, const char* findLine, Key key, BSTR value, ITextSet* newVal) {
    return MemberFrame(Label(member), [&] {
        Trace(Label(findLine));
        const LONG index = FindData(key, value);
        Trace(Label(member));
        if (index < 0) return S_FALSE;
        return m_arrTextSet.At(index)->CopyData(newVal);
    });
}

STDMETHODIMP CTextSets::get_TextSetByCD(BSTR bstrCD, ITextSet** ppVal) {
    return GetBy("get_TextSetByCD", "FindDataByCD", &ITextSet::get_CD, bstrCD, ppVal);
}

STDMETHODIMP CTextSets::put_TextSetByCD(BSTR bstrCD, ITextSet* newVal) {
    return PutBy("put_TextSetByCD", "FindDataByCD", &ITextSet::get_CD, bstrCD, newVal);
}

STDMETHODIMP CTextSets::get_TextSetByName(BSTR bstrName, ITextSet** ppVal) {
    return GetBy("get_TextSetByName", "FindDataByName", &ITextSet::get_Name, bstrName, ppVal);
}

STDMETHODIMP CTextSets::put_TextSetByName(BSTR bstrName, ITextSet* newVal) {
    return PutBy("put_TextSetByName", "FindDataByName", &ITextSet::get_Name, bstrName, newVal);
}

STDMETHODIMP CTextSets::ClearData() {
    return MemberFrame(Label("ClearData"), [&] {
        ReleaseAllData();
        Trace(Label("ClearData"));
        return S_OK;
    });
}

// Replaces the contents with new TextSet objects, created through COM by
// class identifier, that copy the source's elements. An element that cannot
// be created is left out. Copying from itself changes nothing.
STDMETHODIMP CTextSets::CopyData(ITextSets* pVal) {
    return MemberFrame(Label("CopyData"), [&] {
        if (!pVal) return E_POINTER;
        if (pVal != static_cast<ITextSets*>(this)) {
            ReleaseAllData();
            LONG count = 0;
            pVal->get_Count(&count);
            for (LONG i = 0; i < count; ++i) {
                ComRef<ITextSet> copy;
                if (FAILED(CoCreateInstance(CLSID_TextSet, nullptr, CLSCTX_ALL, IID_ITextSet,
                                            reinterpret_cast<void**>(copy.put()))))
                    continue;
                ComRef<ITextSet> source;
                pVal->get_TextSet(i, source.put());
                if (!source) continue;
                copy->CopyData(source.get());
                Add(copy.get());
            }
        }
        Trace(Label("CopyData"));
        return S_OK;
    });
}

STDMETHODIMP CTextSets::Add(ITextSet* pnewVal) {
    return MemberFrame(Label("Add"), [&] {
        if (!pnewVal) return E_POINTER;
        m_arrTextSet.Append(pnewVal);
        Trace(Label("Add"));
        return S_OK;
    });
}

STDMETHODIMP CTextSets::Delete(LONG lIndex) {
    return MemberFrame(Label("Delete"), [&] {
        if (!m_arrTextSet.Contains(lIndex)) {
            Trace(Label("Delete_SizeErr"));
            return E_FAIL;
        }
        m_arrTextSet.RemoveAt(lIndex);
        Trace(Label("Delete"));
        return S_OK;
    });
}

// Removes every element carrying the code, one lookup per removal.
STDMETHODIMP CTextSets::DeleteByCD(BSTR bstrCD) {
    return MemberFrame(Label("DeleteByCD"), [&] {
        for (;;) {
            Trace(Label("FindDataByCD"));
            const LONG index = FindData(&ITextSet::get_CD, bstrCD);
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

STDMETHODIMP CTextSets::DeleteAll() {
    return MemberFrame(Label("DeleteAll"), [&] {
        ReleaseAllData();
        Trace(Label("DeleteAll"));
        return S_OK;
    });
}

STDMETHODIMP CTextSets::CreateCD(BSTR* pVal) {
    return MemberFrame(Label("CreateCD"), [&] {
        return CreateSettingCode(QStringLiteral("CTextSets"), QStringLiteral("TXT"), m_arrTextSet.Count(),
                                 [&](LONG i) {
                                     BstrOut code;
                                     m_arrTextSet.At(i)->get_CD(code.put());
                                     return code.text();
                                 },
                                 pVal);
    });
}
