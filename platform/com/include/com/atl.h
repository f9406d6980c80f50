// Small ATL-like templates for the classes of an in-process server.
//
// A class derives from CoClass<Class, Interface>, where Interface is its
// dual interface; InterfaceId<Interface> and DispTableOf<Interface> must be
// specialised before the class is defined (the generated header does both):
//
//   class CThing : public com::CoClass<CThing, IThing> {
//   public:
//       static constexpr bool kAggregatable = false;  // optional, default false
//       HRESULT FinalConstruct();                     // optional, public
//       void FinalRelease();                          // optional, public
//       STDMETHOD(get_Name)(BSTR* name) override;     // the members of IThing
//   };
//
// The server has one object map and one module (one .cpp of the server):
//
//   static com::ObjectEntry objectMap[] = {
//       com::ObjectEntryFor<CThing>(CLSID_Thing, kThingScript),  // registration order
//   };
//   static com::Module module(objectMap, u"{APPID-GUID}", kAppIdScript);
//   COM_SERVER_MODULE(module)
//   COM_SERVER_EXPORTS()  // or write the four exports calling module.GetClassObject(...) etc.
//
// Hand-written exports (for trace lines) call the module's steps:
//
//   STDAPI COM_EXPORT DllRegisterServer() {
//       module.UpdateRegistryAppId(true);       // result not used
//       return module.RegisterServer();         // each class's script, map order
//   }
//
// Inside the server, CreateObject<CThing>(&p) makes an object without COM
// (p holds one reference).
//
// What the templates do:
// - QueryInterface answers IUnknown, Interface and IDispatch, all at the
//   object's one pointer (one table walk); anything else E_NOINTERFACE, null.
// - AddRef/Release keep a plain, unsynchronised count and return the new
//   count. At zero: the count is set to a large negative value (references
//   taken and dropped during teardown cannot destroy the object twice),
//   FinalRelease runs, the module lock is released, the object is deleted.
// - Creation (class factory or CreateObject): an outer object is refused with
//   CLASS_E_NOAGGREGATION unless the class sets kAggregatable (then riid must
//   be IID_IUnknown); an exception while the object is built gives
//   E_OUTOFMEMORY; the module lock is taken; FinalConstruct runs (the object
//   holds one reference meanwhile); on its failure the object is destroyed
//   (FinalRelease runs, as in ATL) and the failure returned; then the
//   requested interface is handed out through QueryInterface.
// - Each class's factory is created on first request and cached in its
//   object-map entry; LockServer counts on the module lock, the cached
//   factory itself does not.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <new>
#include <span>
#include <type_traits>

#include "com/dispatch.h"
#include "com/objbase.h"
#include "com/registrar.h"

namespace com {

class Module;

// The module of the server library this code is built into. Each server
// defines it once with COM_SERVER_MODULE; hidden, so every library loaded
// in a process keeps its own.
__attribute__((visibility("hidden"))) Module& ServerModule();

using CreatorFn = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

// One entry of the object map: the one table of a server's classes.
struct ObjectEntry {
    const CLSID* clsid;
    CreatorFn create;
    const char16_t* script;  // registry script of the class, or null
    bool aggregatable;       // an outer object is accepted
    IClassFactory* factory;  // cached class factory; made on first request
};

// A server library's module: lock count, object map, registration.
class Module {
public:
    // `appId` fills %APPID%; `appIdScript` is run before the classes' scripts.
    Module(std::span<ObjectEntry> objects, const char16_t* appId = nullptr, const char16_t* appIdScript = nullptr);
    ~Module();  // releases the cached class factories
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Every live object and every LockServer(TRUE) holds one lock.
    LONG Lock() noexcept;
    LONG Unlock() noexcept;
    LONG GetLockCount() const noexcept;

    // DllGetClassObject: the class's cached factory; CLASS_E_CLASSNOTAVAILABLE
    // for a CLSID not in the map.
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
    // DllCanUnloadNow: S_OK when the lock count is below 1, else S_FALSE.
    HRESULT CanUnloadNow() const noexcept;

