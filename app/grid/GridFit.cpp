#include "grid/GridFit.h"

#include <QString>
#include <algorithm>

#include "grid/GridCells.h"

namespace {

// A data text widens its column up to this many digits' width.
constexpr int kMaxDataDigits = 40;
// Cells looked at when every column is fitted; at least kMinSampleRows rows.
constexpr int kSampleCells = 200000;
constexpr int kMinSampleRows = 20;

}  // namespace

GridFit::GridFit(const QFont& font)
    : metrics_(font), maxData_(kMaxDataDigits * metrics_.horizontalAdvance(QLatin1Char('0'))), advances_(0x10000, -1) {}

int GridFit::headEnd(const GridCells& cells) {
    const int rows = std::max(kMinSampleRows, kSampleCells / std::max(1, cells.cols()));
    return std::min(cells.rows(), cells.fixedRows() + rows);
}

int GridFit::tailStart(const GridCells& cells) { return std::max(headEnd(cells), cells.rows() - kMinSampleRows); }

bool GridFit::looksAt(const GridCells& cells, int firstRow, int lastRow) {
    return firstRow < headEnd(cells) || lastRow >= tailStart(cells);
}

int GridFit::advance(char16_t c) {
    int16_t& known = advances_[c];
    if (known < 0) known = int16_t(std::clamp(metrics_.horizontalAdvance(QChar(c)), 0, 0x7FFF));
    return known;
}

int GridFit::estimate(QStringView text) {
    int sum = 0;
    for (const QChar c : text) sum += advance(c.unicode());
    return sum;
}

int GridFit::width(const GridCells& cells, int col) {
    // The widest header text and the widest data text by estimate; the one
    // that decides is measured exactly.
    QStringView header, data;
    int headerWidth = 0, dataWidth = 0;
    const int head = headEnd(cells), tail = tailStart(cells);
    const bool headerColumn = col < cells.fixedCols();
    for (int row = 0; row < cells.rows(); row = row + 1 == head ? tail : row + 1) {
        const QStringView text = cells.textView(row, col);
        if (text.isEmpty()) continue;
        const int w = estimate(text);
        if (headerColumn || row < cells.fixedRows()) {
            if (w > headerWidth) headerWidth = w, header = text;
        } else if (w > dataWidth) {
            dataWidth = w, data = text;
        }
    }
    if (header.isEmpty() && data.isEmpty()) return kGridDefaultColWidth;  // nothing to fit
    const bool dataDecides = std::min(dataWidth, maxData_) > headerWidth;
    int textWidth = metrics_.horizontalAdvance((dataDecides ? data : header).toString());
    if (dataDecides) textWidth = std::max(headerWidth, std::min(textWidth, maxData_));
    return textWidth + 2 * kPadding;
}
