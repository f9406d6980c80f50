/*
 * Converts column widths between the character counts users see, pixels, and the width stored in
 * files, taking a digit as 7 pixels with 5 pixels of padding.
 */
#include "core/Metrics.h"

#include <cmath>

namespace excel {

namespace {
constexpr double kDigitPx = 7.0;
constexpr double kPaddingPx = 5.0;
}  // namespace

int columnPixels(double chars) {
    if (chars <= 0) return 0;
    if (chars < 1) return int(std::lround(chars * (kDigitPx + kPaddingPx)));
    // For example, 8.43 characters gives round(59.01) + 5 = 64 px, stored as trunc(64/7*256)/256 =
    // 9.140625, which charsFromFileWidth turns back into 8.43.
    return int(std::lround(chars * kDigitPx) + kPaddingPx);
}

double fileColumnWidth(double chars) {
    return std::trunc(columnPixels(chars) / kDigitPx * 256.0) / 256.0;
}

double charsFromFileWidth(double fileWidth) {
    const double px = std::trunc(fileWidth * kDigitPx + 0.5);
    if (px <= kDigitPx + kPaddingPx) return std::round(px / (kDigitPx + kPaddingPx) * 100) / 100;
    return std::round((px - kPaddingPx) / kDigitPx * 100) / 100;
}

}  // namespace excel
