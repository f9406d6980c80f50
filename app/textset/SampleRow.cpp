/*
 * Builds cut sample rows: a row holds its line and a shared cell table, and each cell's text is
 * sliced from the line on demand, clipped so that a cell starting past the line's end gives an
 * empty view.
 */
#include "textset/SampleRow.h"

#include <algorithm>

CSampleRow::CSampleRow(QString line, std::shared_ptr<const Cells> cells)
    : m_line(std::move(line)), m_cells(std::move(cells))
{
}

std::shared_ptr<const CSampleRow::Cells> CSampleRow::FixedWidthCells(const std::vector<int32_t>& widths)
{
    auto cells = std::make_shared<Cells>();
    cells->reserve(widths.size());
    qsizetype start = 0;
    for (size_t k = 0; k < widths.size(); ++k) {
        // Widths {3, 0, 5} give the cells (0, 3), (3, 0) and (3, -1): the zero-width cell moves
        // start by nothing, and the last width is not used.
        const qsizetype length = k + 1 == widths.size() ? -1 : std::max<int32_t>(widths[k], 0);
        cells->push_back({start, length});
        if (length > 0)
            start += length;
    }
    return cells;
}

QStringView CSampleRow::text(int col) const
{
    const Cell& cell = (*m_cells)[static_cast<size_t>(col)];
    const qsizetype start = std::min(cell.start, m_line.size());
    const qsizetype rest = m_line.size() - start;
    return QStringView(m_line).sliced(start, cell.length < 0 ? rest : std::min(cell.length, rest));
}

QStringList CSampleRow::Texts() const
{
    QStringList texts;
    texts.reserve(count());
    for (int col = 0; col < count(); ++col)
        texts.append(GetAt(col));
    return texts;
}
