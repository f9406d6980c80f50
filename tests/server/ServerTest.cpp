// The library as an in-process server: registration, class objects, the
// module lock and the coclass pattern, driven through the COM runtime.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "ComTest.h"
#include "TestSupport.h"
#include "VelmoraLib_h.h"
#include "com/com.h"
#include "com/registrar.h"
#include "com/server.h"
#include "server/Scripts.h"

namespace {

// The path of the built library in the test bin folder. It is both the module text that
// registration writes under INPROCSERVER32 and the path serverExport passes to dlopen, so
// expectRegisteredSet compares against this exact string.
QString serverPath() { return QString::fromStdString((testsupport::binDir() / "libVelmora.so").string()); }

QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

// Trace lines are written unless the settings file says "ERROR".
void enableTraceLog() {
    // Writes the whole settings file under XDG_DATA_HOME, which is the same tree logMessages
    // reads, so any level written before is replaced.
    testsupport::writeFile(std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "KORVANE/MO-BRIX/MOBRIX.INI",
                           "[SetMOBRIX]\nLogLevel=TRACE\n");
}

// The messages of the log's lines of `level`, in order.
QStringList logMessages(const QString& level) {
    // Each log line is tab separated: the level is in field 0 and the message in field 2. A line
    // with fewer than three fields is skipped, and a missing log file gives an empty list.
    QFile file(env("XDG_DATA_HOME") + QStringLiteral("/KORVANE/MO-BRIX/Log/KORVANE MO-BRIX.txt"));
    QStringList messages;
    if (!file.open(QIODevice::ReadOnly)) return messages;
    // SkipEmptyParts drops the empty piece after the final newline, along with any blank lines.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        QStringList fields = line.split(u'\t');
        if (fields.size() >= 3 && fields[0] == level) messages << fields[2];
    }
    return messages;
}

QString unescape(const QString& field) {
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == u'\\' && i + 1 < field.size()) {
            QChar c = field[++i];
            out += c == u't' ? QChar(u'\t') : c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Every key and value of HKEY_CLASSES_ROOT, one line each, sorted:
// "key\path" for a key, "key\path|name=text" for a value ("@" is the default).
QStringList classesRoot() {
    // The registry file has one tab-separated record per line. "K" is followed by one field per
    // key segment. "V" carries the value name in field 1 and its text in field 3, and field 2 is
    // not read. A V line belongs to the most recent K line.
    QFile file(env("MOBRIX_REGISTRY_DIR") + QStringLiteral("/HKEY_CLASSES_ROOT.reg"));
    QStringList rows;
    if (!file.open(QIODevice::ReadOnly)) return rows;
    QString key;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        QStringList f = line.split(u'\t');
        // split always returns at least one element, so f[0] exists even for an odd line.
        if (f[0] == u"K") {
            QStringList segments;
            for (int i = 1; i < f.size(); ++i) segments << unescape(f[i]);
            key = segments.join(u'\\');
            // A K line with no segments yields an empty key and adds no row. Key paths are
            // upper-cased so that key case never matters, while value names and texts keep their
            // case.
            if (!key.isEmpty()) rows << key.toUpper();
        } else if (f[0] == u"V" && f.size() >= 4) {
            QString name = unescape(f[1]);
            // An empty value name is shown as "@". Example: the lines K, CLSID, {X} then V,
            // (empty), x, foo give the row "CLSID\{X}|@=foo" with the key upper-cased.
            rows << key.toUpper() + u'|' + (name.isEmpty() ? QStringLiteral("@") : name) + u'=' + unescape(f[3]);
        }
    }
    // Sorting makes the comparison independent of the order in which the file stores keys.
    rows.sort();
    return rows;
}

// Fills the APPID placeholder in the scripts and is also the text expected back, so both sides use
// one value.
const QString kAppId = QString::fromUtf16(kVelmoraAppId);

// The five rows the AppID script leaves. These key rows are not upper-cased here, so they match
// classesRoot only while kAppId's letters are upper case.
QStringList appIdRows() {
    return {QStringLiteral("APPID"), QStringLiteral("APPID\\") + kAppId,
            QStringLiteral("APPID\\") + kAppId + QStringLiteral("|@=Velmora"), QStringLiteral("APPID\\VELMORA.DLL"),
            QStringLiteral("APPID\\VELMORA.DLL|AppID=") + kAppId};
}

// Pairs one class's registry script with what it should write. appIdValue says whether the CLSID
// key also gets an AppID value.
struct ClassScript {
    const char16_t* script;
    const char* clsid;
    const char* description;
    const char* threadingModel;
    bool appIdValue;
};

