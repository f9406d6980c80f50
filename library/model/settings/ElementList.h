// The ordered list of interface pointers behind the three settings
// collections. Each stored pointer holds one reference; the list keeps the
// order of addition and may hold the same object more than once.
#pragma once

#include <cstring>
#include <vector>

#include "model/settings/MemberFrame.h"

namespace settings {

template <class I>
class ElementList {
public:
    // A getter of one string property of the element, as `&I::get_CD`.
    using KeyGetter = HRESULT (STDMETHODCALLTYPE I::*)(BSTR*);

    ElementList() = default;
    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;
    ~ElementList() { ReleaseAll(); }

    LONG Count() const { return static_cast<LONG>(items_.size()); }
    bool Contains(LONG index) const { return InList(index, items_.size()); }
    // The stored pointer at a position inside the list (no new reference).
    I* At(LONG index) const { return items_[static_cast<std::size_t>(index)]; }

    // Appends the object itself and takes one reference to it.
    void Append(I* element) {
        items_.push_back(element);
        element->AddRef();
        CountModelChange();
    }

    // Removes the entry at a position inside the list and drops its reference.
    void RemoveAt(LONG index) {
        I* element = items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
        if (element) element->Release();
        CountModelChange();
    }

    // Drops every reference in order; the list is empty afterwards. The
    // list is emptied before the releases, so an element torn down by its
    // release never sees a half-released list.
    void ReleaseAll() {
        std::vector<I*> released;
        released.swap(items_);
        CountModelChange();
        for (I* element : released)
            if (element) element->Release();
    }

    // Whether the list's own reference is the only one to each element.
    bool HeldOnlyHere() const {
        for (I* element : items_) {
            if (!element) continue;
            const ULONG count = element->AddRef();
            element->Release();
            if (count != 2) return false;
        }
        return true;
    }

    // Position of the first element whose property equals `key` exactly
    // (counted UTF-16, case-sensitive; a null key is the empty text), or -1.
    LONG Find(KeyGetter getter, BSTR key) const {
        const UINT keyLength = SysStringLen(key);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            BSTR value = nullptr;
            (items_[i]->*getter)(&value);
            const UINT length = SysStringLen(value);
            const bool equal =
                length == keyLength && (length == 0 || std::memcmp(value, key, length * sizeof(OLECHAR)) == 0);
            SysFreeString(value);
            if (equal) return static_cast<LONG>(i);
        }
        return -1;
    }

private:
    std::vector<I*> items_;
};

}  // namespace settings
