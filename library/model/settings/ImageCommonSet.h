// CImageCommonSet: the common rectangles of a project (coclass ImageCommonSet).
#pragma once

#include "model/settings/ComClass.h"
#include "model/settings/SetHaniList.h"

class CImageCommonSet : public com::CoClass<CImageCommonSet, IImageCommonSet> {
public:
    CImageCommonSet();

    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_CountSetHani)(LONG* pVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(IImageCommonSet* pVal) override;
    STDMETHOD(DeleteAllSetHani)() override;
    STDMETHOD(DeleteSetHani)(LONG lIndex) override;
    STDMETHOD(AddSetHani)(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, VARIANT_BOOL BTaisyo) override;
    STDMETHOD(GetSetHani)(LONG lIndex, LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom,
                          VARIANT_BOOL* pTaisyo) override;
    STDMETHOD(PutSetHani)(LONG lIndex, LONG lLeft, LONG lTop, LONG lRight, LONG lBottom,
                          VARIANT_BOOL BTaisyo) override;

private:
    settings::SetHaniList m_arrSetHani{"CImageCommonSet"};
};