// The class scripts, in resource order.
const ClassScript kClassScripts[] = {
    {kScriptMBXCompare, "{FCA5969D-2D0D-4491-A0C4-486F309EE134}", "MBXCompare Class", "Both", true},
    {kScriptMBXProject, "{FC41EBA0-AACD-4E41-9ED3-688E69C0CD12}", "MBXProjectData Class", "Both", true},
    {kScriptImageCommonSet, "{9BBAB749-80D1-4F2B-81FF-9782BD211B43}", "ImageCommonSet Class", "Both", true},
    {kScriptImageIndividualSet, "{92F52DAC-3373-4F1C-BFEB-1FF5B3861363}", "ImageIndividualSet Class", "Both", true},
    {kScriptImageIndividualSets, "{FE407304-DD4C-4FAD-9B35-E921070181CA}", "ImageIndividualSets Class", "Both",
     true},
    {kScriptFileIndividualSet, "{C2EAA494-ABFF-4EDD-A986-53C072861A1E}", "FileIndividualSet Class", "Both", true},
    {kScriptFileIndividualSets, "{626B2047-BEE9-4742-A8D3-C186744E330E}", "FileIndividualSets Class", "Both", true},
    {kScriptEvidenceFile, "{A3E1AC09-5C4F-4360-A945-99D77EC747DD}", "EvidenceFile Class", "Both", true},
    {kScriptMBXUtl, "{C822A826-217B-4F28-8D3D-DD6A3AF9AAB9}", "MBXUtl Class", "Both", true},
    {kScriptTextSets, "{B50E6B09-ADC6-4DF6-AAD8-B34C1D5CC1F0}", "TextSets Class", "Apartment", false},
    {kScriptTextSet, "{D8CCDEFB-671C-4534-AF17-97E0ACB9614F}", "TextSet Class", "Apartment", false},
};

// The rows one class script leaves below CLSID.
QStringList classRows(const ClassScript& c, const QString& module) {
    const QString key = QStringLiteral("CLSID\\") + QLatin1String(c.clsid);
    QStringList rows = {key,
                        key + QStringLiteral("|@=") + QLatin1String(c.description),
                        key + QStringLiteral("\\PROGRAMMABLE"),
                        key + QStringLiteral("\\INPROCSERVER32"),
                        key + QStringLiteral("\\INPROCSERVER32|@=") + module,
                        key + QStringLiteral("\\INPROCSERVER32|ThreadingModel=") + QLatin1String(c.threadingModel),
                        key + QStringLiteral("\\TYPELIB"),
                        key + QStringLiteral("\\TYPELIB|@={05C30FCD-590E-40C8-90D7-40B95B8FADA7}"),
                        key + QStringLiteral("\\VERSION"),
                        key + QStringLiteral("\\VERSION|@=1.0")};
    // Only classes whose entry sets appIdValue get the AppID value. In the table, the two
    // Apartment classes do not.
    if (c.appIdValue) rows << key + QStringLiteral("|AppID=") + kAppId;
    for (QString& row : rows) {
        qsizetype bar = row.indexOf(u'|');
        // Upper-cases only the part before the first '|', matching classesRoot. Example:
        // "CLSID\{..}\InprocServer32|ThreadingModel=Both" keeps "|ThreadingModel=Both" as written.
        row = bar < 0 ? row.toUpper() : row.left(bar).toUpper() + row.mid(bar);
    }
    return rows;
}

// Takes the list by value, so the caller's list is left in its order.
QStringList sorted(QStringList rows) {
    rows.sort();
    return rows;
}

// Registers and unregisters each script straight through com::RunRegistryScript, with no library
// loaded. The MODULE and APPID placeholders are filled from `replacements`, so the module path is
// only written as text into INPROCSERVER32 and no file has to exist there.
TEST(Scripts, EachScriptWritesItsKeysAndUnregisteringKeepsOnlyNoRemoveKeys) {
    const QString module = QStringLiteral("/opt/x/libVelmora.so");
    const com::Replacements replacements = {{QStringLiteral("MODULE"), module}, {QStringLiteral("APPID"), kAppId}};

    ASSERT_EQ(com::RunRegistryScript(kScriptAppId, true, replacements), S_OK);
    // sorted() is needed because appIdRows is in no particular order while classesRoot returns its
    // rows sorted.
    EXPECT_EQ(classesRoot(), sorted(appIdRows()));
    ASSERT_EQ(com::RunRegistryScript(kScriptAppId, false, replacements), S_OK);
    // Only the bare APPID key is left after unregistering the AppID script. The test name counts
    // it among the keys that unregistering keeps.
    EXPECT_EQ(classesRoot(), QStringList{QStringLiteral("APPID")});

    // Each iteration starts from the APPID and CLSID keys that the previous unregister left, so
    // the expected set is those two plus this class's rows.
    for (const ClassScript& c : kClassScripts) {
        SCOPED_TRACE(c.description);
        ASSERT_EQ(com::RunRegistryScript(c.script, true, replacements), S_OK);
        // Running the same script twice must give the same rows as once. A value written again
        // replaces the old one instead of adding a second row.
        ASSERT_EQ(com::RunRegistryScript(c.script, true, replacements), S_OK);  // replaced, not doubled
        EXPECT_EQ(classesRoot(), sorted(QStringList{QStringLiteral("APPID"), QStringLiteral("CLSID")} +
                                        classRows(c, module)));
        ASSERT_EQ(com::RunRegistryScript(c.script, false, replacements), S_OK);
        EXPECT_EQ(classesRoot(), sorted({QStringLiteral("APPID"), QStringLiteral("CLSID")}));
    }
}

