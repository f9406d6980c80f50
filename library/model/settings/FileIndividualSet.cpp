/*
 * Implements the FileIndividualSet coclass: five string fields, each behind a get_/put_ pair that
 * hands the field to GetTextMember or PutTextMember with a trace label. ClearData and CopyData run
 * inside MemberFrame, count a model change and write their own trace line. The constructor runs
 * ClearData, so a new object starts with five empty strings.
 */
#include "model/settings/FileIndividualSet.h"

#include "model/settings/MemberFrame.h"

using namespace settings;

namespace {

// Label("get_FileName") gives "CFileIndividualSet::get_FileName", the same text FileNameGetterLine
// returns.
QString Label(const char* member) { return QStringLiteral("CFileIndividualSet::") + QLatin1String(member); }

// traced = false maps to GetterTrace::Never; otherwise the getter writes its line only on success.
HRESULT GetText(const char* member, const QString& field, BSTR* pVal, bool traced = true) {
    return GetTextMember(Label(member), field, pVal, traced ? GetterTrace::OnSuccess : GetterTrace::Never);
}

// The bool is passed straight through, so an untraced put writes no line.
HRESULT PutText(const char* member, QString& field, BSTR newVal, bool traced = true) {
    return PutTextMember(Label(member), field, newVal, traced);
}

}  // namespace

// Construction therefore counts a model change and writes a ClearData trace line.
CFileIndividualSet::CFileIndividualSet() { ClearData(); }

// Lets a collection write the exact line get_FileName would write without calling it.
QString CFileIndividualSet::FileNameGetterLine() { return Label("get_FileName"); }

HRESULT CFileIndividualSet::FinalConstruct() {
    Trace(Label("FinalConstruct"));
    return S_OK;
}

void CFileIndividualSet::FinalRelease() { Trace(Label("FinalRelease")); }

STDMETHODIMP CFileIndividualSet::get_FileName(BSTR* pVal) { return GetText("get_FileName", m_strFileName, pVal); }
STDMETHODIMP CFileIndividualSet::put_FileName(BSTR newVal) { return PutText("put_FileName", m_strFileName, newVal); }

STDMETHODIMP CFileIndividualSet::get_IndividualSetCD(BSTR* pVal) {
    return GetText("get_IndividualSetCD", m_strIndividualSetCD, pVal);
}
STDMETHODIMP CFileIndividualSet::put_IndividualSetCD(BSTR newVal) {
    return PutText("put_IndividualSetCD", m_strIndividualSetCD, newVal);
}
STDMETHODIMP CFileIndividualSet::get_EvidenceString1(BSTR* pVal) {
    return GetText("get_EvidenceString1", m_strEvidenceString1, pVal);
}
STDMETHODIMP CFileIndividualSet::put_EvidenceString1(BSTR newVal) {
    return PutText("put_EvidenceString1", m_strEvidenceString1, newVal);
}
STDMETHODIMP CFileIndividualSet::get_EvidenceString2(BSTR* pVal) {
    return GetText("get_EvidenceString2", m_strEvidenceString2, pVal);
}
STDMETHODIMP CFileIndividualSet::put_EvidenceString2(BSTR newVal) {
    return PutText("put_EvidenceString2", m_strEvidenceString2, newVal);
}
// The flag's getter and put write no trace line.
STDMETHODIMP CFileIndividualSet::get_ImgComSetFlag(BSTR* pVal) {
    return GetText("get_ImgComSetFlag", m_strImgComSetFlag, pVal, false);
}
STDMETHODIMP CFileIndividualSet::put_ImgComSetFlag(BSTR newVal) {
    return PutText("put_ImgComSetFlag", m_strImgComSetFlag, newVal, false);
}

STDMETHODIMP CFileIndividualSet::ClearData() {
    return MemberFrame(Label("ClearData"), [&] {
        for (QString* field : {&m_strFileName, &m_strIndividualSetCD, &m_strEvidenceString1, &m_strEvidenceString2,
                               &m_strImgComSetFlag})
            field->clear();
        // Counted even when every field was already empty.
        CountModelChange();
        Trace(Label("ClearData"));
        return S_OK;
    });
}

// Reads the source's five properties in field order. Copying from itself
// changes nothing.
STDMETHODIMP CFileIndividualSet::CopyData(IFileIndividualSet* pVal) {
    return MemberFrame(Label("CopyData"), [&] {
        if (!pVal) return E_POINTER;
        // A copy from itself still writes the CopyData line and returns S_OK.
        if (pVal != static_cast<IFileIndividualSet*>(this)) {
            // Counted once per copy, before the source is read, whatever values it holds.
            CountModelChange();
            // The order of these pairs is the order the source's getters are called, and so the
            // order of the trace lines the source writes.
            const std::pair<HRESULT (STDMETHODCALLTYPE IFileIndividualSet::*)(BSTR*), QString*> fields[] = {
                {&IFileIndividualSet::get_FileName, &m_strFileName},
                {&IFileIndividualSet::get_IndividualSetCD, &m_strIndividualSetCD},
                {&IFileIndividualSet::get_EvidenceString1, &m_strEvidenceString1},
                {&IFileIndividualSet::get_EvidenceString2, &m_strEvidenceString2},
                {&IFileIndividualSet::get_ImgComSetFlag, &m_strImgComSetFlag},
            };
            for (const auto& [getter, field] : fields) {
                // A fresh BstrOut for each field receives the getter's string, and text() gives it
                // as the field's QString.
                BstrOut value;
                (pVal->*getter)(value.put());
                *field = value.text();
            }
        }
        Trace(Label("CopyData"));
        return S_OK;
    });
}
