// The #import-style wrappers: a failing HRESULT throws _com_error carrying
// it, S_FALSE does not, and [retval] values come back as the wrapper's result.
#include <gtest/gtest.h>

#include <QString>

#include "VelmoraLib.tlh"

namespace {

using namespace VelmoraLib;


// IFileIndividualSets answering every call with `hr`.
class FakeSets : public IFileIndividualSets {
public:
    // Every member returns hr. lastName records the name passed to the by-file-name lookup.
    HRESULT hr = S_OK;
    QString lastName;

    // IUnknown is a no-op, and all four IDispatch methods return E_NOTIMPL, so these tests require
    // the wrappers to work without going through dispatch.
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override { *ppv = nullptr; return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // Writes 7 even when hr reports a failure.
    STDMETHODIMP get_Count(LONG* p) override { *p = 7; return hr; }
    STDMETHODIMP get_FileIndividualSet(LONG, IFileIndividualSet** pp) override { *pp = nullptr; return hr; }
    STDMETHODIMP put_FileIndividualSet(LONG, IFileIndividualSet*) override { return hr; }
    STDMETHODIMP get_FileIndividualSetByFileName(BSTR name, IFileIndividualSet** pp) override {
        lastName = QString::fromUtf16(name);
        *pp = nullptr;
        return hr;
    }
    STDMETHODIMP put_FileIndividualSetByFileName(BSTR, IFileIndividualSet*) override { return hr; }
    // The tests call the unprefixed wrappers Delete, DeleteAll, ClearData and
    // FindDataByIndividualSetCD, and these raw_ members are what those calls must reach.
    STDMETHODIMP raw_ClearData() override { return hr; }
    STDMETHODIMP raw_CopyData(IFileIndividualSets*) override { return hr; }
    STDMETHODIMP raw_Add(IFileIndividualSet*) override { return hr; }
    STDMETHODIMP raw_Delete(LONG) override { return hr; }
    STDMETHODIMP raw_DeleteByFileName(BSTR) override { return hr; }
    STDMETHODIMP raw_DeleteAll() override { return hr; }
    STDMETHODIMP raw_ClearByIndividualSetCD(BSTR) override { return hr; }
    // The -1 written here must become the wrapper's return value.
    STDMETHODIMP raw_FindDataByIndividualSetCD(BSTR, LONG* p) override { *p = -1; return hr; }
};

// Each failure code is checked on a method, a property get and a property put wrapper.
TEST(Wrappers, FailingResultThrowsComError) {
    const HRESULT failures[] = {E_FAIL, E_OUTOFMEMORY, DISP_E_TYPEMISMATCH};
    for (HRESULT failure : failures) {
        FakeSets sets;
        sets.hr = failure;
        try {
            sets.Delete(0);
            // Reached only if Delete did not throw.
            ADD_FAILURE() << "no exception for " << failure;
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), failure);
        }
        EXPECT_THROW(sets.GetCount(), _com_error);
        EXPECT_THROW(sets.PutFileIndividualSet(0, nullptr), _com_error);
    }
}

TEST(Wrappers, SFalseIsNoFailure) {
    FakeSets sets;
    sets.hr = S_FALSE;
    // S_FALSE is no failure: DeleteAll returns it as its value.
    EXPECT_EQ(sets.DeleteAll(), S_FALSE);
    IFileIndividualSetPtr found = sets.GetFileIndividualSetByFileName(_bstr_t(u"a.bmp"));
    // A null interface result leaves the smart pointer testing false, without an exception.
    EXPECT_FALSE(found);
    EXPECT_EQ(sets.lastName, QStringLiteral("a.bmp"));
}

TEST(Wrappers, RetvalIsTheResult) {
    FakeSets sets;
    EXPECT_EQ(sets.GetCount(), 7);
    EXPECT_EQ(sets.FindDataByIndividualSetCD(_bstr_t(u"IMG00001")), -1);
    // A member with no [retval] returns the HRESULT itself.
    EXPECT_EQ(sets.ClearData(), S_OK);
}

TEST(Wrappers, UuidOfInterfacesAndCoclasses) {
    EXPECT_EQ(__uuidof(IFileIndividualSets), IID_IFileIndividualSets);
    // __uuidof on the coclass must give its CLSID, and the smart pointer must report the
    // interface's IID.
    EXPECT_EQ(__uuidof(FileIndividualSets), CLSID_FileIndividualSets);
    EXPECT_EQ(IFileIndividualSetsPtr::GetIID(), IID_IFileIndividualSets);
}

}  // namespace
