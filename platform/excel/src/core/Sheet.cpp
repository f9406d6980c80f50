#include "core/Sheet.h"

#include <algorithm>

#include "core/Metrics.h"
#include "core/Style.h"

namespace excel {

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
}

TextArena::Ref TextArena::add(std::string_view utf8) {
    if (utf8.empty()) return {};
    if (blocks_.empty() || blocks_.back().size() + utf8.size() > blocks_.back().capacity()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlockSize, utf8.size()));
    }
    std::string& b = blocks_.back();
    Ref r{std::uint32_t(blocks_.size() - 1), std::uint32_t(b.size()), std::uint32_t(utf8.size())};
    b.append(utf8);
    return r;
}

bool isValidSheetName(const QString& name) {
    if (name.isEmpty() || name.size() > 31) return false;
    if (name.startsWith(u'\'') || name.endsWith(u'\'')) return false;
    for (QChar c : name)
        if (QStringView(u":\\/?*[]").contains(c)) return false;
    return true;
}

Cell& Sheet::cellAt(int row, int col) {
    if (std::size_t(row) > rows_.size()) rows_.resize(row);
    auto& cells = rows_[row - 1];
    const auto c0 = std::uint16_t(col - 1);
    if (cells.empty() || cells.back().col0 < c0) {
        cells.push_back(Cell{{}, 0, c0, false});
        if (!columns_.empty()) cells.back().style = columns_[c0].style;
        return cells.back();
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), c0, [](const Cell& c, std::uint16_t v) { return c.col0 < v; });
    if (it != cells.end() && it->col0 == c0) return *it;
    it = cells.insert(it, Cell{{}, 0, c0, false});
    if (!columns_.empty()) it->style = columns_[c0].style;
    return *it;
}

const Cell* Sheet::findCell(int row, int col) const {
    if (row < 1 || std::size_t(row) > rows_.size()) return nullptr;
    const auto& cells = rows_[row - 1];
    const auto c0 = std::uint16_t(col - 1);
    auto it = std::lower_bound(cells.begin(), cells.end(), c0, [](const Cell& c, std::uint16_t v) { return c.col0 < v; });
    return it != cells.end() && it->col0 == c0 ? &*it : nullptr;
}

void Sheet::setText(const CellRange& r, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view v(utf8.constData(), std::size_t(utf8.size()));
    if (r.row1 == r.row2 && r.col1 == r.col2) {  // the common case: one cell, one arena entry
        Cell& c = cellAt(r.row1, r.col1);
        c.text = arena_.add(v);
        c.hasText = !v.empty();
        return;
    }
    const TextArena::Ref ref = arena_.add(v);
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col) {
            Cell& c = cellAt(row, col);
            c.text = ref;
            c.hasText = !v.empty();
        }
}

QString Sheet::text(int row, int col) const {
    const Cell* c = findCell(row, col);
    if (!c || !c->hasText) return {};
    auto v = arena_.view(c->text);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

std::uint32_t Sheet::styleAt(int row, int col) const {
    if (const Cell* c = findCell(row, col)) return c->style;
    return columns_.empty() ? 0 : columns_[col - 1].style;
}

std::uint32_t Sheet::applyStyle(std::uint32_t old, StyleTable& styles, void (*fn)(Style&, const void*), const void* ctx) {
    Style s = styles.at(old);
    fn(s, ctx);
    return styles.intern(s);
}

void Sheet::restyleImpl(const CellRange& r, StyleTable& styles, void (*fn)(Style&, const void*), const void* ctx) {
    if (r.wholeColumns()) {
        ensureColumns();
        for (int col = r.col1; col <= r.col2; ++col)
            columns_[col - 1].style = applyStyle(columns_[col - 1].style, styles, fn, ctx);
        for (auto& cells : rows_)
            for (auto& c : cells)
                if (c.col0 + 1 >= r.col1 && c.col0 + 1 <= r.col2) c.style = applyStyle(c.style, styles, fn, ctx);
        return;
    }
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col) {
            Cell& c = cellAt(row, col);
            c.style = applyStyle(c.style, styles, fn, ctx);
        }
}

void Sheet::ensureColumns() {
    if (columns_.empty()) columns_.resize(kMaxColumns);
}

void Sheet::setColumnWidth(const CellRange& r, double chars) {
    ensureColumns();
    for (int col = r.col1; col <= r.col2; ++col) columns_[col - 1].chars = chars;
}

double Sheet::columnChars(int col) const {
    if (columns_.empty() || columns_[col - 1].chars < 0) return kStandardColumnChars;
    return columns_[col - 1].chars;
}

double Sheet::leftOf(int col) const {
    long long px = 0;
    for (int c = 1; c < col; ++c) px += columnPixels(columnChars(c));
    return px * kPointsPerPixel;
}

}  // namespace excel