    // Runs the AppID script (S_OK when there is none).
    HRESULT UpdateRegistryAppId(bool install);
    // Runs every class's script in object-map order; the first failure ends it.
    HRESULT RegisterServer();
    HRESULT UnregisterServer();
    // The AppID script (its result not used), then RegisterServer / UnregisterServer.
    HRESULT DllRegisterServer();
    HRESULT DllUnregisterServer();
    // Runs a script with this module's replacements: %MODULE% (ModulePath),
    // %APPID%, and those added with AddReplacement.
    HRESULT UpdateRegistryFromScript(const char16_t* script, bool install);
    void AddReplacement(const QString& name, const QString& value);

    // Absolute path of the library this module object lives in.
    QString ModulePath() const;
    std::span<ObjectEntry> Objects() const noexcept { return objects_; }

private:
    std::span<ObjectEntry> objects_;
    QString appId_;
    const char16_t* appIdScript_;
    Replacements extra_;
    std::atomic<LONG> lockCount_{0};
    std::mutex factoryMutex_;
};

// The reference count of an object being destroyed.
inline constexpr LONG kDestructingRefCount = -(INT32_MAX / 2);

// The QueryInterface table walk: every IID of `iids` is served at `self`.
inline HRESULT QueryInterfaceTable(IUnknown* self, const IID* const* iids, std::size_t count, REFIID riid,
                                   void** ppv) {
    if (!ppv) return E_POINTER;
    for (std::size_t i = 0; i < count; ++i) {
        if (*iids[i] == riid) {
            *ppv = self;
            self->AddRef();
            return S_OK;
        }
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// IDispatch over the type table of Interface: no type information
// (GetTypeInfoCount 0, GetTypeInfo E_NOTIMPL), names resolved
// case-insensitively, calls made by the table's invoke function.
template <class Derived, class Interface>
class IDispatchImpl : public Interface {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo) *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispGetIDsOfNames(DispTableOf<Interface>::value, rgszNames, cNames, rgDispId);
    }
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispInvokeTable(DispTableOf<Interface>::value, this, dispIdMember, wFlags, pDispParams, pVarResult,
                               pExcepInfo, puArgErr);
    }
};

// The base of every class: reference count, interface table, IDispatch.
// IUnknown itself is implemented by Object<T> (or AggObject<T>) around it.
template <class Derived, class Interface>
class CoClass : public IDispatchImpl<Derived, Interface> {
public:
    using DefaultInterface = Interface;
    static constexpr bool kAggregatable = false;

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

    // The interfaces QueryInterface answers, all at the object's one pointer.
    static constexpr const IID* kInterfaces[] = {&IID_IUnknown, &InterfaceId<Interface>::value, &IID_IDispatch};

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
        return QueryInterfaceTable(static_cast<Interface*>(this), kInterfaces, std::size(kInterfaces), riid, ppv);
    }
    ULONG InternalAddRef() { return static_cast<ULONG>(++refCount_); }
    ULONG InternalRelease() { return static_cast<ULONG>(--refCount_); }

protected:
    CoClass() = default;
    virtual ~CoClass() = default;
    LONG refCount_ = 0;

    template <class>
    friend class Object;
    template <class>
    friend class AggObject;
};

template <class T>
constexpr void CheckCoClass() {
    using I = typename T::DefaultInterface;
    static_assert(std::is_base_of_v<CoClass<T, I>, T>, "a class must derive from CoClass<itself, its interface>");
    static_assert(std::is_base_of_v<I, T>, "a class must derive from the interface it lists");
    static_assert(std::is_base_of_v<IDispatch, I>, "the listed interface must be dual (derive from IDispatch)");
}

// A standalone object of T: IUnknown on T's count, module lock for its life.
template <class T>
class Object final : public T {
public:
    Object() { ServerModule().Lock(); }
    ~Object() override {
        this->refCount_ = kDestructingRefCount;
        this->FinalRelease();
        ServerModule().Unlock();
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return this->InternalQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return this->InternalAddRef(); }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG count = this->InternalRelease();
        if (count == 0) delete this;
        return count;
    }
    IUnknown* Unknown() { return static_cast<typename T::DefaultInterface*>(this); }
    T& Root() { return *this; }
};

