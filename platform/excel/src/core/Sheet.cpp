/*
 * Stores a worksheet's cells compactly and moves them between memory and spill files. TextArena
 * packs UTF-8 texts into blocks of at least 1 MiB, CellRow keeps a row's cells sorted by column
 * with four in place, and SheetContent gathers rows, column formats and the arena. A Sheet reaches
 * its content through live() or forWriting(), which ask the SpillArea to bring it back. spillOut
 * hands the content to a pool task that writes a spill file, settle takes back its result, and
 * loadBack reads the file again. setText, restyle and setColumnWidth go through forWriting, which
 * drops a spill file made stale by the write, before cellAt touches content_ directly.
 */
#include "core/Sheet.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QFile>

#include "core/Metrics.h"
#include "core/SpillArea.h"
#include "core/Style.h"

namespace excel {

namespace {
// A text longer than this gets a block of its own size.
constexpr std::size_t kBlockSize = 1 << 20;
}

TextArena::Block& TextArena::newBlock(std::size_t bytes) {
    const std::size_t capacity = std::max(kBlockSize, bytes);
    blocks_.push_back(Block{std::unique_ptr<char[]>(new char[capacity]), 0, capacity});
    return blocks_.back();
}

TextArena::Ref TextArena::add(std::string_view utf8) {
    if (utf8.empty()) return {};
    Block& b = room(utf8.size());
    // room() returns the last block, either the existing one or a new one it pushed, so its index
    // is size - 1.
    Ref r{std::uint32_t(blocks_.size() - 1), std::uint32_t(b.size), std::uint32_t(utf8.size())};
    // Block data are separate heap arrays, so a growing blocks_ moves the Block structs but never
    // the texts; earlier Refs stay valid.
    std::memcpy(b.data.get() + b.size, utf8.data(), utf8.size());
    b.size += utf8.size();
    return r;
}

namespace {
// Narrows UTF-16 to bytes while it is ASCII; false (with `dst` partly written) when it is not.
bool narrowAscii(const char16_t* src, std::size_t n, char* dst) {
    std::size_t i = 0;
#ifdef __SSE2__
    // A UTF-16 unit is ASCII when the bits under 0xFF80 are zero. cmpeq sets each such 16-bit lane
    // to all ones, so a mask of 0xFFFF means all 8 units passed.
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF) return false;
        // packus narrows the 8 units to bytes; the low 8 bytes are stored only after the check
        // passed.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v, v));
    }
#endif
    // OR-ing the tail units is below 0x80 only if every unit is.
    char16_t any = 0;
    for (; i < n; ++i) {
        any |= src[i];
        dst[i] = char(src[i]);
    }
    return any < 0x80;
}

// Writes UTF-8 as QString::toUtf8 makes it (a broken surrogate becomes '?'); returns the end.
char* encodeUtf8(const char16_t* src, std::size_t n, char* out) {
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = src[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A low surrogate first, a high one at the end, or a high one not followed by a low
            // one becomes '?'.
            if (c >= 0xDC00 || i + 1 == n || src[i + 1] < 0xDC00 || src[i + 1] > 0xDFFF) {
                *out++ = '?';
                continue;
            }
            // e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (src[++i] - 0xDC00);
        }
        // 1 to 4 bytes per code point. A lone unit takes at most 3 and a pair of units takes 4, so
        // 3 bytes per unit always suffice.
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
}  // namespace

TextArena::Ref TextArena::add(QStringView text) {
    if (text.isEmpty()) return {};
    const std::size_t n = std::size_t(text.size());
    // The ASCII attempt writes right after the block's end without advancing size, so bytes left
    // by a failed attempt lie beyond size.
    Block& b = room(n);
    std::size_t bytes = n;
    if (!narrowAscii(text.utf16(), n, b.data.get() + b.size)) {
        // This may be the same block, whose partial ASCII bytes are then overwritten, or a new
        // one, in which case those bytes stay unused in the old block.
        Block& wide = room(3 * n);  // not ASCII: UTF-8 straight into the arena
        char* const at = wide.data.get() + wide.size;
        bytes = std::size_t(encodeUtf8(text.utf16(), n, at) - at);
    }
    // blocks_.back() is whichever block the text went to.
    Ref r{std::uint32_t(blocks_.size() - 1), std::uint32_t(blocks_.back().size), std::uint32_t(bytes)};
    blocks_.back().size += bytes;
    return r;
}

CellRow& CellRow::operator=(const CellRow& other) {
    // Without this guard, release() would free the very cells about to be copied.
    if (this != &other) {
        release();
        assign(other);
    }
    return *this;
}

CellRow& CellRow::operator=(CellRow&& other) noexcept {
    if (this != &other) {
        release();
        take(other);
    }
    return *this;
}

