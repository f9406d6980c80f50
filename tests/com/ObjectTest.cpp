// The object templates in process, with a fake class that counts its
// constructions, destructions and final steps and can be told to fail.
#include <gtest/gtest.h>

#include <iterator>
#include <new>

#include "OuterFake.h"
#include "com/atl.h"

namespace {

// {6B2D0E2F-1111-4B4B-8D8D-000000000001}
constexpr IID IID_IFake{0x6B2D0E2F, 0x1111, 0x4B4B, {0x8D, 0x8D, 0, 0, 0, 0, 0, 0x01}};
// Differs from IID_IFake only in its second field, so the two GUIDs are distinct; the factory test
// relies on this when it passes IID_IFake as a class id and expects no class to be found.
constexpr CLSID CLSID_Fake{0x6B2D0E2F, 0x2222, 0x4B4B, {0x8D, 0x8D, 0, 0, 0, 0, 0, 0x01}};

// Derives from IDispatch, so a single object pointer answers for IUnknown, IDispatch and IFake
// alike.
struct IFake : IDispatch {
    STDMETHOD(Ping)() PURE;
protected:
    // A protected destructor stops callers from deleting through the interface; only the final
    // Release can end the object.
    ~IFake() = default;
};

// Global counters that CFake updates. Tests read them to check how often each lifecycle step ran,
// and every test and every case resets them.
struct Tally {
    int constructed = 0, destroyed = 0, finalConstructs = 0, finalReleases = 0;
    // Knobs for the next creation.
    bool throwInConstructor = false;
    HRESULT finalConstructResult = S_OK;
    bool releaseInFinalConstruct = false;
};
// A global, because the creator templates build CFake with no arguments and give the tests no
// other way to pass it settings.
Tally tally;

// A stub that answers every dispatch call with S_OK; these tests never invoke through IDispatch.
HRESULT invokeFake(IDispatch*, DISPID, WORD, DISPPARAMS*, VARIANT*, UINT*) { return S_OK; }
// One method, Ping, with dispatch id 1; the count of 1 in the DispTable below must match the
// length of this array.
constexpr com::DispMember kFakeMembers[] = {{u"Ping", 1, DISPATCH_METHOD}};

}  // namespace

// Tells the templates which IID belongs to IFake, which QueryInterface and CreateInstance then use
// to match requests.
template <> struct InterfaceId<IFake> { static constexpr const IID& value = IID_IFake; };
template <> struct com::DispTableOf<IFake> {
    static constexpr DispTable value{&IID_IFake, u"IFake", kFakeMembers, 1, &invokeFake};
};

