// A server library through the registry: registration, creation, lifetime,
// aggregation, interfaces, late-bound calls, failures, and the regsvr tool.
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "OuterFake.h"
#include "TestServer.h"
#include "TestSupport.h"
#include "com/comdef.h"
#include "com/server.h"

namespace {

namespace fs = std::filesystem;

// Absolute path of the test server library in the binary directory; registrations and the
// InprocServer32 checks below compare against this exact text.
QString serverPath() { return QString::fromStdString((testsupport::binDir() / "libcomtestserver.so").string()); }
// The HKEY_CLASSES_ROOT hive as the file kept in the directory named by the environment variable;
// reading it whole lets a test compare the registry byte for byte before and after a step.
fs::path classesFile() { return fs::path(qgetenv("MOBRIX_REGISTRY_DIR").toStdString()) / "HKEY_CLASSES_ROOT.reg"; }

// Reads a string value from HKEY_CLASSES_ROOT, the key's default value when name is empty; any
// failure yields the marker text "<missing>", so a table case can expect a value to be absent.
QString get(const QString& path, const QString& name = QString()) {
    QString value;
    return com::RegGetString(HKEY_CLASSES_ROOT, path, name, &value) == ERROR_SUCCESS ? value : QStringLiteral("<missing>");
}

bool exists(const QString& path) {
    HKEY key = nullptr;
    // A nonzero result is an error code, so a key that cannot be opened for reading counts as
    // absent; an opened key is closed at once.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, reinterpret_cast<const char16_t*>(path.utf16()), 0, KEY_READ, &key))
        return false;
    RegCloseKey(key);
    return true;
}

// Looks up an export of the server library only if the process already has it loaded: RTLD_NOLOAD
// never loads it, so a null handle means no earlier creation loaded the server. The returned
// pointer is valid only while something other than this handle keeps the library loaded.
template <class Fn>
Fn serverExport(const char* name) {
    void* handle = dlopen(serverPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << "the server is not loaded";
    Fn fn = handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
    if (handle) dlclose(handle);  // drops the NOLOAD reference only
    return fn;
}

class ServerTest : public testing::Test {
protected:
    // Each test starts from a fresh registration, since some tests unregister the server or write
    // stray keys; a failed registration stops the test before its body runs.
    void SetUp() override {
        CoInitialize(nullptr);
        ASSERT_EQ(ComRegisterServer(serverPath(), false), S_OK);
    }
    void TearDown() override { CoUninitialize(); }
    // Reads the counters the server library exports; the server must already be loaded, so this is
    // called only after an object has been created.
    TestServerCounts* counts() { return serverExport<PFN_TestServerCounts>("TestServerCountsOf")(); }
};

const QString kThingKey = QStringLiteral("CLSID\\{5A1C0D1E-2222-4A4A-9C9C-000000000001}");
const QString kCounterKey = QStringLiteral("CLSID\\{5A1C0D1E-2222-4A4A-9C9C-000000000002}");
const QString kAppId = QString::fromUtf16(kTestAppId);

TEST_F(ServerTest, RegistrationWritesWhatTheScriptsSay) {
    struct Case {
        QString key, name, value;
    } cases[] = {
        {QStringLiteral("AppID\\") + kAppId, {}, QStringLiteral("TestServer")},
        {QStringLiteral("AppID\\TestServer.DLL"), QStringLiteral("AppID"), kAppId},
        {QStringLiteral("Test.Thing"), {}, QStringLiteral("Thing Class")},
        {QStringLiteral("Test.Thing\\CLSID"), {}, QStringLiteral("{5A1C0D1E-2222-4A4A-9C9C-000000000001}")},
        {kThingKey, {}, QStringLiteral("Thing Class")},
        {kThingKey, QStringLiteral("AppID"), kAppId},
        {kThingKey + QStringLiteral("\\InprocServer32"), {}, serverPath()},
        {kThingKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"), QStringLiteral("Both")},
        {kThingKey + QStringLiteral("\\Version"), {}, QStringLiteral("1.0")},
        {kCounterKey, {}, QStringLiteral("Counter Class")},
        {kCounterKey, QStringLiteral("AppID"), QStringLiteral("<missing>")},
        {kCounterKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")},
    };
    for (const Case& c : cases) EXPECT_EQ(get(c.key, c.name), c.value) << c.key.toStdString() << " " << c.name.toStdString();
    // Programmable is a key with no value, so only its existence is checked.
    EXPECT_TRUE(exists(kThingKey + QStringLiteral("\\Programmable")));
    CLSID clsid;
    // ProgID lookup ignores case: the lowercase name finds the class registered as Test.Thing.
    ASSERT_EQ(CLSIDFromProgID(u"test.thing", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Thing);
    // An unknown ProgID fails with CO_E_CLASSSTRING and also sets the output to GUID_NULL, which
    // the next check verifies.
    EXPECT_EQ(CLSIDFromProgID(u"Test.Nothing", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, GUID_NULL);
}

TEST_F(ServerTest, RegisteringTwiceLeavesOneSet) {
    // Snapshot of the hive after SetUp's registration; a second registration must reproduce it
    // exactly.
    const std::string once = testsupport::readFile(classesFile());
    HKEY stray = nullptr;
    // A stray subkey under the Thing CLSID; that CLSID key is ForceRemove in the server's script,
    // so registering again deletes it with its subkeys before writing, and the stray must not
    // reach the file.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{5A1C0D1E-2222-4A4A-9C9C-000000000001}\\Stray", 0, nullptr, 0,
                              0, nullptr, &stray, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stray);
    ASSERT_EQ(ComRegisterServer(serverPath(), false), S_OK);
    EXPECT_EQ(testsupport::readFile(classesFile()), once);
}

TEST_F(ServerTest, UnregisteringKeepsOnlyNoRemoveKeysAndOthersKeys) {
    // A key of another class under CLSID: unregistering must delete only what the server's scripts
    // wrote and keep this one.
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-0000000000AA}\\InprocServer32", 0,
                              nullptr, 0, 0, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);
    // The second argument true unregisters the server.
    ASSERT_EQ(ComRegisterServer(serverPath(), true), S_OK);
    for (const QString& gone : {kThingKey, kCounterKey, QStringLiteral("AppID\\") + kAppId,
                                QStringLiteral("AppID\\TestServer.DLL"), QStringLiteral("Test.Thing")})
        EXPECT_FALSE(exists(gone)) << gone.toStdString();
    // AppID and CLSID are NoRemove in the scripts, so the parent keys stay even though the
    // server's own entries under them are gone.
    EXPECT_TRUE(exists(QStringLiteral("AppID")));
    EXPECT_TRUE(exists(QStringLiteral("CLSID\\{00000000-0000-0000-0000-0000000000AA}\\InprocServer32")));

    // With the CLSID key gone, creation reports the class as not registered.
    IUnknown* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Thing, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ServerTest, CanUnloadOnlyWhenNoObjectIsAlive) {
    IThing* thing = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Thing, nullptr, CLSCTX_INPROC_SERVER, IID_IThing, reinterpret_cast<void**>(&thing)),
              S_OK);
    auto canUnload = serverExport<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    const TestServerCounts before = *counts();
    // One live object keeps the module locked, so the server refuses to unload.
    EXPECT_EQ(canUnload(), S_FALSE);
    // The object starts with one reference from creation, so AddRef reports 2 and two Releases
    // bring it to 0, destroying it.
    EXPECT_EQ(thing->AddRef(), 2u);
    EXPECT_EQ(thing->Release(), 1u);
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(canUnload(), S_OK);
    const TestServerCounts after = *counts();
    // The last Release runs FinalRelease once and the destructor once, and every object
    // constructed in the process has been destroyed.
    EXPECT_EQ(after.destroyed, before.destroyed + 1);
    EXPECT_EQ(after.finalReleases, before.finalReleases + 1);
    EXPECT_EQ(after.constructed, after.destroyed);
    CoFreeUnusedLibraries();  // asks, never unloads
    // The export is still found through RTLD_NOLOAD, so the library remained loaded.
    EXPECT_NE(serverExport<PFN_DllCanUnloadNow>("DllCanUnloadNow"), nullptr);
}

TEST_F(ServerTest, EveryClassContextIsServedInProcess) {
    // Even CLSCTX_LOCAL_SERVER alone, which by its meaning excludes in-process servers, is
    // expected to create the object from the library.
    for (DWORD context : {DWORD(CLSCTX_INPROC_SERVER), DWORD(CLSCTX_LOCAL_SERVER), DWORD(CLSCTX_ALL),
                          DWORD(CLSCTX_SERVER)}) {
        SCOPED_TRACE(context);
        IThingPtr thing;
        EXPECT_EQ(thing.CreateInstance(CLSID_Thing, nullptr, context), S_OK);
        EXPECT_TRUE(thing);
    }
    IThingPtr byProgId;
    // Creation by ProgID goes through the same lookup and the same context rule.
    EXPECT_EQ(byProgId.CreateInstance(u"Test.Thing", nullptr, CLSCTX_LOCAL_SERVER), S_OK);
    IThing* none = nullptr;
    // A context of zero names no server kind and is rejected as an argument error.
    EXPECT_EQ(CoCreateInstance(CLSID_Thing, nullptr, 0, IID_IThing, reinterpret_cast<void**>(&none)), E_INVALIDARG);
}

TEST_F(ServerTest, AggregationRefusedAndAccepted) {
    OuterFake outer;
    // The out pointer starts as a non-null sentinel so the next check proves a failed creation
    // writes null to it.
    void* p = reinterpret_cast<void*>(1);
    // Thing does not allow aggregation at all.
    EXPECT_EQ(CoCreateInstance(CLSID_Thing, &outer, CLSCTX_ALL, IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    // Counter allows aggregation, but an outer object may only ask for IUnknown, so asking for
    // ICounter is refused the same way.
    EXPECT_EQ(CoCreateInstance(CLSID_Counter, &outer, CLSCTX_ALL, IID_ICounter, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);

    auto canUnload = serverExport<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    // With IUnknown the aggregated creation succeeds and outer.inner receives the inner object's
    // own unknown.
    ASSERT_EQ(CoCreateInstance(CLSID_Counter, &outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    // The aggregated interface counts on the outer object and finds it.
    ICounter* counter = nullptr;
    // The interface handed out by the inner object delegates AddRef to the outer, so the outer's
    // count rises from 1 to 2.
    ASSERT_EQ(outer.inner->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_EQ(outer.refs, 2u);
    IUnknown* identity = nullptr;
    // QueryInterface on an aggregated interface also delegates: asking for IUnknown yields the
    // outer object, keeping one identity for the whole aggregate.
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    EXPECT_EQ(counter->Bump(), S_OK);
    // Releasing the delegated interface returns its reference to the outer, leaving 1.
    counter->Release();
    EXPECT_EQ(outer.refs, 1u);
    // Only the inner unknown owns the inner object; releasing it to 0 destroys it and lets the
    // server unload.
    EXPECT_EQ(outer.inner->Release(), 0u);
    outer.inner = nullptr;
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(ServerTest, InterfacesAtTheObjectsOnePointer) {
    IThing* thing = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Thing, nullptr, CLSCTX_ALL, IID_IThing, reinterpret_cast<void**>(&thing)), S_OK);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(thing->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // IThing derives from IDispatch by single inheritance, so both interface pointers have the
    // same address.
    EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(thing));
    void* p = reinterpret_cast<void*>(1);
    // An unsupported interface returns E_NOINTERFACE and nulls the sentinel out pointer.
    EXPECT_EQ(thing->QueryInterface(IID_ISupportErrorInfo, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(thing->QueryInterface(IID_ICounter, &p), E_NOINTERFACE);

    // VT_DISPATCH <-> VT_UNKNOWN go through QueryInterface.
    _variant_t asDispatch(dispatch);
    VARIANT asUnknown;
    VariantInit(&asUnknown);
    // Converting to VT_UNKNOWN asks the object for IUnknown, which yields the same pointer and
    // adds a reference held by asUnknown until VariantClear.
    ASSERT_EQ(VariantChangeType(&asUnknown, &asDispatch, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(static_cast<void*>(asUnknown.punkVal), static_cast<void*>(thing));
    VariantClear(&asUnknown);

    // Starts at a sentinel so the check proves the call wrote 0: the object offers no type
    // information.
    UINT count = 9;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // References so far: 1 from creation, +1 dispatch, +1 asDispatch, +1 asUnknown, -1
    // VariantClear, and -1 here, so the next Release leaves 1.
    dispatch->Release();
    EXPECT_EQ(thing->Release(), 1u);  // the variant still holds one
}

// Late binding as the evidence writers use it: names, reverse arguments,
// property put by named argument, missing optional arguments.
TEST_F(ServerTest, InvokeByName) {
    IDispatchPtr thing;
    ASSERT_EQ(thing.CreateInstance(CLSID_Thing), S_OK);
    // Returns the DISPID for one name, -100 when the name is unknown and the output was set to
    // DISPID_UNKNOWN, and -200 for any other outcome; the starting 77 proves the failure path
    // writes DISPID_UNKNOWN.
    auto idOf = [&](const char16_t* name) {
        DISPID id = 77;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        HRESULT hr = thing->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        return hr == S_OK ? id : (hr == DISP_E_UNKNOWNNAME && id == DISPID_UNKNOWN ? -100 : -200);
    };
    // Name lookup ignores case, so jOIN finds Join.
    EXPECT_EQ(idOf(u"jOIN"), 2);
    EXPECT_EQ(idOf(u"name"), 1);
    EXPECT_EQ(idOf(u"Nothing"), -100);

    // Builds DISPPARAMS from arguments given in source order; with put set, the single named
    // argument is DISPID_PROPERTYPUT, as a property put requires.
    auto call = [&](DISPID id, WORD flags, std::vector<_variant_t> args, bool put, VARIANT* result, UINT* argErr) {
        // Reverse order: the last argument first.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        // Field order is rgvarg, named ids, total argument count, named count.
        DISPPARAMS params{reversed.data(), put ? &named : nullptr, UINT(reversed.size()), put ? 1u : 0u};
        return thing->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, argErr);
    };
    // Each case calls Join (DISPID 2); the count is coerced to VT_I4, so "2" becomes 2 and 2.5
    // rounds to even, 2. A vtMissing or omitted separator falls back to ",", an empty one joins
    // with nothing, one argument lacks the required count, and four exceed the three positional
    // parameters.
    struct Case {
        const char* name;
        std::vector<_variant_t> args;
        HRESULT hr;
        const char16_t* result;
    } cases[] = {
        {"all arguments", {_variant_t(u"ab"), _variant_t(LONG(3)), _variant_t(u"-")}, S_OK, u"ab-ab-ab"},
        {"count as text", {_variant_t(u"x"), _variant_t(u"2"), _variant_t(u"+")}, S_OK, u"x+x"},
        {"count as real rounds", {_variant_t(u"x"), _variant_t(2.5), _variant_t(u"")}, S_OK, u"xx"},
        {"missing optional", {_variant_t(u"ab"), _variant_t(LONG(2)), vtMissing}, S_OK, u"ab,ab"},
        {"omitted optional", {_variant_t(u"ab"), _variant_t(LONG(2))}, S_OK, u"ab,ab"},
        {"missing required", {_variant_t(u"ab")}, DISP_E_PARAMNOTOPTIONAL, nullptr},
        {"too many", {_variant_t(u"a"), _variant_t(LONG(1)), _variant_t(u","), _variant_t(u"?")}, DISP_E_BADPARAMCOUNT,
         nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        _variant_t result;
        EXPECT_EQ(call(2, DISPATCH_METHOD, c.args, false, &result, nullptr), c.hr);
        if (c.result) {
            EXPECT_TRUE(static_cast<_bstr_t>(result) == _bstr_t(c.result));
        }
    }

    UINT argErr = 99;
    _variant_t result;
    // "many" cannot become VT_I4; with three reversed arguments, position 1 sits at rgvarg index 3
    // - 1 - 1 = 1.
    EXPECT_EQ(call(2, DISPATCH_METHOD, {_variant_t(u"a"), _variant_t(u"many"), _variant_t(u",")}, false, &result, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);  // rgvarg index of the second argument

    // A put with the named DISPID_PROPERTYPUT argument: the LONG 42 is coerced to the BSTR Name
    // expects, and the following get returns it as text.
    EXPECT_EQ(call(1, DISPATCH_PROPERTYPUT, {_variant_t(LONG(42))}, true, nullptr, nullptr), S_OK);
    EXPECT_EQ(call(1, DISPATCH_PROPERTYGET, {}, false, &result, nullptr), S_OK);
    EXPECT_TRUE(static_cast<_bstr_t>(result) == _bstr_t(u"42"));
    // A put without its value argument is refused before put_Name runs.
    EXPECT_EQ(call(1, DISPATCH_PROPERTYPUT, {}, false, nullptr, nullptr), DISP_E_PARAMNOTOPTIONAL);

    // DISPID 9 is not in the Thing table.
    EXPECT_EQ(call(9, DISPATCH_METHOD, {}, false, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // Join is a method only, so a property put on its id finds no member offering that kind.
    EXPECT_EQ(call(2, DISPATCH_PROPERTYPUT, {_variant_t(u"a")}, true, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // Invoke accepts only IID_NULL as its interface id; any other, even the object's own, is
    // refused.
    EXPECT_EQ(thing->Invoke(2, IID_IThing, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);

    EXCEPINFO info{};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Fail throws a C++ exception; Invoke reports DISP_E_EXCEPTION and fills EXCEPINFO with E_FAIL
    // and the exception's message as description.
    EXPECT_EQ(thing->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &info, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    EXPECT_EQ(QString::fromUtf16(info.bstrDescription), QStringLiteral("broken"));
    // The description BSTR belongs to the caller and is freed here.
    SysFreeString(info.bstrDescription);
}

TEST_F(ServerTest, ClassesThatCannotBeCreated) {
    // Writes a CLSID whose InprocServer32 default value is path; the size counts UTF-16 units plus
    // the terminator at two bytes each, so a 10-character path is 22 bytes.
    auto registerAt = [](const QString& clsid, const QString& path) {
        HKEY key = nullptr;
        const QString sub = QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\InprocServer32");
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, reinterpret_cast<const char16_t*>(sub.utf16()), 0, nullptr, 0, 0,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.utf16()), DWORD((path.size() + 1) * 2));
        RegCloseKey(key);
    };
    const CLSID missing{0x11111111, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    const CLSID relative{0x11111111, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
    const CLSID notServer{0x11111111, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
    const CLSID unknownToServer{0x11111111, 0, 0, {0, 0, 0, 0, 0, 0, 0, 4}};
    const CLSID unregistered{0x11111111, 0, 0, {0, 0, 0, 0, 0, 0, 0, 5}};
    registerAt(QStringLiteral("{11111111-0000-0000-0000-000000000001}"),
               QString::fromStdString((testsupport::workDir() / "no-such-library.so").string()));
    // A bare file name with no directory; the case below expects CO_E_DLLNOTFOUND for it.
    registerAt(QStringLiteral("{11111111-0000-0000-0000-000000000002}"), QStringLiteral("libcomtestserver.so"));
    const fs::path fake = testsupport::workDir() / "not-a-library.so";
    // A file that exists but cannot be loaded as a library.
    testsupport::writeFile(fake, "this is not an ELF file");
    registerAt(QStringLiteral("{11111111-0000-0000-0000-000000000003}"), QString::fromStdString(fake.string()));
    // The real server, registered for a CLSID its object map does not list.
    registerAt(QStringLiteral("{11111111-0000-0000-0000-000000000004}"), serverPath());

    struct Case {
        const char* name;
        CLSID clsid;
        HRESULT hr;
    } cases[] = {
        {"library missing", missing, CO_E_DLLNOTFOUND},
        {"relative path", relative, CO_E_DLLNOTFOUND},
        {"not a library", notServer, CO_E_DLLNOTFOUND},
        {"server does not serve it", unknownToServer, CLASS_E_CLASSNOTAVAILABLE},
        {"not registered", unregistered, REGDB_E_CLASSNOTREG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Non-null sentinel: every failure must also clear the out pointer.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &p), c.hr);
        EXPECT_EQ(p, nullptr);
    }
    try {
        // The smart pointer's CLSID constructor creates the object and throws _com_error carrying
        // the creation HRESULT on failure.
        IThingPtr thing(missing);
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), CO_E_DLLNOTFOUND);
    }
    // ComRegisterServer itself rejects a relative path; only the regsvr tool turns one into an
    // absolute path.
    EXPECT_EQ(ComRegisterServer(QStringLiteral("relative/lib.so"), false), E_INVALIDARG);
}

// Registering again while others create the class: no creation misses the
// class (the keys are replaced at once, never deleted and then written), and
// registrations at the same time, in other processes and on another thread,
// all succeed.
TEST_F(ServerTest, RegisteringAgainNeverHidesTheClassAndRegistrationsDoNotCollide) {
    // Each of two child processes and one thread registers this many times.
    constexpr int kRegistrations = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // In the child: registrations run in a separate process that finds the registry directory
        // through the inherited environment.
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kRegistrations; ++i)
                if (ComRegisterServer(serverPath(), false) != S_OK) ++failures;
            // _exit skips atexit handlers and static destructors, so the child does not run the
            // test framework's shutdown; the exit status carries the failure count, at most 25,
            // which fits.
            _exit(failures);
        }
        children.push_back(pid);
    }
    std::atomic<int> threadFailures{0};
    std::atomic<bool> threadDone{false};
    std::thread registrar([&] {
        for (int i = 0; i < kRegistrations; ++i)
            if (ComRegisterServer(serverPath(), false) != S_OK) ++threadFailures;
        threadDone = true;
    });

    int opens = 0;
    std::vector<HRESULT> failed;
    // True while any child has not exited or the thread is still registering. WNOHANG makes waitid
    // return 0 with si_pid 0 for a running child, and WNOWAIT leaves an exited child waitable so
    // waitpid below can still reap it.
    const auto running = [&] {
        for (pid_t pid : children) {
            siginfo_t info{};
            if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) return true;
        }
        return !threadDone;
    };
    // Keeps creating the object and resolving the ProgID while registrations run, and for at least
    // 100 rounds in total.
    while (running() || opens < 100) {
        IUnknown* object = nullptr;
        const HRESULT hr = CoCreateInstance(CLSID_Thing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                            reinterpret_cast<void**>(&object));
        if (object) object->Release();
        CLSID byName{};
        const HRESULT named = CLSIDFromProgID(u"Test.Thing", &byName);
        // Both lookups must succeed every round; each failure code is kept for the message.
        for (HRESULT r : {hr, named})
            if (FAILED(r)) failed.push_back(r);
        ++opens;
    }
    registrar.join();
    // The streamed message, including failed.front(), is evaluated only when the expectation
    // fails, so it never reads an empty vector.
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << opens << " opens failed, first 0x" << std::hex
                                << unsigned(failed.front());
    EXPECT_EQ(threadFailures, 0);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Each child's exit status is its own failure count.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed registrations: " << WEXITSTATUS(status);
    }
    // After all registrations the InprocServer32 path is the server's again.
    EXPECT_EQ(get(kThingKey + QStringLiteral("\\InprocServer32")), serverPath());
}

// A plain TEST, so no fixture registration runs first; the tool is run through the shell.
TEST(Regsvr, RegistersAndUnregisters) {
    const std::string tool = (testsupport::binDir() / "regsvr").string();
    const fs::path dir = testsupport::binDir();
    // Runs the tool from the binary directory so a bare library name refers to the server there.
    const std::string cd = "cd '" + dir.string() + "' && '" + tool + "' ";
    EXPECT_EQ(std::system((cd + "libcomtestserver.so >/dev/null").c_str()), 0);  // relative path made absolute
    EXPECT_EQ(get(kThingKey + QStringLiteral("\\InprocServer32")), serverPath());
    EXPECT_EQ(std::system((cd + "/u libcomtestserver.so >/dev/null").c_str()), 0);
    EXPECT_FALSE(exists(kThingKey));
    // A library that does not exist makes the tool exit nonzero; so does running it with no
    // argument.
    EXPECT_NE(std::system((cd + "no-such-library.so 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((cd + " 2>/dev/null").c_str()), 0);
}

}  // namespace
