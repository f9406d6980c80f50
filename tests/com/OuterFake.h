// An outer object for aggregation tests: counts its references and holds
// the inner object's non-delegating IUnknown.
#pragma once

#include "com/unknwn.h"

class OuterFake final : public IUnknown {
public:
    ~OuterFake() {
        if (inner) inner->Release();
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // Everything else is answered by the aggregated object.
        return inner ? inner->QueryInterface(riid, ppv) : (*ppv = nullptr, E_NOINTERFACE);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }  // lives on the stack

    ULONG refs = 1;
    IUnknown* inner = nullptr;
};
