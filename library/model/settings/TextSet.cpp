/*
 * Holds one text setting: eight strings behind get_/put_ pairs, a list of fixed column widths and
 * a list of exclusion rules. Each member runs its body through MemberFrame under a
 * "CTextSet::<member>" label. The members written here that change data call CountModelChange and
 * Trace after the change, while GetFix and GetExc do neither. Count, string and delete members
 * hand the work to shared helpers along with the matching field. CopyData reads a source only
 * through its ITextSet interface, so any implementation can be copied.
 */
#include "model/settings/TextSet.h"

#include "model/settings/ListMembers.h"

using namespace settings;

namespace {

// E.g. Label("AddFix") gives "CTextSet::AddFix", the text used both as the frame label and as the
// trace line.
QString Label(const char* member) { return QStringLiteral("CTextSet::") + QLatin1String(member); }

HRESULT GetText(const char* member, const QString& field, BSTR* pVal) {
    return GetTextMember(Label(member), field, pVal);
}

// field is passed by non-const reference so PutTextMember can write the member itself.
HRESULT PutText(const char* member, QString& field, BSTR newVal) {
    return PutTextMember(Label(member), field, newVal);
}

}  // namespace

// Going through ClearData means a new object starts with empty lists and strings and already
// counts one model change.
CTextSet::CTextSet() { ClearData(); }

HRESULT CTextSet::FinalConstruct() {
    Trace(Label("FinalConstruct"));
    return S_OK;
}

void CTextSet::FinalRelease() { Trace(Label("FinalRelease")); }

// Counts are read from the vector sizes; no separate counter is kept.
STDMETHODIMP CTextSet::get_CountFix(LONG* pVal) { return CountMember(Label("get_CountFix"), m_arrFix, pVal); }

STDMETHODIMP CTextSet::get_CountExc(LONG* pVal) { return CountMember(Label("get_CountExc"), m_arrExc, pVal); }

STDMETHODIMP CTextSet::get_CD(BSTR* pVal) { return GetText("get_CD", m_strCD, pVal); }
STDMETHODIMP CTextSet::put_CD(BSTR newVal) { return PutText("put_CD", m_strCD, newVal); }
STDMETHODIMP CTextSet::get_Name(BSTR* pVal) { return GetText("get_Name", m_strName, pVal); }
STDMETHODIMP CTextSet::put_Name(BSTR newVal) { return PutText("put_Name", m_strName, newVal); }
STDMETHODIMP CTextSet::get_FileType(BSTR* pVal) { return GetText("get_FileType", m_strFileType, pVal); }
STDMETHODIMP CTextSet::put_FileType(BSTR newVal) { return PutText("put_FileType", m_strFileType, newVal); }
STDMETHODIMP CTextSet::get_SampleRow(BSTR* pVal) { return GetText("get_SampleRow", m_strSampleRow, pVal); }
STDMETHODIMP CTextSet::put_SampleRow(BSTR newVal) { return PutText("put_SampleRow", m_strSampleRow, newVal); }
STDMETHODIMP CTextSet::get_TitleRow(BSTR* pVal) { return GetText("get_TitleRow", m_strTitleRow, pVal); }
STDMETHODIMP CTextSet::put_TitleRow(BSTR newVal) { return PutText("put_TitleRow", m_strTitleRow, newVal); }
STDMETHODIMP CTextSet::get_QuotationMK(BSTR* pVal) { return GetText("get_QuotationMK", m_strQuotationMK, pVal); }
STDMETHODIMP CTextSet::put_QuotationMK(BSTR newVal) { return PutText("put_QuotationMK", m_strQuotationMK, newVal); }
STDMETHODIMP CTextSet::get_DelimiterID(BSTR* pVal) { return GetText("get_DelimiterID", m_strDelimiterID, pVal); }
STDMETHODIMP CTextSet::put_DelimiterID(BSTR newVal) { return PutText("put_DelimiterID", m_strDelimiterID, newVal); }
STDMETHODIMP CTextSet::get_Delimiter(BSTR* pVal) { return GetText("get_Delimiter", m_strDelimiter, pVal); }
STDMETHODIMP CTextSet::put_Delimiter(BSTR newVal) { return PutText("put_Delimiter", m_strDelimiter, newVal); }