void CellRow::release() {
    if (onHeap()) delete[] store_.heap;
    size_ = 0;
    // Back to the in-place store, so data() and onHeap() agree with an empty row.
    capacity_ = kInPlace;
}

void CellRow::assign(const CellRow& other) {
    // The heap copy is sized to exactly the other row's cells. Otherwise the cells go in place,
    // which expects this row to be empty and in place, as after release() or default construction.
    if (other.size_ > kInPlace) {
        store_.heap = new Cell[other.size_];
        capacity_ = other.size_;
    }
    std::copy(other.begin(), other.end(), data());
    size_ = other.size_;
}

void CellRow::take(CellRow& other) {
    // The heap array changes owner; resetting `other` to in place keeps its destructor from
    // freeing it.
    if (other.onHeap()) store_.heap = other.store_.heap;
    else std::copy(other.begin(), other.end(), store_.inPlace);
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = 0;
    other.capacity_ = kInPlace;
}

Cell* CellRow::insert(Cell* at, const Cell& cell) {
    const std::size_t index = std::size_t(at - data());
    if (size_ == capacity_) {
        // Capacity doubles, 4, 8, 16 and so on, but never beyond kMaxColumns.
        const auto grown = std::uint16_t(std::min<std::size_t>(std::size_t(capacity_) * 2, kMaxColumns));
        Cell* heap = new Cell[grown];
        std::copy(begin(), end(), heap);
        if (onHeap()) delete[] store_.heap;
        store_.heap = heap;
        capacity_ = grown;
    }
    Cell* cells = data();
    // Shifts the cells from the insertion point one slot right; copy_backward because source and
    // target overlap.
    std::copy_backward(cells + index, cells + size_, cells + size_ + 1);
    cells[index] = cell;
    ++size_;
    return cells + index;
}

// Counts the blocks' capacity, not the bytes used.
std::size_t TextArena::bytes() const {
    std::size_t total = 0;
    for (const Block& b : blocks_) total += b.capacity;
    return total;
}

std::size_t SheetContent::bytes() const {
    // Each row's in-place cells are counted in sizeof(rows[0]); only heap cells are added per row.
    std::size_t total = rows.capacity() * sizeof(rows[0]) + columns.capacity() * sizeof(ColumnFormat) + arena.bytes();
    for (const CellRow& cells : rows) total += cells.heapBytes();
    return total;
}

SheetFrame frameOf(const SheetContent& content) {
    SheetFrame f;
    const auto& rows = content.rows;
    // kMaxColumns starts the minimum search; it is set back to 0 below when no row has cells.
    f.firstCol = kMaxColumns;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].empty()) continue;
        // lastRow still 0 means this is the first row with cells.
        if (f.lastRow == 0) f.firstRow = int(r + 1);
        f.lastRow = int(r + 1);
        // Cells are sorted by column, so the front and back give the row's extremes.
        f.firstCol = std::min(f.firstCol, rows[r].front().col0 + 1);
        f.lastCol = std::max(f.lastCol, rows[r].back().col0 + 1);
    }
    if (f.lastRow == 0) f.firstCol = 0;
    const auto& cols = content.columns;
    f.columnsFormatted = !cols.empty();
    // Merges neighbouring columns of equal width and style into runs and skips runs at standard
    // width with style 0. E.g. columns 1-3 at width 12, with all others at the defaults, give the
    // single run {1, 3}.
    for (int c = 0; c < int(cols.size());) {
        int e = c;
        while (e + 1 < int(cols.size()) && cols[e + 1].chars == cols[c].chars && cols[e + 1].style == cols[c].style) ++e;
        if (cols[c].chars >= 0 || cols[c].style != 0) f.columns.push_back({c + 1, e + 1, cols[c]});
        c = e + 1;
    }
    return f;
}

std::vector<ColumnFormat> columnsOf(const SheetFrame& frame) {
    std::vector<ColumnFormat> cols;
    // No column table in the frame gives an empty vector, which Sheet code treats as all columns
    // at the defaults.
    if (!frame.columnsFormatted) return cols;
    cols.resize(kMaxColumns);
    for (const ColumnRun& run : frame.columns)
        for (int c = run.first; c <= run.last; ++c) cols[c - 1] = run.format;
    return cols;
}

bool isValidSheetName(const QString& name) {
    if (name.isEmpty() || name.size() > 31) return false;
    if (name.startsWith(u'\'') || name.endsWith(u'\'')) return false;
    for (QChar c : name)
        if (QStringView(u":\\/?*[]").contains(c)) return false;
    return true;
}

Sheet::Sheet(QString name, std::shared_ptr<SpillArea> spill)
    : name_(std::move(name)), spill_(std::move(spill)), content_(std::make_unique<SheetContent>()) {}

