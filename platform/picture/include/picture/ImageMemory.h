// Pixel buffers for whole images, mapped so that the system may back them
// with huge pages: decoding and comparing touch every page once, and faulting
// in small pages one by one can cost as much as the decoding itself.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace picture {

// A width x height image of a 32-bit format on such pages (zero-filled),
// or, when it cannot be mapped, an image that Qt allocates. Null when the
// format is not a 32-bit one or no memory is left. From one huge page (2 MB)
// on, the mapping is whole huge pages: less than 2 MB beyond the pixels.
QImage AllocateImage(int width, int height, QImage::Format format);

}  // namespace picture
