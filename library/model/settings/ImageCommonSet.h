// CImageCommonSet: the common rectangles of a project (coclass ImageCommonSet).
#pragma once

#include "model/settings/SetHaniList.h"

class CImageCommonSet : public settings::SetHaniCoClass<CImageCommonSet, IImageCommonSet> {
public:
    CImageCommonSet();

    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(IImageCommonSet* pVal) override;
};