namespace {

class CFake : public com::CoClass<CFake, IFake> {
public:
    CFake() {
        // Throws before the increment, so a failed construction adds no construction; the
        // "constructor throws" case expects both constructed and destroyed to be 0.
        if (tally.throwInConstructor) throw std::bad_alloc();
        ++tally.constructed;
    }
    ~CFake() override { ++tally.destroyed; }
    HRESULT FinalConstruct() {
        ++tally.finalConstructs;
        // Pushes the reference count up and back down while the object is still being built; the
        // test at 428 checks that this drop does not destroy the object.
        if (tally.releaseInFinalConstruct) {  // a reference taken and dropped while building
            AddRef();
            Release();
        }
        return tally.finalConstructResult;
    }
    void FinalRelease() {
        ++tally.finalReleases;
        // Takes and drops a reference after the count has already reached zero; the tests expect
        // exactly one FinalRelease and one destruction, so this Release must not start the
        // teardown again.
        AddRef();
        Release();
    }
    STDMETHODIMP Ping() override { return S_OK; }
};

com::ObjectEntry objectMap[] = {com::ObjectEntryFor<CFake>(CLSID_Fake, nullptr)};
// The module is built from the one-entry map; every test checks its lock count, which each live
// object raises by one.
com::Module module(objectMap);

class ObjectTest : public testing::Test {
protected:
    // Resets the counters so that counts from an earlier test do not leak into this one.
    void SetUp() override { tally = Tally{}; }
    // Every test must end with all of its objects released and no server locks held.
    void TearDown() override { EXPECT_EQ(module.GetLockCount(), 0); }
};

TEST_F(ObjectTest, ReleaseToZeroRunsFinalReleaseOnceAndUnlocks) {
    IFake* fake = nullptr;
    // The count steps from 1 after creation, to 2 after AddRef, back to 1, and finally to 0, which
    // runs FinalRelease and the destructor exactly once and drops the module lock from 1 to 0.
    ASSERT_EQ(com::Creator<CFake>::CreateInstance(nullptr, IID_IFake, reinterpret_cast<void**>(&fake)), S_OK);
    EXPECT_EQ(module.GetLockCount(), 1);
    EXPECT_EQ(fake->AddRef(), 2u);
    EXPECT_EQ(fake->Release(), 1u);
    EXPECT_EQ(fake->Release(), 0u);
    EXPECT_EQ(tally.constructed, 1);
    EXPECT_EQ(tally.finalConstructs, 1);
    EXPECT_EQ(tally.finalReleases, 1);
    EXPECT_EQ(tally.destroyed, 1);
}

TEST_F(ObjectTest, InterfacesAllAtTheOnePointer) {
    IFake* fake = nullptr;
    ASSERT_EQ(com::CreateObject(reinterpret_cast<CFake**>(&fake)), S_OK);
    const IID* offered[] = {&IID_IUnknown, &IID_IDispatch, &IID_IFake};
    for (const IID* iid : offered) {
        void* p = nullptr;
        // Each successful query adds a reference, which the loop releases at once, so the final
        // Release below brings the count from 1 to 0.
        EXPECT_EQ(fake->QueryInterface(*iid, &p), S_OK);
        EXPECT_EQ(p, static_cast<void*>(fake));
        fake->Release();
    }
    // Preset to a non-null value so the test can see that the failing query writes null into the
    // out pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(fake->QueryInterface(IID_ISupportErrorInfo, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // A null out pointer is refused with E_POINTER rather than written through.
    EXPECT_EQ(fake->QueryInterface(IID_IFake, nullptr), E_POINTER);
    EXPECT_EQ(fake->Release(), 0u);
    EXPECT_EQ(tally.destroyed, 1);
}

TEST_F(ObjectTest, FailuresWhileBuildingLeaveNothingBehind) {
    struct Case {
        const char* name;
        bool throwInConstructor;
        HRESULT finalConstructResult;
        HRESULT expected;
        int destroyed;
    } cases[] = {
        {"constructor throws", true, S_OK, E_OUTOFMEMORY, 0},
        {"FinalConstruct fails", false, E_ACCESSDENIED, E_ACCESSDENIED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tally = Tally{};
        tally.throwInConstructor = c.throwInConstructor;
        tally.finalConstructResult = c.finalConstructResult;
        void* p = reinterpret_cast<void*>(1);
        // The out pointer starts non-null and must come back null in both cases. A throwing
        // constructor is reported as E_OUTOFMEMORY, while a failing FinalConstruct passes its own
        // code through and destroys the object it had built.
        EXPECT_EQ(com::Creator<CFake>::CreateInstance(nullptr, IID_IFake, &p), c.expected);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(tally.destroyed, c.destroyed);
        // Both counts must equal the expected destructions, 0 and 0 or 1 and 1, so no object is
        // left alive or half-built.
        EXPECT_EQ(tally.constructed, c.destroyed);
        EXPECT_EQ(module.GetLockCount(), 0);
    }
}

TEST_F(ObjectTest, ReferenceDroppedDuringFinalConstructDoesNotDestroy) {
    tally.releaseInFinalConstruct = true;
    IFake* fake = nullptr;
    ASSERT_EQ(com::Creator<CFake>::CreateInstance(nullptr, IID_IFake, reinterpret_cast<void**>(&fake)), S_OK);
    EXPECT_EQ(tally.destroyed, 0);
    EXPECT_EQ(fake->Ping(), S_OK);
    EXPECT_EQ(fake->Release(), 0u);
    EXPECT_EQ(tally.destroyed, 1);
}

TEST_F(ObjectTest, UnknownInterfaceAtCreationDestroysTheObject) {
    void* p = nullptr;
    // The object is built, found not to offer the requested interface, and then destroyed, so it
    // is constructed once and destroyed once.
    EXPECT_EQ(com::Creator<CFake>::CreateInstance(nullptr, IID_ISupportErrorInfo, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(tally.constructed, 1);
    EXPECT_EQ(tally.destroyed, 1);
}

TEST_F(ObjectTest, ClassFactoryIsCachedAndLockServerCounts) {
    IClassFactory* first = nullptr;
    IClassFactory* second = nullptr;
    ASSERT_EQ(module.GetClassObject(CLSID_Fake, IID_IClassFactory, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(module.GetClassObject(CLSID_Fake, IID_IClassFactory, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(first, second);
    // A cached factory holds no server lock, so the module can still unload; only LockServer(TRUE)
    // holds it until the matching LockServer(FALSE).
    EXPECT_EQ(module.CanUnloadNow(), S_OK);  // a cached factory holds no lock
    first->LockServer(TRUE);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    first->LockServer(FALSE);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);

    OuterFake outer;
    void* p = reinterpret_cast<void*>(1);
    // A non-null outer object is refused before any object is built: the outer keeps its single
    // reference, the out pointer comes back null, and nothing is constructed.
    EXPECT_EQ(first->CreateInstance(&outer, IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(outer.refs, 1u);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(tally.constructed, 0);
    first->Release();
    second->Release();

    void* none = reinterpret_cast<void*>(1);
    // IID_IFake is used here as a class id and matches no entry in the map, so the lookup fails
    // and nulls the out pointer.
    EXPECT_EQ(module.GetClassObject(IID_IFake, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
}

}  // namespace

COM_SERVER_MODULE(module)
