// What the settings classes build on: the COM class templates, the
// interfaces generated from the type library, and a small owning pointer.
#pragma once

#include <utility>

#include "VelmoraLib_h.h"
#include "com/atl.h"
#include "com/objbase.h"

namespace settings {

// Owns one reference to an interface; put() receives a new one.
template <class I>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { reset(); }

    I* get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    I** put() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    I* p_ = nullptr;
};

}  // namespace settings
