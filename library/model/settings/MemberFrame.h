// The frame every member of the settings classes runs in: trace lines,
// caught exceptions turned into an error line and S_OK, and BSTR <-> QString.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "com/oleauto.h"
#include "common/Log.h"
#include "model/settings/ModelChanges.h"

namespace settings {

// Writes the trace line (level "F") of a member that ended normally.
inline void Trace(const QString& text) { WriteLog(QStringLiteral("F"), text); }

// Writes the error line "<label>\t<message>" of a caught exception.
inline void TraceCaught(const QString& label, const std::exception& error) {
    WriteLog(QStringLiteral("E"), label + u'\t' + ExceptionMessage(error));
}

// Runs a member's work; a class-library exception the work raises is logged
// under `label` and the member answers S_OK, keeping what was done before it.
template <class Work>
HRESULT MemberFrame(const QString& label, Work&& work) noexcept {
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception& e) {
        TraceCaught(label, e);
    }
    return S_OK;
}

// A string passed in, as counted text; a null BSTR is the empty string.
inline QString FromBstr(BSTR text) {
    return text ? QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text))) : QString();
}

// Hands out a new BSTR copy of `text` (never null for an empty text).
inline HRESULT ToBstr(const QString& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// When a getter writes its trace line.
enum class GetterTrace {
    OnSuccess,  // only when the value was handed out
    Always,     // whatever the getter answers
    Never,
};

// A string property's getter: a new BSTR copy of `field`, and the trace
// line `label` as `trace` says.
inline HRESULT GetTextMember(const QString& label, const QString& field, BSTR* pVal,
                             GetterTrace trace = GetterTrace::OnSuccess) {
    return MemberFrame(label, [&] {
        const HRESULT hr = ToBstr(field, pVal);
        if (trace == GetterTrace::Always || (trace == GetterTrace::OnSuccess && SUCCEEDED(hr))) Trace(label);
        return hr;
    });
}

// A string property's put: `field` takes the text, then the trace line
// `label` when `traced`.
inline HRESULT PutTextMember(const QString& label, QString& field, BSTR newVal, bool traced = true) {
    return MemberFrame(label, [&] {
        field = FromBstr(newVal);
        CountModelChange();
        if (traced) Trace(label);
        return S_OK;
    });
}

// Receives a string handed out by another object and frees it.
class BstrOut {
public:
    BstrOut() = default;
    BstrOut(const BstrOut&) = delete;
    BstrOut& operator=(const BstrOut&) = delete;
    ~BstrOut() { SysFreeString(text_); }
    BSTR* put() {
        SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    QString text() const { return FromBstr(text_); }

private:
    BSTR text_ = nullptr;
};

// True when `index` names an entry of a list of `count` entries; the
// comparison is unsigned, so every negative index is outside too.
inline bool InList(LONG index, std::size_t count) { return static_cast<std::uint32_t>(index) < count; }

}  // namespace settings
