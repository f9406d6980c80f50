#include "core/Address.h"

#include <algorithm>

namespace excel {
namespace {

// Parses "$A$1", "A", "$A" or "1" forms from pos; each part optional. Returns false on junk.
bool parseRef(QStringView s, int& col, int& row) {
    int i = 0;
    const int n = int(s.size());
    col = 0;
    row = 0;
    if (i < n && s[i] == u'$') ++i;
    int letters = 0;
    while (i < n && letters < 4) {
        char16_t c = s[i].unicode();
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        else if (c >= 0x80) c = s[i].toUpper().unicode();
        if (c < u'A' || c > u'Z') break;
        col = col * 26 + (c - u'A' + 1);
        ++i;
        ++letters;
    }
    if (i < n && s[i] == u'$') {
        if (letters == 0) return false;
        ++i;
    }
    int digits = 0;
    while (i < n && digits < 8) {
        char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') break;
        row = row * 10 + (c - u'0');
        ++i;
        ++digits;
    }
    if (i != n || (letters == 0 && digits == 0)) return false;
    if (digits > 0 && row == 0) return false;
    return col <= kMaxColumns && row <= kMaxRows;
}

}  // namespace

std::optional<CellRange> parseAddress(QStringView text) {
    text = text.trimmed();
    const auto colon = text.indexOf(u':');
    QStringView first = colon < 0 ? text : text.left(colon);
    QStringView second = colon < 0 ? text : text.mid(colon + 1);
    int c1, r1, c2, r2;
    if (!parseRef(first, c1, r1)) return std::nullopt;
    if (colon < 0) c2 = c1, r2 = r1;  // one cell: the same reference twice
    else if (!parseRef(second, c2, r2)) return std::nullopt;
    CellRange r;
    if (c1 > 0 && r1 > 0 && c2 > 0 && r2 > 0) {
        r = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    } else if (colon >= 0 && r1 == 0 && r2 == 0 && c1 > 0 && c2 > 0) {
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