Sheet::~Sheet() {
    // The area must no longer refer to this sheet once it is gone.
    if (spill_) spill_->forget(this);
    if (spilled_) QFile::remove(spilled_->file);
}

SheetContent& Sheet::live() const {
    // The area is entered when another sheet is current, the content is out, or a spill is still
    // running; otherwise content_ is used directly.
    if (spill_ && (spill_->current() != this || !content_ || spilling_)) spill_->enter(*this);
    return *content_;
}

// A write makes the spill file stale, so it is deleted. Otherwise a later spillOut would drop the
// content in favour of the old file.
SheetContent& Sheet::forWriting() {
    SheetContent& c = live();
    if (spilled_) {
        QFile::remove(spilled_->file);
        spilled_.reset();
    }
    return c;
}

void Sheet::spillOut() const {
    // Nothing is done when the content is already out, there is no area, or a spill is under way.
    if (!content_ || !spill_ || spilling_) return;
    if (spilled_) {  // the file still holds the content as it is
        content_.reset();
        return;
    }
    // An empty path means no file could be had.
    const QString path = spill_->newFile();
    if (path.isEmpty()) return;  // stays in memory
    // Measured before the content is handed to the worker.
    spillingBytes_ = content_->bytes();
    // The task owns the content from here. Spilling::kept frees it after a successful write or
    // returns it when writing fails.
    SheetContent* content = content_.release();
    try {
        // The init-capture copies the cell formats into the task; mutable lets them be moved into
        // writeSpillFile.
        spilling_ = win::RunOnPool([content, path, formats = spill_->cellFormats()]() mutable {
            Spilling done;
            done.kept.reset(content);
            try {
                auto rows = std::make_shared<SpilledRows>();
                // On success the content is freed on the worker, and the rows describe the file.
                if (writeSpillFile(path, *done.kept, std::move(formats), *rows)) {
                    done.rows = std::move(rows);
                    done.kept.reset();
                }
            } catch (...) {  // out of memory while writing: stays in memory
                QFile::remove(path);
            }
            return done;
        });
    } catch (const std::exception&) {  // no room for the job: stays in memory
        content_.reset(content);
    }
}

void Sheet::settle() const {
    if (!spilling_) return;
    // The result is moved out and the task reset, so spilling_ tests false afterwards.
    Spilling done = std::move(spilling_.Get());
    spilling_.Reset();
    // A kept content means writing failed and the cells stay in memory.
    if (done.kept) content_ = std::move(done.kept);
    else spilled_ = std::move(done.rows);
}

// Expects spilled_ to be set.
void Sheet::loadBack() const {
    auto content = std::make_unique<SheetContent>();
    if (!readSpillFile(*spilled_, *content)) {
        lost_ = true;
        // A fresh content replaces partly read rows, and lost_ keeps the sheet from being saved as
        // it is.
        content = std::make_unique<SheetContent>();
    }
    content_ = std::move(content);
}

std::shared_ptr<const Sheet> Sheet::readable() const {
    // The aliasing constructor with an empty owner gives a non-owning pointer to this sheet.
    if (content_) return std::shared_ptr<const Sheet>(std::shared_ptr<const Sheet>(), this);
    // The copy has no SpillArea, so reading it never enters the workbook's working set or spills
    // another sheet.
    auto copy = std::make_shared<Sheet>(name_);
    if (!spilled_ || !readSpillFile(*spilled_, *copy->content_)) return nullptr;
    copy->pictures_ = pictures_;
    return copy;
}

// Expects content_ to be present and row and col to be 1-based. rows_ grows to take the row, and a
// new cell takes its column's style when a column table exists.
Cell& Sheet::cellAt(int row, int col) {
    auto& rows_ = content_->rows;
    auto& columns_ = content_->columns;
    if (std::size_t(row) > rows_.size()) rows_.resize(row);
    auto& cells = rows_[row - 1];
    const auto c0 = std::uint16_t(col - 1);
    // Appending past the last column is the fast path for rows written left to right.
    if (cells.empty() || cells.back().col0 < c0) {
        Cell& c = cells.push_back(Cell{{}, 0, c0, false});
        if (!columns_.empty()) c.style = columns_[c0].style;
        return c;
    }
    // Binary search on col0, which keeps the row's sort order.
    auto it = std::lower_bound(cells.begin(), cells.end(), c0, [](const Cell& c, std::uint16_t v) { return c.col0 < v; });
    if (it != cells.end() && it->col0 == c0) return *it;
    it = cells.insert(it, Cell{{}, 0, c0, false});
    if (!columns_.empty()) it->style = columns_[c0].style;
    return *it;
}

