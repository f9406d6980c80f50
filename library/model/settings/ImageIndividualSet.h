// CImageIndividualSet: one individual image setting, a code, a name and
// its own rectangles (coclass ImageIndividualSet).
#pragma once

#include "model/settings/SetHaniList.h"

class CImageIndividualSet : public settings::SetHaniCoClass<CImageIndividualSet, IImageIndividualSet> {
public:
    CImageIndividualSet();

    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_CD)(BSTR* pVal) override;
    STDMETHOD(put_CD)(BSTR newVal) override;
    STDMETHOD(get_Name)(BSTR* pVal) override;
    STDMETHOD(put_Name)(BSTR newVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(IImageIndividualSet* pVal) override;

private:
    QString m_strCD;
    QString m_strName;
};
