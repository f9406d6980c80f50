// Members over a plain list of values (fixed widths, exclusion rules,
// rectangles), each in its member frame under `label`.
#pragma once

#include <vector>

#include "model/settings/MemberFrame.h"

namespace settings {

// The number of entries, without a trace line.
template <class T>
HRESULT CountMember(const QString& label, const std::vector<T>& list, LONG* pVal) {
    return MemberFrame(label, [&] {
        if (!pVal) return E_POINTER;
        *pVal = static_cast<LONG>(list.size());
        return S_OK;
    });
}

// Removes one entry: E_FAIL for a position outside, else the trace line.
template <class T>
HRESULT DeleteAtMember(const QString& label, std::vector<T>& list, LONG index) {
    return MemberFrame(label, [&] {
        if (!InList(index, list.size())) return E_FAIL;
        list.erase(list.begin() + index);
        CountModelChange();
        Trace(label);
        return S_OK;
    });
}

// Removes every entry, then the trace line.
template <class T>
HRESULT DeleteAllMember(const QString& label, std::vector<T>& list) {
    return MemberFrame(label, [&] {
        list.clear();
        CountModelChange();
        Trace(label);
        return S_OK;
    });
}

}  // namespace settings
