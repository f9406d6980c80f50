// CFileIndividualSets: the ordered collection of a project's per-file
// settings (coclass FileIndividualSets), looked up by file name and code.
#pragma once

#include "model/settings/ComClass.h"
#include "model/settings/SetCollection.h"

class CFileIndividualSets : public com::CoClass<CFileIndividualSets, IFileIndividualSets> {
public:
    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_Count)(LONG* pVal) override;
    STDMETHOD(get_FileIndividualSet)(LONG lIndex, IFileIndividualSet** ppVal) override;
    STDMETHOD(put_FileIndividualSet)(LONG lIndex, IFileIndividualSet* newVal) override;
    STDMETHOD(get_FileIndividualSetByFileName)(BSTR bstrFileName, IFileIndividualSet** ppVal) override;
    STDMETHOD(put_FileIndividualSetByFileName)(BSTR bstrFileName, IFileIndividualSet* newVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(IFileIndividualSets* pVal) override;
    STDMETHOD(Add)(IFileIndividualSet* newVal) override;
    STDMETHOD(Delete)(LONG lIndex) override;
    STDMETHOD(DeleteByFileName)(BSTR bstrFileName) override;
    STDMETHOD(DeleteAll)() override;
    STDMETHOD(ClearByIndividualSetCD)(BSTR bstrIndividualSetCD) override;
    STDMETHOD(FindDataByIndividualSetCD)(BSTR bstrCD, LONG* pVal) override;

private:
    settings::SetCollection<IFileIndividualSet> m_arrFileIndividualSet{"CFileIndividualSets"};
};
