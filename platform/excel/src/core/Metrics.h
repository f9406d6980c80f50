// Excel's default sheet metrics (Calibri 11: maximum digit width 7 px).
#pragma once

namespace excel {

inline constexpr double kStandardColumnChars = 8.43;  // 64 px
inline constexpr double kRowPoints = 15.0;
inline constexpr double kPointsPerPixel = 0.75;
inline constexpr long long kEmuPerPoint = 12700;

// Pixels of a column `chars` characters wide, as Excel draws it.
int columnPixels(double chars);
// The width attribute written to <col>: the pixel width in characters, truncated to 1/256.
double fileColumnWidth(double chars);
// The character width Excel reports for a <col> width read from a file.
double charsFromFileWidth(double fileWidth);

}  // namespace excel
