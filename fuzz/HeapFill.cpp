#include "HeapFill.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)  // GCC
#define MOBRIX_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOBRIX_HEAP_HOOKS 1
#endif
#endif

#ifdef MOBRIX_HEAP_HOOKS
// The sanitizer runtime's (GCC ships no header declaring it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace fuzz {

#ifdef MOBRIX_HEAP_HOOKS
namespace {

// Blocks above this come from fresh mappings, which calloc leaves as they are.
constexpr size_t kMostFilled = size_t(64) << 10;
std::atomic<unsigned char> fill{0};

void Allocated(const volatile void* block, size_t size) {
    const unsigned char byte = fill.load(std::memory_order_relaxed);
    if (byte && size <= kMostFilled) std::memset(const_cast<void*>(block), byte, size);
}
void Freed(const volatile void*) {}

}  // namespace

void FillNewHeapBlocks(unsigned char byte) {
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(Allocated, Freed) != 0;
    (void)hooked;
    fill.store(byte, std::memory_order_relaxed);
}
#else
void FillNewHeapBlocks(unsigned char byte) { mallopt(M_PERTURB, byte); }
#endif

}  // namespace fuzz