const Cell* Sheet::findCell(int row, int col) const {
    const auto& rows_ = live().rows;
    // Rows beyond those created hold no cells.
    if (row < 1 || std::size_t(row) > rows_.size()) return nullptr;
    const auto& cells = rows_[row - 1];
    const auto c0 = std::uint16_t(col - 1);
    auto it = std::lower_bound(cells.begin(), cells.end(), c0, [](const Cell& c, std::uint16_t v) { return c.col0 < v; });
    return it != cells.end() && it->col0 == c0 ? &*it : nullptr;
}

void Sheet::setText(const CellRange& r, QStringView text) {
    TextArena& arena_ = forWriting().arena;
    const bool has = !text.isEmpty();
    if (r.row1 == r.row2 && r.col1 == r.col2) {  // the common case: one cell, one arena entry
        Cell& c = cellAt(r.row1, r.col1);
        c.text = arena_.add(text);
        c.hasText = has;
        return;
    }
    // A range stores its text once, and every cell shares that Ref. Empty text gives an empty Ref
    // with hasText false.
    const TextArena::Ref ref = arena_.add(text);
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col) {
            Cell& c = cellAt(row, col);
            c.text = ref;
            c.hasText = has;
        }
}

QString Sheet::text(int row, int col) const {
    const Cell* c = findCell(row, col);
    if (!c || !c->hasText) return {};
    // findCell already went through live(), so content_ is present here.
    auto v = content_->arena.view(c->text);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

std::uint32_t Sheet::styleAt(int row, int col) const {
    if (const Cell* c = findCell(row, col)) return c->style;
    const auto& columns_ = content_->columns;
    // A cell that does not exist shows its column's style, or 0 without a column table.
    return columns_.empty() ? 0 : columns_[col - 1].style;
}

// Copies the old style, lets fn change the copy, and returns the table's id for the result.
std::uint32_t Sheet::applyStyle(std::uint32_t old, StyleTable& styles, void (*fn)(Style&, const void*), const void* ctx) {
    Style s = styles.at(old);
    fn(s, ctx);
    return styles.intern(s);
}

void Sheet::restyle(const CellRange& r, StyleTable& styles, StyleChange what, std::uint32_t value) {
    struct Context {
        StyleTable& styles;
        StyleChange what;
        std::uint32_t value;
    } context{styles, what, value};
    // Restyled is a plain function pointer, so the captureless lambda gets its data through the
    // Context passed as ctx.
    restyleImpl(
        r,
        [](std::uint32_t old, const void* ctx) {
            const auto& c = *static_cast<const Context*>(ctx);
            return c.styles.changed(old, c.what, c.value);
        },
        &context);
}

void Sheet::restyleImpl(const CellRange& r, Restyled restyled, const void* ctx) {
    auto& [rows_, columns_, arena] = forWriting();
    // Whole columns change the column formats and the existing cells in them but create no cells;
    // cells made later take the column style in cellAt.
    if (r.wholeColumns()) {
        ensureColumns();
        for (int col = r.col1; col <= r.col2; ++col) columns_[col - 1].style = restyled(columns_[col - 1].style, ctx);
        for (auto& cells : rows_)
            for (auto& c : cells)
                if (c.col0 + 1 >= r.col1 && c.col0 + 1 <= r.col2) c.style = restyled(c.style, ctx);
        return;
    }
    // Otherwise every cell of the range is created, so a range restyle costs one cell per
    // position.
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col) {
            Cell& c = cellAt(row, col);
            c.style = restyled(c.style, ctx);
        }
}

void Sheet::ensureColumns() {
    auto& columns_ = forWriting().columns;
    // A full kMaxColumns table lets col - 1 index it directly.
    if (columns_.empty()) columns_.resize(kMaxColumns);
}

void Sheet::setColumnWidth(const CellRange& r, double chars) {
    ensureColumns();
    // ensureColumns went through forWriting, so content_ is present.
    for (int col = r.col1; col <= r.col2; ++col) content_->columns[col - 1].chars = chars;
}

double Sheet::columnChars(int col) const {
    const auto& columns_ = live().columns;
    // A negative width means the standard width.
    if (columns_.empty() || columns_[col - 1].chars < 0) return kStandardColumnChars;
    return columns_[col - 1].chars;
}

double Sheet::leftOf(int col) const {
    live();
    long long px = 0;
    // Whole pixels per column are summed and then converted. E.g. col 3 after two standard columns
    // gives 2 × 64 px = 128 px, or 96 points, taking 64 px for the standard width as Metrics.h
    // notes.
    for (int c = 1; c < col; ++c) px += columnPixels(columnChars(c));
    return px * kPointsPerPixel;
}

}  // namespace excel
