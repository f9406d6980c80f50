// BSTR: a 4-byte byte-length prefix, the UTF-16 text, a NUL character.
// The pointer handed out points at the text, just after the prefix.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "com/objbase.h"
#include "com/oleauto.h"

namespace {

// The largest byte length a prefix can describe, leaving room for the NUL.
constexpr std::size_t kMaxBytes = 0x7FFFFFF0u;

std::uint32_t* prefixOf(BSTR bstr) { return reinterpret_cast<std::uint32_t*>(bstr) - 1; }

// A BSTR of `bytes` bytes, its text copied from `data` (zeros when null).
BSTR allocate(const void* data, std::size_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    // Prefix, text, and a whole NUL character even for an odd byte length.
    auto* block = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) + bytes + 2 * sizeof(OLECHAR)));
    if (!block) return nullptr;
    block[0] = static_cast<std::uint32_t>(bytes);
    auto* text = reinterpret_cast<char*>(block + 1);
    if (data) std::memcpy(text, data, bytes);
    else std::memset(text, 0, bytes);
    std::memset(text + bytes, 0, 2 * sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(text);
}

std::size_t length(const OLECHAR* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    return allocate(psz, length(psz) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
    if (cch > kMaxBytes / sizeof(OLECHAR)) return nullptr;
    return allocate(pch, std::size_t(cch) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* psz, UINT len) { return allocate(psz, len); }

int SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr) return FALSE;
    BSTR fresh = SysAllocString(psz);
    if (psz && !fresh) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

int SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch) {
    if (!pbstr) return FALSE;
    BSTR fresh = SysAllocStringLen(psz, cch);
    if (!fresh) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

void SysFreeString(BSTR bstr) {
    if (bstr) std::free(prefixOf(bstr));
}

UINT SysStringLen(BSTR bstr) { return bstr ? *prefixOf(bstr) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR bstr) { return bstr ? *prefixOf(bstr) : 0; }

void* CoTaskMemAlloc(std::size_t cb) { return std::malloc(cb ? cb : 1); }

void CoTaskMemFree(void* pv) { std::free(pv); }

}  // extern "C"
