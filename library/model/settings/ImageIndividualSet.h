// CImageIndividualSet: one individual image setting, a code, a name and
// its own rectangles (coclass ImageIndividualSet).
#pragma once

#include "model/settings/ComClass.h"
#include "model/settings/SetHaniList.h"

class CImageIndividualSet : public com::CoClass<CImageIndividualSet, IImageIndividualSet> {
public:
    CImageIndividualSet();

    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_CountSetHani)(LONG* pVal) override;
    STDMETHOD(get_CD)(BSTR* pVal) override;
    STDMETHOD(put_CD)(BSTR newVal) override;
    STDMETHOD(get_Name)(BSTR* pVal) override;
    STDMETHOD(put_Name)(BSTR newVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(IImageIndividualSet* pVal) override;
    STDMETHOD(DeleteAllSetHani)() override;
    STDMETHOD(DeleteSetHani)(LONG lIndex) override;
    STDMETHOD(AddSetHani)(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, VARIANT_BOOL BTaisyo) override;
    STDMETHOD(GetSetHani)(LONG lIndex, LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom,
                          VARIANT_BOOL* pTaisyo) override;
    STDMETHOD(PutSetHani)(LONG lIndex, LONG lLeft, LONG lTop, LONG lRight, LONG lBottom,
                          VARIANT_BOOL BTaisyo) override;

private:
    HRESULT GetText(const char* member, const QString& field, BSTR* pVal);
    HRESULT PutText(const char* member, QString& field, BSTR newVal);

    settings::SetHaniList m_arrSetHani{"CImageIndividualSet"};
    QString m_strCD;
    QString m_strName;
};
