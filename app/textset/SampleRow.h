// One cut sample line as the layout pages keep it (CMyTypedPtrArray) and
// their grids show it (GridRowSource): the line and where each of its cells
// lies in it. Cells are cut when asked for, so a row costs its line and its
// cell table, not a string per cell; lines cut by the same fixed widths
// share one table.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "grid/GridRowSource.h"

class CSampleRow : public GridRowSource {
public:
    // Where a cell lies: from `start` (0-based) for `length` characters, or
    // to the line's end when length is negative; clipped to the line.
    struct Cell {
        qsizetype start;
        qsizetype length;
    };
    using Cells = std::vector<Cell>;

    CSampleRow(QString line, std::shared_ptr<const Cells> cells);

    // The cells of fixed widths: each begins where the one before ended, a
    // width of 0 or below covers nothing, and the last takes the rest of the
    // line however long.
    static std::shared_ptr<const Cells> FixedWidthCells(const std::vector<int32_t>& widths);

    int GetSize() const { return count(); }
    QString GetAt(int col) const { return text(col).toString(); }
    QStringList Texts() const;

    int count() const override { return static_cast<int>(m_cells->size()); }
    QStringView text(int col) const override;

private:
    QString m_line;
    std::shared_ptr<const Cells> m_cells;
};
