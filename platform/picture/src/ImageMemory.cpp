#include "picture/ImageMemory.h"

#include <memory>
#include <sys/mman.h>

namespace picture {

namespace {

void* MapPages(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint only; small pages serve as well
    return p;
}

struct Mapping {
    void* data;
    size_t bytes;
};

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
    auto mapping = std::make_unique<Mapping>(Mapping{nullptr, size_t(bytesPerLine) * size_t(height)});
    mapping->data = MapPages(mapping->bytes);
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