// A model change is counted even when everything was already empty.
STDMETHODIMP CTextSet::ClearData() {
    return MemberFrame(Label("ClearData"), [&] {
        m_arrFix.clear();
        m_arrExc.clear();
        for (QString* field : {&m_strCD, &m_strName, &m_strFileType, &m_strSampleRow, &m_strTitleRow,
                               &m_strQuotationMK, &m_strDelimiterID, &m_strDelimiter})
            field->clear();
        CountModelChange();
        Trace(Label("ClearData"));
        return S_OK;
    });
}

// Replaces every field with the source's, read only through its interface;
// the source's results are not examined. Copying from itself changes nothing.
STDMETHODIMP CTextSet::CopyData(ITextSet* pVal) {
    return MemberFrame(Label("CopyData"), [&] {
        if (!pVal) return E_POINTER;
        // The comparison is on this object's ITextSet pointer; without it the clears below would
        // empty the lists before they are read back through pVal.
        if (pVal != static_cast<ITextSet*>(this)) {
            CountModelChange();
            m_arrFix.clear();
            // count starts at 0 so a source that leaves it unwritten adds no widths.
            LONG count = 0;
            pVal->get_CountFix(&count);
            for (LONG i = 0; i < count; ++i) {
                // A width the source does not write is stored as 0.
                LONG len = 0;
                pVal->GetFix(i, &len);
                m_arrFix.push_back(len);
            }

            m_arrExc.clear();
            count = 0;
            pVal->get_CountExc(&count);
            for (LONG i = 0; i < count; ++i) {
                // Fresh holders for each rule; rule starts from the struct's defaults, so fields
                // GetExc leaves alone stay 0 or empty.
                BstrOut reg, memo;
                stTextExclusionSet rule;
                pVal->GetExc(i, reg.put(), &rule.SetType, &rule.StartNo, &rule.Len, &rule.ColNo, memo.put());
                rule.Reg = reg.text();
                rule.Memo = memo.text();
                m_arrExc.push_back(std::move(rule));
            }

            // Each ITextSet getter is paired with the member it fills, so one loop copies all
            // eight strings; a new string field needs a line here and in ClearData.
            const std::pair<HRESULT (STDMETHODCALLTYPE ITextSet::*)(BSTR*), QString*> strings[] = {
                {&ITextSet::get_CD, &m_strCD},
                {&ITextSet::get_Name, &m_strName},
                {&ITextSet::get_FileType, &m_strFileType},
                {&ITextSet::get_DelimiterID, &m_strDelimiterID},
                {&ITextSet::get_Delimiter, &m_strDelimiter},
                {&ITextSet::get_QuotationMK, &m_strQuotationMK},
                {&ITextSet::get_TitleRow, &m_strTitleRow},
                {&ITextSet::get_SampleRow, &m_strSampleRow},
            };
            for (const auto& [getter, field] : strings) {
                BstrOut value;
                (pVal->*getter)(value.put());
                *field = value.text();
            }
        }
        Trace(Label("CopyData"));
        return S_OK;
    });
}

// lLen is stored without a range check; negative values are kept as given.
STDMETHODIMP CTextSet::AddFix(LONG lLen) {
    return MemberFrame(Label("AddFix"), [&] {
        m_arrFix.push_back(lLen);
        CountModelChange();
        Trace(Label("AddFix"));
        return S_OK;
    });
}

STDMETHODIMP CTextSet::AddExc(BSTR bstrReg, LONG lSetType, LONG lstartNo, LONG lLen, LONG lColNo, BSTR bstrMemo) {
    return MemberFrame(Label("AddExc"), [&] {
        // The braces follow the field order of stTextExclusionSet (Reg, SetType, StartNo, Len,
        // ColNo, Memo); reordering the struct would shift these values silently.
        m_arrExc.push_back({FromBstr(bstrReg), lSetType, lstartNo, lLen, lColNo, FromBstr(bstrMemo)});
        CountModelChange();
        Trace(Label("AddExc"));
        return S_OK;
    });
}