// Registration leaves the AppID keys and the keys of all eleven class scripts,
// so a class missing from the object map shows here; nothing else.
void expectRegisteredSet() {
    // The module text is serverPath(), because this set is compared after the real library
    // registered itself.
    QStringList expected = appIdRows() << QStringLiteral("CLSID");
    for (const ClassScript& c : kClassScripts) expected << classRows(c, serverPath());
    EXPECT_EQ(classesRoot(), sorted(expected));
}

// In ComRegisterServer the second argument is false to register and true to unregister.
// Registering a second time must leave exactly the first result.
TEST(Registration, RegistersTheMappedClassesOnceAndUnregistersThem) {
    ASSERT_EQ(testsupport::registerServer("libVelmora.so"), S_OK);
    expectRegisteredSet();
    const QStringList once = classesRoot();
    ASSERT_EQ(ComRegisterServer(serverPath(), false), S_OK);
    EXPECT_EQ(classesRoot(), once);

    ASSERT_EQ(ComRegisterServer(serverPath(), true), S_OK);
    // Unregistering leaves only the two top keys, the same pair the script test ends with.
    EXPECT_EQ(classesRoot(), sorted({QStringLiteral("APPID"), QStringLiteral("CLSID")}));
}

// Runs in a fresh process because the first trace line is written when the library is loaded, and
// an already loaded library would not write it again. The F lines must be exactly these three, in
// order.
TEST(Registration, TraceLines) {
    // The first line is written when the library is loaded.
    testsupport::expectInFreshProcess([] {
        enableTraceLog();
        ASSERT_EQ(ComRegisterServer(serverPath(), false), S_OK);
        ASSERT_EQ(ComRegisterServer(serverPath(), true), S_OK);
    });
    EXPECT_EQ(logMessages(QStringLiteral("F")),
              (QStringList{QStringLiteral("CVelmoraApp::InitInstance"), QStringLiteral("VelmoraCOMMON::DllRegisterServer"),
                           QStringLiteral("VelmoraCOMMON::DllUnregisterServer")}));
}

TEST(Registration, RegistryFailureEndsWithItsResult) {
    enableTraceLog();
    // The registry refuses a folder others can write to.
    const QByteArray folder = env("MOBRIX_REGISTRY_DIR").toLocal8Bit();
    // Opening the registry folder to everyone makes the registry refuse it, so registration fails
    // part way.
    ASSERT_EQ(chmod(folder.constData(), 0777), 0);
    const HRESULT hr = ComRegisterServer(serverPath(), false);
    // The permissions are put back right after the call and before any expectation, so later tests
    // get a usable folder whatever the outcome.
    chmod(folder.constData(), 0700);
    EXPECT_TRUE(FAILED(hr)) << hr;
    // The failure must carry the registry's own result rather than SELFREG_E_CLASS. The last trace
    // line names the step that failed.
    EXPECT_NE(hr, SELFREG_E_CLASS);
    EXPECT_EQ(logMessages(QStringLiteral("F")).last(), QStringLiteral("VelmoraCOMMON::DllRegisterServer_RegisterServer"));
}

