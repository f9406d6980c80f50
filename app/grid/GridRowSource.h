// The texts of one grid row, asked for cell by cell when the row is drawn or
// read: a grid of many rows and columns costs its sources, not a string per
// cell. The source is shared, never changed while a grid shows it.
#pragma once

#include <QStringView>

class GridRowSource {
public:
    virtual ~GridRowSource() = default;
    // The cells the row has; cells beyond them are empty.
    virtual int count() const = 0;
    // Cell col (0 <= col < count()); valid while the source lives.
    virtual QStringView text(int col) const = 0;
};
