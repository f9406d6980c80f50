// The allocator is told once, when the library is loaded, to keep the memory of
// large blocks in the process: a run frees and takes again buffers of similar
// sizes for every file (file contents, line tables, workbook rows), and by
// default glibc hands blocks from 128 KB up straight back to the system and
// trims its heaps, so each file faulted its pages in afresh. Blocks below
// kMmapThreshold now come from the heap, and a heap keeps up to kTrimThreshold
// free at its top. One heap serves every thread: with a heap for each worker,
// each kept its own high-water mark, and the memory the workers freed (their
// matching buffers) could not serve the thread that writes the workbook. The
// setting holds for the whole process.
#include <malloc.h>

namespace {

constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 64 << 20;

struct KeepLargeBlocks {
    KeepLargeBlocks()
    {
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        mallopt(M_ARENA_MAX, 1);
    }
};

// Before the library's other objects are made (the settings object comes at 1000).
KeepLargeBlocks keepLargeBlocks __attribute__((init_priority(990)));

}  // namespace