template <class F>
F serverExport(const char* name) {
    // RTLD_NOLOAD returns a handle only if the library is already loaded, here by the COM runtime
    // during CoCreateInstance. Otherwise the result is nullptr.
    void* handle = dlopen(serverPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    auto fn = reinterpret_cast<F>(dlsym(handle, name));
    // dlclose drops only the reference this dlopen added. The returned pointer stays usable only
    // while something else keeps the library loaded, which is why each caller creates an object
    // first.
    dlclose(handle);
    return fn;
}

class Server : public ::testing::Test {
protected:
    // Each test registers the server and initializes COM first. TearDown balances the
    // CoInitialize.
    void SetUp() override {
        enableTraceLog();
        ASSERT_EQ(ComRegisterServer(serverPath(), false), S_OK);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(Server, CanUnloadOnlyWithoutLiveObjects) {
    IMBXUtl* util = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_MBXUtl, nullptr, CLSCTX_ALL, IID_IMBXUtl, reinterpret_cast<void**>(&util)), S_OK);
    ASSERT_NE(util, nullptr);
    auto canUnloadNow = serverExport<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    ASSERT_NE(canUnloadNow, nullptr);
    // With the object alive, unloading is refused. After the Release that returns 0, it is
    // allowed.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(util->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_OK);

    const QStringList lines = logMessages(QStringLiteral("F"));
    // The first DllCanUnloadNow, made while the object is alive, leaves the _GetCount line.
    // FinalRelease follows the Release, and the second call leaves the plain line.
    const QStringList expectedTail = {
        QStringLiteral("VelmoraCOMMON::DllGetClassObject_GetObject"), QStringLiteral("CMBXUtl::FinalConstruct"),
        QStringLiteral("VelmoraCOMMON::DllCanUnloadNow_GetCount"), QStringLiteral("CMBXUtl::FinalRelease"),
        QStringLiteral("VelmoraCOMMON::DllCanUnloadNow")};
    // Guards the mid() below against a log shorter than the expected tail.
    ASSERT_GE(lines.size(), expectedTail.size());
    EXPECT_EQ(lines.mid(lines.size() - expectedTail.size()), expectedTail);
}

TEST_F(Server, QueryInterfaceAnswersTheThreeInterfacesAtOnePointer) {
    IMBXUtl* util = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_MBXUtl, nullptr, CLSCTX_ALL, IID_IMBXUtl, reinterpret_cast<void**>(&util)), S_OK);
    // All three IIDs must return the very same pointer, so one interface pointer serves IUnknown,
    // IDispatch and IMBXUtl. Each successful QueryInterface adds a reference, released at once so
    // that the final Release reaches 0.
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IMBXUtl}) {
        void* p = nullptr;
        EXPECT_EQ(util->QueryInterface(*iid, &p), S_OK);
        EXPECT_EQ(p, static_cast<void*>(util));
        if (p) static_cast<IUnknown*>(p)->Release();
    }
    // p is preset to a non-null value so the test can see it cleared to nullptr on failure.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(util->QueryInterface(IID_ISupportErrorInfo, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // ITextSet belongs to another class, so this object refuses it too.
    EXPECT_EQ(util->QueryInterface(IID_ITextSet, &p), E_NOINTERFACE);
    EXPECT_EQ(util->Release(), 0u);
}

TEST_F(Server, DrivenThroughIDispatch) {
    IDispatch* util = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_MBXUtl, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&util)),
              S_OK);
    // count is preset to 9 so that reading back 0 proves it was written: the object offers no type
    // information.
    UINT count = 9;
    EXPECT_EQ(util->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    OLECHAR name[] = u"ClearData";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    // Even the name of a real method is unknown to GetIDsOfNames, and Invoke finds no member for
    // DISPID 50.
    EXPECT_EQ(util->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(util->Invoke(50, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(util->Release(), 0u);
}

TEST_F(Server, CreationRefusesAnOuterObject) {
    IMBXUtl* outer = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_MBXUtl, nullptr, CLSCTX_ALL, IID_IMBXUtl, reinterpret_cast<void**>(&outer)), S_OK);
    // inner is preset non-null, and the failed creation must reset it to nullptr.
    IUnknown* inner = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_MBXUtl, outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(inner, nullptr);
    outer->Release();
}

TEST_F(Server, UnknownClassIsNotAvailable) {
    IMBXUtl* util = nullptr;
    // Creating and releasing an object first loads the library, so serverExport's RTLD_NOLOAD
    // finds it.
    ASSERT_EQ(CoCreateInstance(CLSID_MBXUtl, nullptr, CLSCTX_ALL, IID_IMBXUtl, reinterpret_cast<void**>(&util)), S_OK);
    util->Release();
    auto getClassObject = serverExport<PFN_DllGetClassObject>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    // A CLSID that no script registers. The lookup must answer CLASS_E_CLASSNOTAVAILABLE, clear
    // the out pointer, and end with the plain DllGetClassObject trace line.
    const CLSID unknown{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(unknown, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(logMessages(QStringLiteral("F")).last(), QStringLiteral("VelmoraCOMMON::DllGetClassObject"));
}

TEST(LogLevel, ErrorSuppressesTraceLines) {
    // The library reads the level when it is loaded.
    testsupport::expectInFreshProcess([] {
        testsupport::writeFile(std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "KORVANE/MO-BRIX/MOBRIX.INI",
                               "[SetMOBRIX]\nLogLevel=ERROR\n");
        ASSERT_EQ(ComRegisterServer(serverPath(), false), S_OK);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        IMBXUtl* util = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_MBXUtl, nullptr, CLSCTX_ALL, IID_IMBXUtl, reinterpret_cast<void**>(&util)),
                  S_OK);
        EXPECT_EQ(util->Release(), 0u);
        CoUninitialize();
    });
    EXPECT_TRUE(logMessages(QStringLiteral("F")).isEmpty());
}

}  // namespace
