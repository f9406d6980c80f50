// CImageIndividualSets: the ordered collection of a project's individual
// image settings (coclass ImageIndividualSets); it also makes their codes.
#pragma once

#include "model/settings/ComClass.h"
#include "model/settings/SetCollection.h"

class CImageIndividualSets : public com::CoClass<CImageIndividualSets, IImageIndividualSets> {
public:
    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_Count)(LONG* pVal) override;
    STDMETHOD(get_ImageIndividualSet)(LONG lIndex, IImageIndividualSet** ppVal) override;
    STDMETHOD(put_ImageIndividualSet)(LONG lIndex, IImageIndividualSet* newVal) override;
    STDMETHOD(get_ImageIndividualSetByCD)(BSTR bstrCD, IImageIndividualSet** ppVal) override;
    STDMETHOD(put_ImageIndividualSetByCD)(BSTR bstrCD, IImageIndividualSet* newVal) override;
    STDMETHOD(get_ImageIndividualSetByName)(BSTR bstrName, IImageIndividualSet** ppVal) override;
    STDMETHOD(put_ImageIndividualSetByName)(BSTR bstrName, IImageIndividualSet* newVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(IImageIndividualSets* pVal) override;
    STDMETHOD(Add)(IImageIndividualSet* newVal) override;
    STDMETHOD(Delete)(LONG lIndex) override;
    STDMETHOD(DeleteByCD)(BSTR bstrCD) override;
    STDMETHOD(DeleteAll)() override;
    STDMETHOD(CreateCD)(BSTR* pVal) override;

    // Whether the collection holds the only reference to each of its elements.
    bool ElementsHeldOnlyHere() const { return m_arrImageIndividualSet.HeldOnlyHere(); }

private:
    settings::SetCollection<IImageIndividualSet> m_arrImageIndividualSet{"CImageIndividualSets"};
};
