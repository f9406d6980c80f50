#include "picture/ImageMemory.h"

#include <memory>
#include <sys/mman.h>

namespace picture {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

struct Mapping {
    void* data;
    size_t bytes;
};

// A mapping of at least `bytes`. From one huge page on, it starts on a huge
// page boundary and takes whole huge pages: the system backs only aligned,
// whole huge pages with huge pages, and faulting in the unaligned head and
// tail of a picture in small pages costs more than clearing its last huge page.
Mapping MapPages(size_t bytes)
{
    if (bytes < kHugePage) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return {p == MAP_FAILED ? nullptr : p, bytes};
    }
    const size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = mmap(nullptr, whole + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return {nullptr, whole};
    char* const mapped = static_cast<char*>(p);
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(mapped) + kHugePage - 1) & ~(kHugePage - 1);
    char* const start = reinterpret_cast<char*>(aligned);
    if (start != mapped)
        munmap(mapped, size_t(start - mapped));
    munmap(start + whole, size_t(mapped + kHugePage - start));
    madvise(start, whole, MADV_HUGEPAGE);  // a hint only; small pages serve as well
    return {start, whole};
}

void UnmapImage(void* info)
{
    auto* m = static_cast<Mapping*>(info);
    munmap(m->data, m->bytes);
    delete m;
}

}  // namespace

QImage AllocateImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || QImage::toPixelFormat(format).bitsPerPixel() != 32)
        return QImage();
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    auto mapping = std::make_unique<Mapping>(MapPages(size_t(bytesPerLine) * size_t(height)));
    if (!mapping->data)
        return QImage(width, height, format);
    QImage image(static_cast<uchar*>(mapping->data), width, height, bytesPerLine, format, UnmapImage,
                 mapping.get());
    if (image.isNull()) {
        munmap(mapping->data, mapping->bytes);
        return QImage(width, height, format);
    }
    mapping.release();  // the image's cleanup unmaps it
    return image;
}

}  // namespace picture
