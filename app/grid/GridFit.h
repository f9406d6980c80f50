// Fits a column's width to its content: wide enough for the widest text of
// its header cells and of the data rows looked at, never wider than a
// maximum for the data (header texts are never cut); a column without texts
// keeps the default width. The data rows looked at are the first ones, fewer
// as the columns grow so that fitting every column of a huge grid stays
// quick, and the last few (a numbered list is widest at its end); a cell cut
// all the same shows its text as a tooltip (GridDelegate, GridHeader).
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
    // Whether a change to rows firstRow .. lastRow changes what is looked at.
    static bool looksAt(const GridCells& cells, int firstRow, int lastRow);

private:
    // The end of the first rows looked at, and the start of the last ones.
    static int headEnd(const GridCells& cells);
    static int tailStart(const GridCells& cells);
    // The sum of the characters' advances: quick, and for the texts shown
    // here as wide as the shaped text (kerning only narrows it).
    int estimate(QStringView text);
    int advance(char16_t c);

    QFontMetrics metrics_;
    int maxData_;                   // the widest a data text makes a column
    std::vector<int16_t> advances_; // per UTF-16 code unit; -1 not measured yet
};
