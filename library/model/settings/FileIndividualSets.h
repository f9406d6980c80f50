// CFileIndividualSets: the ordered collection of a project's per-file
// settings (coclass FileIndividualSets), looked up by file name and code.
#pragma once

#include <QHash>
#include <cstdint>

#include "model/settings/ComClass.h"
#include "model/settings/SetCollection.h"

namespace settings {

// The records of a collection, looked up by file name through an index of
// where each name stands first, so that a lookup need not read every
// record's name. The index is made from the records themselves (no getter
// is called) and made again after any change to the model; a lookup writes
// the trace lines of the getters a reading lookup would have called. While
// a record of another implementation is stored, lookups read.
class FileIndividualSetList final : public SetCollection<IFileIndividualSet> {
public:
    using SetCollection::SetCollection;

protected:
    LONG Look(KeyGetter key, BSTR value) const override;

private:
    // Makes the index when the model changed since; false when it cannot be made.
    bool Indexed() const;

    mutable QHash<QString, LONG> m_first;
    mutable bool m_bIndexed = false;
    mutable bool m_bUsable = false;
    mutable std::uint64_t m_indexedAt = 0;
};

}  // namespace settings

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

    // Whether the collection holds the only reference to each of its elements.
    bool ElementsHeldOnlyHere() const { return m_arrFileIndividualSet.HeldOnlyHere(); }

private:
    settings::FileIndividualSetList m_arrFileIndividualSet{"CFileIndividualSets"};
};
