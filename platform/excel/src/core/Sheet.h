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
#include "win/workerpool.h"

namespace excel {

class StyleTable;
struct Style;
enum class StyleChange : std::uint8_t;
class SpillArea;
struct SpilledRows;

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
    std::size_t bytes() const;  // the memory its blocks hold

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0, capacity = 0;
    };
    // The last block, with room for `bytes` more.
    Block& room(std::size_t bytes) {
        if (!blocks_.empty() && blocks_.back().size + bytes <= blocks_.back().capacity) return blocks_.back();
        return newBlock(bytes);
    }
    Block& newBlock(std::size_t bytes);
    std::vector<Block> blocks_;
};

struct Cell {
    TextArena::Ref text;
    std::uint32_t style = 0;
    std::uint16_t col0 = 0;   // column - 1
    bool hasText = false;
};

// The cells of one row, sorted by column: the first four in place, as rows mostly hold a
// few, so that writing a row takes no memory of its own; more move to the heap.
class CellRow {
public:
    CellRow() {}
    ~CellRow() { release(); }
    CellRow(const CellRow& other) { assign(other); }
    CellRow(CellRow&& other) noexcept { take(other); }
    CellRow& operator=(const CellRow& other);
    CellRow& operator=(CellRow&& other) noexcept;

    Cell* begin() { return data(); }
    Cell* end() { return data() + size_; }
    const Cell* begin() const { return data(); }
    const Cell* end() const { return data() + size_; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    std::size_t heapBytes() const { return onHeap() ? capacity_ * sizeof(Cell) : 0; }
    Cell& front() { return data()[0]; }
    Cell& back() { return data()[size_ - 1]; }
    const Cell& front() const { return data()[0]; }
    const Cell& back() const { return data()[size_ - 1]; }

    Cell& push_back(const Cell& cell) { return *insert(end(), cell); }
    Cell* insert(Cell* at, const Cell& cell);

private:
    static constexpr std::uint16_t kInPlace = 4;
    bool onHeap() const { return capacity_ > kInPlace; }
    Cell* data() { return onHeap() ? store_.heap : store_.inPlace; }
    const Cell* data() const { return onHeap() ? store_.heap : store_.inPlace; }
    void release();
    void assign(const CellRow& other);
    void take(CellRow& other);

    std::uint16_t size_ = 0, capacity_ = kInPlace;  // a row holds at most kMaxColumns cells
    union Store {
        Store() {}
        Cell inPlace[kInPlace];
        Cell* heap;
    } store_;
};

struct ColumnFormat {
    double chars = -1;  // <0: the sheet's standard width
    std::uint32_t style = 0;
};

// A picture's encoded bytes: in a spill file of the workbook, or in memory when
// the file could not be written.
struct PictureBytes {
    QString file;
    QByteArray bytes;
};

// An embedded picture; positions and sizes in points.
struct Picture {
    PictureBytes stored;                        // the picture's bytes, or...
    win::PoolTask<PictureBytes> encoding;       // ...those a worker is still making
    const PictureBytes& data() const { return encoding ? encoding.Get() : stored; }
    Picture() = default;
    Picture(const Picture&) = default;
    Picture(Picture&&) = default;
    Picture& operator=(const Picture&) = default;
    Picture& operator=(Picture&&) = default;
    // Waits for a worker still encoding, which writes into the workbook's spill folder.
    ~Picture() {
        if (encoding) encoding.Wait();
    }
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

// What a sheet holds apart from its name and pictures; moved out to a spill file
// while the writer works on other sheets.
struct SheetContent {
    std::vector<CellRow> rows;  // rows[i] is row i+1
    std::vector<ColumnFormat> columns;    // empty until a column is formatted, then kMaxColumns long
    TextArena arena;
    std::size_t bytes() const;  // the memory it holds, about
};

// A run of columns of one format, 1-based and inclusive.
struct ColumnRun {
    int first = 1, last = 1;
    ColumnFormat format;
};

// What a worksheet part says of a sheet besides its rows: the used range and the column formats.
struct SheetFrame {
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;  // lastRow 0: no cell
    bool columnsFormatted = false;   // the column table exists
    std::vector<ColumnRun> columns;  // its runs other than the standard format, longest runs, in order
};
SheetFrame frameOf(const SheetContent& content);
// The column table the frame describes.
std::vector<ColumnFormat> columnsOf(const SheetFrame& frame);

// A sheet's cells live in memory only while the writer works on it: when another sheet
// of the workbook is read or written, they are spilled (SpillArea, on a worker thread) and
// read back on the next access. A picture's bytes go to a spill file of their own as soon
// as it is added.
class Sheet {
public:
    explicit Sheet(QString name, std::shared_ptr<SpillArea> spill = nullptr);
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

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
    // Sets one attribute of the style of every cell of the range, through the table's transitions.
    void restyle(const CellRange& r, StyleTable& styles, StyleChange what, std::uint32_t value);
    std::uint32_t styleAt(int row, int col) const;