STDMETHODIMP CTextSet::DeleteFix(LONG lIndex) { return DeleteAtMember(Label("DeleteFix"), m_arrFix, lIndex); }

STDMETHODIMP CTextSet::DeleteExc(LONG lIndex) { return DeleteAtMember(Label("DeleteExc"), m_arrExc, lIndex); }

STDMETHODIMP CTextSet::DeleteAllFix() { return DeleteAllMember(Label("DeleteAllFix"), m_arrFix); }

STDMETHODIMP CTextSet::DeleteAllExc() { return DeleteAllMember(Label("DeleteAllExc"), m_arrExc); }

STDMETHODIMP CTextSet::GetFix(LONG lIndex, LONG* pLen) {
    return MemberFrame(Label("GetFix"), [&] {
        // The index is checked before the pointer, so a bad index with a null pLen answers
        // E_INVALIDARG.
        if (!InList(lIndex, m_arrFix.size())) return E_INVALIDARG;
        if (!pLen) return E_POINTER;
        *pLen = m_arrFix[static_cast<std::size_t>(lIndex)];
        return S_OK;
    });
}

STDMETHODIMP CTextSet::PutFix(LONG lIndex, LONG lLen) {
    return MemberFrame(Label("PutFix"), [&] {
        // The index check comes first, so an out-of-range PutFix neither changes nor counts
        // anything.
        if (!InList(lIndex, m_arrFix.size())) return E_INVALIDARG;
        m_arrFix[static_cast<std::size_t>(lIndex)] = lLen;
        CountModelChange();
        Trace(Label("PutFix"));
        return S_OK;
    });
}

STDMETHODIMP CTextSet::GetExc(LONG lIndex, BSTR* pReg, LONG* pSetType, LONG* pStartNo, LONG* pLen, LONG* pColNo,
                              BSTR* pMemo) {
    return MemberFrame(Label("GetExc"), [&] {
        if (!InList(lIndex, m_arrExc.size())) return E_INVALIDARG;
        // Every out pointer must be given; a single null one fails the whole call before any
        // string is made.
        if (!pReg || !pSetType || !pStartNo || !pLen || !pColNo || !pMemo) return E_POINTER;
        const stTextExclusionSet& rule = m_arrExc[static_cast<std::size_t>(lIndex)];
        BSTR reg = nullptr, memo = nullptr;
        // Both strings are made before any out parameter is written; if either fails, the first is
        // freed (SysFreeString accepts null) and the caller's pointers stay untouched.
        if (FAILED(ToBstr(rule.Reg, &reg)) || FAILED(ToBstr(rule.Memo, &memo))) {
            SysFreeString(reg);
            return E_OUTOFMEMORY;
        }
        *pReg = reg;
        *pSetType = rule.SetType;
        *pStartNo = rule.StartNo;
        *pLen = rule.Len;
        *pColNo = rule.ColNo;
        *pMemo = memo;
        return S_OK;
    });
}

STDMETHODIMP CTextSet::PutExc(LONG lIndex, BSTR bstrReg, LONG lSetType, LONG lstartNo, LONG lLen, LONG lColNo,
                              BSTR bstrMemo) {
    return MemberFrame(Label("PutExc"), [&] {
        if (!InList(lIndex, m_arrExc.size())) return E_INVALIDARG;
        // The whole rule is replaced at once, with the same field order as in AddExc.
        m_arrExc[static_cast<std::size_t>(lIndex)] = {FromBstr(bstrReg), lSetType, lstartNo, lLen, lColNo,
                                                      FromBstr(bstrMemo)};
        CountModelChange();
        Trace(Label("PutExc"));
        return S_OK;
    });
}
