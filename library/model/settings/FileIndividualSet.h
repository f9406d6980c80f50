// CFileIndividualSet: the per-file settings of one file name (coclass
// FileIndividualSet): five strings, stored as given.
#pragma once

#include "model/settings/ComClass.h"

class CFileIndividualSet : public com::CoClass<CFileIndividualSet, IFileIndividualSet> {
public:
    CFileIndividualSet();

    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_FileName)(BSTR* pVal) override;
    STDMETHOD(put_FileName)(BSTR newVal) override;
    STDMETHOD(get_IndividualSetCD)(BSTR* pVal) override;
    STDMETHOD(put_IndividualSetCD)(BSTR newVal) override;
    STDMETHOD(get_EvidenceString1)(BSTR* pVal) override;
    STDMETHOD(put_EvidenceString1)(BSTR newVal) override;
    STDMETHOD(get_EvidenceString2)(BSTR* pVal) override;
    STDMETHOD(put_EvidenceString2)(BSTR newVal) override;
    STDMETHOD(get_ImgComSetFlag)(BSTR* pVal) override;
    STDMETHOD(put_ImgComSetFlag)(BSTR newVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(IFileIndividualSet* pVal) override;

    // The file name, read without a member call (no trace line).
    const QString& FileName() const { return m_strFileName; }
    // The trace line get_FileName writes.
    static QString FileNameGetterLine();

private:
    QString m_strFileName;
    QString m_strIndividualSetCD;
    QString m_strEvidenceString1;
    QString m_strEvidenceString2;
    QString m_strImgComSetFlag;
};
