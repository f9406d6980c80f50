// Memory nobody wrote, made to differ between two calls: new heap blocks are
// filled with a byte chosen by the caller, so that a reader that uses such
// memory gives two different answers for one input (as glibc's
// MALLOC_PERTURB_ does, for one byte per process).
#pragma once

namespace fuzz {

// From here on, new heap blocks are filled with `byte`; 0 leaves them as the
// allocator gives them. Under AddressSanitizer its allocator's blocks up to
// 64 KiB (larger ones are fresh, zeroed pages), else glibc's through M_PERTURB.
// Called from the main thread, before other threads allocate.
void FillNewHeapBlocks(unsigned char byte);

}  // namespace fuzz