// An aggregated object of T: this is the inner (non-delegating) IUnknown the
// outer object holds; T's own interface delegates IUnknown to the outer one.
template <class T>
class AggObject final : public IUnknown {
public:
    explicit AggObject(IUnknown* outer) : contained_(outer) { ServerModule().Lock(); }
    virtual ~AggObject() {
        refCount_ = kDestructingRefCount;
        contained_.FinalRelease();
        ServerModule().Unlock();
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return contained_.InternalQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refCount_); }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG count = static_cast<ULONG>(--refCount_);
        if (count == 0) delete this;
        return count;
    }
    IUnknown* Unknown() { return this; }
    T& Root() { return contained_; }

private:
    class Contained final : public T {
    public:
        explicit Contained(IUnknown* outer) : outer_(outer) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

    private:
        IUnknown* outer_;  // not counted: the outer object owns us
    };

    LONG refCount_ = 0;
    Contained contained_;
};

namespace detail {

// Builds obj (already allocated), runs FinalConstruct, hands out riid.
template <class Obj>
HRESULT FinishCreation(Obj* obj, REFIID riid, void** ppv) {
    IUnknown* unknown = obj->Unknown();
    unknown->AddRef();  // keeps the object alive through FinalConstruct
    HRESULT hr;
    try {
        hr = obj->Root().FinalConstruct();
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    } catch (...) {
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) hr = unknown->QueryInterface(riid, ppv);
    unknown->Release();  // destroys the object when it failed
    return hr;
}

template <class Obj, class... Args>
Obj* Allocate(Args... args) noexcept {
    try {
        return new Obj(args...);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace detail

// Creation of T for a class factory (and the object map's creator function).
template <class T>
struct Creator {
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
        CheckCoClass<T>();
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) {
            if constexpr (T::kAggregatable) {
                if (riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
                auto* obj = detail::Allocate<AggObject<T>>(outer);
                return obj ? detail::FinishCreation(obj, riid, ppv) : E_OUTOFMEMORY;
            } else {
                return CLASS_E_NOAGGREGATION;
            }
        }
        auto* obj = detail::Allocate<Object<T>>();
        return obj ? detail::FinishCreation(obj, riid, ppv) : E_OUTOFMEMORY;
    }
};

// Creates an object of T inside the server without going through COM:
// *out holds one reference (release it through (*out)->Release()).
template <class T>
HRESULT CreateObject(T** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    typename T::DefaultInterface* p = nullptr;
    HRESULT hr = Creator<T>::CreateInstance(nullptr, InterfaceId<typename T::DefaultInterface>::value,
                                            reinterpret_cast<void**>(&p));
    if (SUCCEEDED(hr)) *out = static_cast<T*>(p);
    return hr;
}

template <class T>
constexpr ObjectEntry ObjectEntryFor(const CLSID& clsid, const char16_t* script) {
    return ObjectEntry{&clsid, &Creator<T>::CreateInstance, script, T::kAggregatable, nullptr};
}

}  // namespace com

// Defines ServerModule() of this server library as `moduleObject`.
#define COM_SERVER_MODULE(moduleObject) \
    com::Module& com::ServerModule() { return moduleObject; }

// The four exports of a server that needs nothing beyond its module.
#define COM_SERVER_EXPORTS()                                                                                   \
    extern "C" COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {                \
        return com::ServerModule().GetClassObject(rclsid, riid, ppv);                                          \
    }                                                                                                          \
    extern "C" COM_EXPORT HRESULT DllCanUnloadNow() { return com::ServerModule().CanUnloadNow(); }             \
    extern "C" COM_EXPORT HRESULT DllRegisterServer() { return com::ServerModule().DllRegisterServer(); }       \
    extern "C" COM_EXPORT HRESULT DllUnregisterServer() { return com::ServerModule().DllUnregisterServer(); }
