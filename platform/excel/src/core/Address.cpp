#include "core/Address.h"

#include <algorithm>

namespace excel {
namespace {

// Parses "$A$1", "A", "$A" or "1" forms of [from, to); each part optional. Returns false on junk.
bool parseRef(const char16_t* from, const char16_t* to, int& col, int& row) {
    const char16_t* at = from;
    col = 0;
    row = 0;
    if (at < to && *at == u'$') ++at;
    int letters = 0;
    for (; at < to && letters < 4; ++at, ++letters) {
        char16_t c = *at;
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        else if (c >= 0x80) c = QChar(c).toUpper().unicode();
        if (c < u'A' || c > u'Z') break;
        col = col * 26 + (c - u'A' + 1);
    }
    if (at < to && *at == u'$') {
        if (letters == 0) return false;
        ++at;
    }
    const char16_t* digits = at;
    for (const char16_t* last = to - at > 8 ? at + 8 : to; at < last && unsigned(*at - u'0') < 10; ++at)
        row = row * 10 + (*at - u'0');
    if (at != to || (letters == 0 && at == digits)) return false;
    if (at != digits && row == 0) return false;
    return col <= kMaxColumns && row <= kMaxRows;
}

// The common form, one cell as "G123" (capitals, then a row without leading zeros that fits),
// read straight; false for anything else, which the general reading takes.
bool plainCell(QStringView text, CellRange& out) {
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    int col = 0, row = 0;
    const char16_t* const letters = at;
    for (; at < end && at - letters < 3 && *at >= u'A' && *at <= u'Z'; ++at) col = col * 26 + (*at - u'A' + 1);
    if (at == letters || at == end || *at == u'0' || end - at > 7) return false;
    for (; at < end; ++at) {
        const unsigned digit = unsigned(*at - u'0');
        if (digit > 9) return false;
        row = row * 10 + int(digit);
    }
    if (col > kMaxColumns || row > kMaxRows) return false;
    out = {row, col, row, col};
    return true;
}

// Whether the character is printable ASCII: an address that starts and ends with one needs no trimming.
bool plainEnd(QChar c) { return c.unicode() > u' ' && c.unicode() < 0x7F; }

}  // namespace

std::optional<CellRange> parseAddress(QStringView text) {
    if (CellRange one; plainCell(text, one)) return one;
    if (text.isEmpty() || !plainEnd(text.front()) || !plainEnd(text.back())) text = text.trimmed();
    const char16_t* begin = text.utf16();
    const char16_t* end = begin + text.size();
    const char16_t* colon = std::find(begin, end, u':');
    int c1, r1, c2, r2;
    if (!parseRef(begin, colon, c1, r1)) return std::nullopt;
    if (colon == end) c2 = c1, r2 = r1;  // one cell: the same reference twice
    else if (!parseRef(colon + 1, end, c2, r2)) return std::nullopt;
    CellRange r;
    if (c1 > 0 && r1 > 0 && c2 > 0 && r2 > 0) {
        r = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    } else if (colon != end && r1 == 0 && r2 == 0 && c1 > 0 && c2 > 0) {
        r = {1, std::min(c1, c2), kMaxRows, std::max(c1, c2)};  // column span "A:C"
    } else {
        return std::nullopt;  // row spans and mixed forms are not offered
    }
    return r;
}

CellRange boundingRange(const CellRange& a, const CellRange& b) {
    return {std::min(a.row1, b.row1), std::min(a.col1, b.col1), std::max(a.row2, b.row2), std::max(a.col2, b.col2)};
}

void appendColumnName(std::string& out, int col) {
    char buf[4];
    int n = 0;
    while (col > 0) {
        buf[n++] = char('A' + (col - 1) % 26);
        col = (col - 1) / 26;
    }
    while (n > 0) out.push_back(buf[--n]);
}

QString cellName(int row, int col) {
    std::string s;
    appendColumnName(s, col);
    s += std::to_string(row);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

}  // namespace excel
