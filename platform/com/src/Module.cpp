// The server module: lock count, cached class factories, registration.
#include <QFileInfo>
#include <dlfcn.h>
#include <new>

#include "Internal.h"
#include "com/atl.h"

namespace com {

namespace {

// The class factory of one object-map entry. The entry's cache holds one
// reference; only LockServer counts on the module lock.
class ClassFactory final : public IClassFactory {
public:
    // The factory only refers to the entry and the module and owns neither. Its count starts at 0,
    // and GetClassObject adds the cache's reference right after construction.
    ClassFactory(ObjectEntry& entry, Module& module) : entry_(entry), module_(module) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        static constexpr const IID* kInterfaces[] = {&IID_IUnknown, &IID_IClassFactory};
        return QueryInterfaceTable(this, kInterfaces, std::size(kInterfaces), riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refCount_); }
    // The destructor is private, so a factory is destroyed only here, when the last reference
    // goes.
    STDMETHODIMP_(ULONG) Release() override {
        LONG count = --refCount_;
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // An aggregating outer object may only ask for IUnknown, and only entries marked
        // aggregatable accept an outer object at all.
        if (outer && (!entry_.aggregatable || riid != IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        return entry_.create(outer, riid, ppv);
    }
    // These calls move the same count that CanUnloadNow reads, and an unlock does not check that a
    // matching lock came first.
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) module_.Lock();
        else module_.Unlock();
        return S_OK;
    }

private:
    ~ClassFactory() = default;
    std::atomic<LONG> refCount_{0};
    ObjectEntry& entry_;
    Module& module_;
};

}  // namespace

Module::Module(std::span<ObjectEntry> objects, const char16_t* appId, const char16_t* appIdScript)
    : objects_(objects), appId_(appId ? QString::fromUtf16(appId) : QString()), appIdScript_(appIdScript) {}

// Each entry's pointer is cleared before its cached reference is released, so the entry never
// holds a dangling factory.
Module::~Module() {
    for (ObjectEntry& entry : objects_)
        if (IClassFactory* factory = std::exchange(entry.factory, nullptr)) factory->Release();
}

LONG Module::Lock() noexcept { return ++lockCount_; }
LONG Module::Unlock() noexcept { return --lockCount_; }
LONG Module::GetLockCount() const noexcept { return lockCount_.load(); }

// Entries are searched in order and the first one with a matching CLSID answers. The mutex makes
// sure that two threads asking at once create only one factory. If QueryInterface fails, the
// factory still stays cached.
HRESULT Module::GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (ObjectEntry& entry : objects_) {
        if (*entry.clsid != rclsid) continue;
        std::lock_guard lock(factoryMutex_);
        if (!entry.factory) {
            auto* factory = new (std::nothrow) ClassFactory(entry, *this);
            if (!factory) return E_OUTOFMEMORY;
            factory->AddRef();  // the cache's reference
            entry.factory = factory;
        }
        return entry.factory->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// A count of zero or less allows unloading, so a count driven below zero by extra unlocks also
// reads as unloadable.
HRESULT Module::CanUnloadNow() const noexcept { return GetLockCount() < 1 ? S_OK : S_FALSE; }

HRESULT Module::UpdateRegistryAppId(bool install) {
    return appIdScript_ ? UpdateRegistryFromScript(appIdScript_, install) : S_OK;
}

// Stops at the first failing script, and entries registered before it stay registered.
HRESULT Module::RegisterServer() {
    for (const ObjectEntry& entry : objects_) {
        if (!entry.script) continue;
        HRESULT hr = UpdateRegistryFromScript(entry.script, true);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT Module::UnregisterServer() {
    for (const ObjectEntry& entry : objects_) {
        if (!entry.script) continue;
        HRESULT hr = UpdateRegistryFromScript(entry.script, false);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// The AppID script's result is ignored; only the per-object registration decides the returned
// code.
HRESULT Module::DllRegisterServer() {
    UpdateRegistryAppId(true);
    return RegisterServer();
}

HRESULT Module::DllUnregisterServer() {
    UpdateRegistryAppId(false);
    return UnregisterServer();
}

// The lookup in the parser takes the first name that matches case-insensitively. So MODULE and
// APPID, added first, win over an extra replacement with the same name.
HRESULT Module::UpdateRegistryFromScript(const char16_t* script, bool install) {
    const QString path = ModulePath();
    if (path.isEmpty()) return E_UNEXPECTED;
    Replacements replacements{{QStringLiteral("MODULE"), path}};
    if (!appId_.isEmpty()) replacements.emplace_back(QStringLiteral("APPID"), appId_);
    replacements.insert(replacements.end(), extra_.begin(), extra_.end());
    return RunRegistryScript(script, install, replacements);
}

void Module::AddReplacement(const QString& name, const QString& value) { extra_.emplace_back(name, value); }

// dladdr names the loaded file that holds this Module object's address. When that fails, the empty
// path makes UpdateRegistryFromScript answer E_UNEXPECTED.
QString Module::ModulePath() const {
    Dl_info info{};
    if (!dladdr(this, &info) || !info.dli_fname) return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

}  // namespace com
