// A1-style addresses: cells, rectangles and whole-column spans.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace excel {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// A rectangle of cells, 1-based and inclusive.
struct CellRange {
    int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    bool wholeColumns() const { return row1 == 1 && row2 == kMaxRows; }
    bool wholeSheet() const { return wholeColumns() && col1 == 1 && col2 == kMaxColumns; }
    long long cellCount() const { return (long long)(row2 - row1 + 1) * (col2 - col1 + 1); }
};

// "A1", "$B$5", "A:A", "B5:I5"; nullopt for anything else or beyond the sheet's limits.
std::optional<CellRange> parseAddress(QStringView text);
// The smallest rectangle holding both.
CellRange boundingRange(const CellRange& a, const CellRange& b);
// 1 -> "A", 27 -> "AA"; appends to out (ASCII).
void appendColumnName(std::string& out, int col);
QString cellName(int row, int col);

}  // namespace excel
