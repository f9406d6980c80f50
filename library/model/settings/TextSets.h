// CTextSets: the ordered collection of a project's text settings (coclass
// TextSets). Add stores the caller's object itself; getters hand out the
// stored object; puts and CopyData copy values.
#pragma once

#include "model/settings/ComClass.h"
#include "model/settings/SetCollection.h"

class CTextSets : public com::CoClass<CTextSets, ITextSets> {
public:
    static constexpr bool kAggregatable = true;

    void FinalRelease();

    STDMETHOD(get_Count)(LONG* pVal) override;
    STDMETHOD(get_TextSet)(LONG lIndex, ITextSet** ppVal) override;
    STDMETHOD(put_TextSet)(LONG lIndex, ITextSet* newVal) override;
    STDMETHOD(get_TextSetByCD)(BSTR bstrCD, ITextSet** ppVal) override;
    STDMETHOD(put_TextSetByCD)(BSTR bstrCD, ITextSet* newVal) override;
    STDMETHOD(get_TextSetByName)(BSTR bstrName, ITextSet** ppVal) override;
    STDMETHOD(put_TextSetByName)(BSTR bstrName, ITextSet* newVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(ITextSets* pVal) override;
    STDMETHOD(Add)(ITextSet* pnewVal) override;
    STDMETHOD(Delete)(LONG lIndex) override;
    STDMETHOD(DeleteByCD)(BSTR bstrCD) override;
    STDMETHOD(DeleteAll)() override;
    STDMETHOD(CreateCD)(BSTR* pVal) override;

    // Whether the collection holds the only reference to each of its elements.
    bool ElementsHeldOnlyHere() const { return m_arrTextSet.HeldOnlyHere(); }

private:
    settings::SetCollection<ITextSet> m_arrTextSet{"CTextSets"};
};
