// Name lookup, argument access and member calls over the generated type tables.
#include <QString>
#include <atomic>
#include <cstdint>
#include <new>

#include "com/comdef.h"
#include "com/dispatch.h"

namespace com {

namespace {

// The index in rgvarg of positional argument `position`, or -1 when it was not passed.
int positionalIndex(const DISPPARAMS* params, UINT position) {
    if (!params || params->cArgs < params->cNamedArgs) return -1;
    UINT positional = params->cArgs - params->cNamedArgs;
    if (position >= positional) return -1;
    return static_cast<int>(params->cArgs - 1 - position);
}

bool isMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

HRESULT coerceArgument(const DISPPARAMS* params, int index, VARTYPE vt, VARIANT* out, UINT* argErr) {
    HRESULT hr = VariantChangeType(out, &params->rgvarg[index], 0, vt);
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == E_NOINTERFACE) && argErr)
        *argErr = static_cast<UINT>(index);
    if (hr == E_NOINTERFACE) hr = DISP_E_TYPEMISMATCH;
    return hr;
}

enum class NameMatch { Equal, Different, Undecided };

// Case-insensitive comparison without allocation while both texts are ASCII;
// Undecided when a non-ASCII character needs full Unicode case folding.
NameMatch asciiMatch(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        char16_t x = *a, y = *b;
        if (x >= 0x80 || y >= 0x80) return NameMatch::Undecided;
        if (x == y) {
            if (x == 0) return NameMatch::Equal;
            continue;
        }
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return NameMatch::Different;
    }
}

}  // namespace

// Member names looked up are remembered: late-bound callers pass the same names (literals) for
// every call, so the answer for a name at an address is kept in a small table shared by all
// threads, and only checked against the member's own name when the name comes again. An entry
// is one atomic word: the name's address and the member's index in its table.
namespace {

constexpr std::size_t kMemoSlots = 512;
std::atomic<std::uint64_t> memo[kMemoSlots];

std::size_t memoSlot(const DispTable& table, const char16_t* name) {
    const std::uint64_t k = (reinterpret_cast<std::uintptr_t>(name) ^ (reinterpret_cast<std::uintptr_t>(&table) << 7)) *
                            0x9E3779B97F4A7C15ull;
    return std::size_t(k >> 55) % kMemoSlots;
}

// Whether the texts are the same, character for character.
inline bool sameText(const char16_t* a, const char16_t* b) {
    while (*a == *b && *a) ++a, ++b;
    return *a == *b;
}

bool sameName(const char16_t* name, const char16_t* member) {
    // Callers mostly spell a name as declared: that is told at once.
    if (sameText(name, member)) return true;
    const NameMatch m = asciiMatch(name, member);
    return m == NameMatch::Undecided ? QStringView(name).compare(QStringView(member), Qt::CaseInsensitive) == 0
                                     : m == NameMatch::Equal;
}

// The index of the member of that name in the table, or -1.
int findMember(const DispTable& table, const char16_t* name) {
    const auto address = reinterpret_cast<std::uintptr_t>(name);
    std::atomic<std::uint64_t>& entry = memo[memoSlot(table, name)];
    const std::uint64_t seen = entry.load(std::memory_order_relaxed);
    const std::size_t index = std::size_t(seen & 0xFFFF);
    if ((seen >> 16) == address && index < table.count &&
        (sameText(name, table.members[index].name) || sameName(name, table.members[index].name)))
        return int(index);
    for (std::size_t i = 0; i < table.count; ++i) {
        if (!sameName(name, table.members[i].name)) continue;
        if (address >> 48 == 0 && i <= 0xFFFF) entry.store((std::uint64_t(address) << 16) | i, std::memory_order_relaxed);
        return int(i);
    }
    return -1;
}

// The member a thread looked up last, so that the call which follows the lookup finds the
// kinds it offers without a walk through the table (its id and kinds are read from the
// table itself, never remembered).
__attribute__((tls_model("initial-exec"))) thread_local const DispMember* lastMember = nullptr;

// Whether `m` is one of the table's members.
bool memberOf(const DispTable& table, const DispMember* m) {
    const auto at = reinterpret_cast<std::uintptr_t>(m), first = reinterpret_cast<std::uintptr_t>(table.members);
    return at >= first && at < first + table.count * sizeof(DispMember);
}

}  // namespace

HRESULT DispGetIDsOfNames(const DispTable& table, LPOLESTR* names, UINT count, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return E_INVALIDARG;
    const int member = names[0] ? findMember(table, names[0]) : -1;
    ids[0] = member < 0 ? DISPID_UNKNOWN : table.members[member].id;
    if (member >= 0) lastMember = &table.members[member];
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;  // parameter names are not offered
    return member >= 0 && count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT DispGetArg(const DISPPARAMS* params, UINT position, VARTYPE vt, VARIANT* out, UINT* argErr) {
    if (!out) return E_POINTER;
    if (DispArgMissing(params, position)) return DISP_E_PARAMNOTOPTIONAL;
    return coerceArgument(params, positionalIndex(params, position), vt, out, argErr);
}

HRESULT DispGetPutValue(const DISPPARAMS* params, VARTYPE vt, VARIANT* out, UINT* argErr) {
    if (!out) return E_POINTER;
    if (!params || !params->rgdispidNamedArgs) return DISP_E_PARAMNOTOPTIONAL;
    for (UINT i = 0; i < params->cNamedArgs && i < params->cArgs; ++i) {
        if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
            if (isMissing(params->rgvarg[i])) return DISP_E_PARAMNOTOPTIONAL;
            return coerceArgument(params, static_cast<int>(i), vt, out, argErr);
        }
    }
    return DISP_E_PARAMNOTOPTIONAL;
}

HRESULT DispInvokeTable(const DispTable& table, IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    const DispMember* last = lastMember;
    if (!memberOf(table, last) || last->id != id || (last->kinds & flags) == 0) {
        WORD offered = 0;  // every member of that id, as ids may be shared
        for (const DispMember *m = table.members, *end = m + table.count; m != end; ++m)
            offered |= m->id == id ? m->kinds : WORD(0);
        if ((offered & flags) == 0) return DISP_E_MEMBERNOTFOUND;
    }

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if (params->cNamedArgs > params->cArgs || (params->cArgs && !params->rgvarg) ||
        (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    for (UINT i = 0; i < params->cNamedArgs; ++i)
        if (params->rgdispidNamedArgs[i] != DISPID_PROPERTYPUT) return DISP_E_NONAMEDARGS;

    UINT scratch = 0;
    try {
        return table.invoke(self, id, flags, params, result, argErr ? argErr : &scratch);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const _com_error& e) {
        return e.Error();
    } catch (const std::exception& e) {
        if (excepInfo) {
            *excepInfo = EXCEPINFO{};
            excepInfo->scode = E_FAIL;
            QString text = QString::fromUtf8(e.what());
            excepInfo->bstrDescription =
                SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
        }
        return DISP_E_EXCEPTION;
    } catch (...) {
        if (excepInfo) {
            *excepInfo = EXCEPINFO{};
            excepInfo->scode = E_FAIL;
        }
        return DISP_E_EXCEPTION;
    }
}

}  // namespace com
