// One worksheet: sparse cells (literal texts and styles), column formats and pictures.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Address.h"

namespace excel {

class StyleTable;
struct Style;

// Texts live in a block arena (UTF-8) so that a million rows stay compact.
class TextArena {
public:
    struct Ref {
        std::uint32_t block = 0, offset = 0, length = 0;
    };
    Ref add(std::string_view utf8);
    // Adds the text in UTF-8, encoding straight into the arena when it is ASCII.
    Ref add(QStringView text);
    std::string_view view(Ref r) const { return {blocks_[r.block].data.get() + r.offset, r.length}; }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0, capacity = 0;
    };
    // The last block, with room for `bytes` more.
    Block& room(std::size_t bytes);
    std::vector<Block> blocks_;
};

struct Cell {
    TextArena::Ref text;
    std::uint32_t style = 0;
    std::uint16_t col0 = 0;   // column - 1
    bool hasText = false;
};

struct ColumnFormat {
    double chars = -1;  // <0: the sheet's standard width
    std::uint32_t style = 0;
};

// An embedded picture; positions and sizes in points.
struct Picture {
    QByteArray bytes;
    QString extension;  // "png", "jpeg", "gif"
    double left = 0, top = 0, width = 0, height = 0;
    double originalWidth = 0, originalHeight = 0;
    bool lockAspectRatio = false;
    QString name;
};

// Where a sheet of an opened package lives; its part is kept as it was.
struct ForeignSheet {
    QString relId;       // r:id in workbook.xml
    QString partName;    // e.g. xl/worksheets/sheet1.xml
    int position = 0;    // its place in workbook.xml's sheet list
};

class Sheet {
public:
    explicit Sheet(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    void setNameUnchecked(QString n) { name_ = std::move(n); }

    bool isForeign() const { return foreign_ != nullptr; }
    const ForeignSheet* foreign() const { return foreign_.get(); }
    void setForeign(ForeignSheet f) { foreign_ = std::make_unique<ForeignSheet>(std::move(f)); }

    // Writes the literal text into every cell of the range (empty text clears the value).
    void setText(const CellRange& r, QStringView text);
    QString text(int row, int col) const;
    // Applies `change` to the style of every cell of the range (columns for column spans).
    template <class F> void restyle(const CellRange& r, StyleTable& styles, F change);
    std::uint32_t styleAt(int row, int col) const;

    void setColumnWidth(const CellRange& r, double chars);
    double columnChars(int col) const;  // character width as Excel reports it
    // Left/top of a cell's corner in points.
    double leftOf(int col) const;
    double topOf(int row) const { return (row - 1) * 15.0; }
    const std::vector<ColumnFormat>& columns() const { return columns_; }

    std::vector<Picture>& pictures() { return pictures_; }
    const std::vector<Picture>& pictures() const { return pictures_; }

    // Rows in order; rows_[i] is row i+1, cells sorted by column.
    const std::vector<std::vector<Cell>>& rows() const { return rows_; }
    std::string_view textOf(const Cell& c) const { return arena_.view(c.text); }

private:
    Cell& cellAt(int row, int col);
    const Cell* findCell(int row, int col) const;
    void ensureColumns();
    std::uint32_t applyStyle(std::uint32_t old, StyleTable& styles, void (*fn)(Style&, const void*), const void* ctx);
    void restyleImpl(const CellRange& r, StyleTable& styles, void (*fn)(Style&, const void*), const void* ctx);

    QString name_;
    std::unique_ptr<ForeignSheet> foreign_;
    std::vector<std::vector<Cell>> rows_;
    std::vector<ColumnFormat> columns_;  // empty until a column is formatted, then kMaxColumns long
    std::vector<Picture> pictures_;
    TextArena arena_;
};

template <class F> void Sheet::restyle(const CellRange& r, StyleTable& styles, F change) {
    restyleImpl(r, styles, [](Style& s, const void* ctx) { (*static_cast<const F*>(ctx))(s); }, &change);
}

// Excel's rules for a sheet name, without the uniqueness test.
bool isValidSheetName(const QString& name);

}  // namespace excel