    void setColumnWidth(const CellRange& r, double chars);
    double columnChars(int col) const;  // character width as Excel reports it
    // Left/top of a cell's corner in points.
    double leftOf(int col) const;
    double topOf(int row) const { return (row - 1) * 15.0; }

    std::vector<Picture>& pictures() { return pictures_; }
    const std::vector<Picture>& pictures() const { return pictures_; }

    // The sheet as it is, for writing it out: itself when its cells are in memory, else a
    // copy read back from its spill file that leaves the workbook's working set alone;
    // null when that file cannot be read. Only once the workbook's spills are settled
    // (SpillArea::settleAll), as saving does first.
    std::shared_ptr<const Sheet> readable() const;
    // Rows in order; rows()[i] is row i+1, cells sorted by column. Only on readable().
    const std::vector<CellRow>& rows() const { return content_->rows; }
    const TextArena& arena() const { return content_->arena; }
    SheetFrame frame() const { return frameOf(*content_); }
    // The sheet's rows as its spill file holds them, while that file holds the cells as they
    // are (the sheet has not been written to since); else null. Only once the workbook's
    // spills are settled.
    std::shared_ptr<const SpilledRows> spilledRows() const { return spilled_; }

    // Cells that a spill file failed to give back: the sheet must not be saved as it is.
    bool lost() const { return lost_; }
    bool spilled() const { return !content_; }

private:
    friend class SpillArea;
    SheetContent& live() const;  // in memory again; the workbook's other sheets may spill
    SheetContent& forWriting();  // as live(), and its spill file no longer holds it
    void spillOut() const;  // starts writing the spill file on a worker thread
    void settle() const;    // waits for that worker; its cells stay in memory if it failed
    void loadBack() const;

    Cell& cellAt(int row, int col);
    const Cell* findCell(int row, int col) const;
    void ensureColumns();
    // Gives every cell of the range (columns for column spans) the style `restyled` makes of its old one.
    using Restyled = std::uint32_t (*)(std::uint32_t old, const void* ctx);
    void restyleImpl(const CellRange& r, Restyled restyled, const void* ctx);
    static std::uint32_t applyStyle(std::uint32_t old, StyleTable& styles, void (*fn)(Style&, const void*),
                                    const void* ctx);

    QString name_;
    std::unique_ptr<ForeignSheet> foreign_;
    std::vector<Picture> pictures_;
    std::shared_ptr<SpillArea> spill_;
    mutable std::unique_ptr<SheetContent> content_;  // null while spilled or being spilled
    // A spill under way: the spilled rows, or the content back when its file could not be written.
    struct Spilling {
        std::shared_ptr<const SpilledRows> rows;
        std::unique_ptr<SheetContent> kept;
    };
    mutable win::PoolTask<Spilling> spilling_;
    mutable std::size_t spillingBytes_ = 0;  // what the spill under way holds
    mutable std::shared_ptr<const SpilledRows> spilled_;  // its file holds the content as it is
    mutable bool lost_ = false;
};

template <class F> void Sheet::restyle(const CellRange& r, StyleTable& styles, F change) {
    struct Context {
        StyleTable& styles;
        F& change;
    } context{styles, change};
    restyleImpl(
        r,
        [](std::uint32_t old, const void* ctx) {
            const auto& c = *static_cast<const Context*>(ctx);
            return applyStyle(old, c.styles, [](Style& s, const void* f) { (*static_cast<const F*>(f))(s); },
                              &c.change);
        },
        &context);
}

// Excel's rules for a sheet name, without the uniqueness test.
bool isValidSheetName(const QString& name);

}  // namespace excel
