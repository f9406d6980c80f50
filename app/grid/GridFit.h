// Fits a column's width to its content: wide enough for the widest text of
// its header cells and of its first data rows, never wider than a maximum
// for the data (header texts are never cut); a column without texts keeps
// the default width. The data rows looked at are a
// sample whose size shrinks as the columns grow, so that fitting every
// column of a huge grid stays quick; a cell cut all the same shows its text
// as a tooltip (GridDelegate, GridHeader).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QStringView>
#include <cstdint>
#include <vector>

class GridCells;

class GridFit {
public:
    explicit GridFit(const QFont& font);

    // Pixels each side of a cell's text in a fitted column.
    static constexpr int kPadding = 4;

    // The fitted width of `col` in pixels.
    int width(const GridCells& cells, int col);
    // How many data rows of a table of `cols` columns are looked at.
    static int sampleRows(int cols);

private:
    // The sum of the characters' advances: quick, and for the texts shown
    // here as wide as the shaped text (kerning only narrows it).
    int estimate(QStringView text);
    int advance(char16_t c);

    QFontMetrics metrics_;
    int maxData_;                   // the widest a data text makes a column
    std::vector<int16_t> advances_; // per UTF-16 code unit; -1 not measured yet
};
