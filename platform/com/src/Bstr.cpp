// BSTR: a 4-byte byte-length prefix, the UTF-16 text, a NUL character.
// The pointer handed out points at the text, just after the prefix.
//
// Every late-bound call passes its texts as fresh BSTRs that live only for the
// call, so blocks of small BSTRs are kept when freed and handed out again, per
// thread and by size class (as the system's own BSTR cache does). A block freed
// on another thread joins that thread's cache. Under AddressSanitizer there is
// no cache, so that every use after free is still seen.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "com/objbase.h"
#include "com/oleauto.h"

namespace {

// The largest byte length a prefix can describe, leaving room for the NUL.
constexpr std::size_t kMaxBytes = 0x7FFFFFF0u;

std::uint32_t* prefixOf(BSTR bstr) { return reinterpret_cast<std::uint32_t*>(bstr) - 1; }

// Prefix, text, and a whole NUL character even for an odd byte length.
std::size_t blockBytes(std::size_t bytes) { return sizeof(std::uint32_t) + bytes + 2 * sizeof(OLECHAR); }

#if defined(__SANITIZE_ADDRESS__)
#define BSTR_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BSTR_CACHE 0
#endif
#endif
#ifndef BSTR_CACHE
#define BSTR_CACHE 1
#endif

#if BSTR_CACHE
// Blocks are made in sizes of whole granules; the cache holds those up to kClasses granules.
constexpr std::size_t kGranule = 32, kClasses = 16, kBlocksPerClass = 16;

std::size_t classOf(std::size_t bytes) { return (blockBytes(bytes) + kGranule - 1) / kGranule - 1; }

class BlockCache {
public:
    ~BlockCache() {
        for (auto& list : free_)
            for (std::size_t i = 0; i < list.count; ++i) std::free(list.blocks[i]);
    }
    void* take(std::size_t cls) {
        List& list = free_[cls];
        return list.count ? list.blocks[--list.count] : std::malloc((cls + 1) * kGranule);
    }
    void give(std::size_t cls, void* block) {
        List& list = free_[cls];
        if (list.count < kBlocksPerClass) list.blocks[list.count++] = block;
        else std::free(block);
    }

private:
    struct List {
        void* blocks[kBlocksPerClass];
        std::size_t count = 0;
    };
    List free_[kClasses];
};

// The thread's cache is reached through static TLS, so that the hot path reads it
// straight (a dynamic TLS variable of a shared library costs a call each time). Null
// before the thread's first cached block and once its cache has been destroyed at
// thread exit (`gone`: blocks freed later go straight back to malloc).
__attribute__((tls_model("initial-exec"))) thread_local BlockCache* current = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool gone = false;

// Owns a thread's cache: made on its first use, destroyed at thread exit.
struct CacheOwner {
    BlockCache cache;
    ~CacheOwner() {  // before `cache` frees its blocks
        current = nullptr;
        gone = true;
    }
};

__attribute__((noinline)) BlockCache* firstUse() {
    if (gone) return nullptr;
    thread_local CacheOwner owner;
    return current = &owner.cache;
}

BlockCache* threadCache() {
    BlockCache* c = current;
    return c ? c : firstUse();
}

// A block of a cached size is always made whole, whichever cache it may join when freed.
void* allocateBlock(std::size_t bytes) {
    const std::size_t cls = classOf(bytes);
    if (cls >= kClasses) return std::malloc(blockBytes(bytes));
    BlockCache* cache = threadCache();
    return cache ? cache->take(cls) : std::malloc((cls + 1) * kGranule);
}

void freeBlock(std::uint32_t* block) {
    const std::size_t cls = classOf(block[0]);
    BlockCache* cache = cls < kClasses ? threadCache() : nullptr;
    if (cache) cache->give(cls, block);
    else std::free(block);
}
#else
void* allocateBlock(std::size_t bytes) { return std::malloc(blockBytes(bytes)); }
void freeBlock(std::uint32_t* block) { std::free(block); }
#endif

// A BSTR of `bytes` bytes, its text copied from `data` (zeros when null).
BSTR allocate(const void* data, std::size_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    auto* block = static_cast<std::uint32_t*>(allocateBlock(bytes));
    if (!block) return nullptr;
    block[0] = static_cast<std::uint32_t>(bytes);
    auto* text = reinterpret_cast<char*>(block + 1);
    if (data) std::memcpy(text, data, bytes);
    else std::memset(text, 0, bytes);
    const OLECHAR nul[2] = {};
    std::memcpy(text + bytes, nul, sizeof nul);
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
    if (bstr) freeBlock(prefixOf(bstr));
}

UINT SysStringLen(BSTR bstr) { return bstr ? *prefixOf(bstr) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR bstr) { return bstr ? *prefixOf(bstr) : 0; }

void* CoTaskMemAlloc(std::size_t cb) { return std::malloc(cb ? cb : 1); }

void CoTaskMemFree(void* pv) { std::free(pv); }

}  // extern "C"
