/*
 * Writes and reads the row markup of spilled worksheets. appendRowElement emits one row of
 * inline-string cells, and RowRuns hands rows out in jobs sized by an estimate. RowReader parses
 * the same exact markup back, one complete row at a time, into rows and a text arena. CellFormats
 * translates between style and xf indices in both directions, so a row read back gets the styles
 * it was written with.
 */
#include "xlsx/SheetRows.h"

#include <charconv>

#include "xlsx/XmlWriter.h"

namespace excel::xlsx {

namespace {

// Marks an xf that no style maps to.
constexpr std::uint32_t kNone = ~0u;

// "A" .. "XFD", made once.
const std::vector<std::string>& columnNames() {
    // Built on first use and shared. It is indexed by col0, so names[0] is "A".
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v(kMaxColumns);
        for (int c = 1; c <= kMaxColumns; ++c) appendColumnName(v[c - 1], c);
        return v;
    }();
    return names;
}

void appendInt(std::string& out, std::uint32_t v) {
    // Twelve chars hold any 32-bit unsigned value, which has at most 10 digits.
    char buf[12];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Consumes `what` only on an exact match at the start; otherwise `in` is left untouched.
bool skip(std::string_view& in, std::string_view what) {
    if (in.substr(0, what.size()) != what) return false;
    in.remove_prefix(what.size());
    return true;
}

// Needs at least one digit and fails on overflow; on success the digits are consumed.
bool readNumber(std::string_view& in, std::uint32_t& v) {
    auto r = std::from_chars(in.data(), in.data() + in.size(), v);
    if (r.ec != std::errc() || r.ptr == in.data()) return false;
    in.remove_prefix(std::size_t(r.ptr - in.data()));
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Up to three bytes cover every code point below 0x10000, which is all that four hex digits can
// give.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

// The text as XmlWriter::appendEscapedText wrote it, back as it was.
bool unescape(std::string_view in, std::string& out) {
    // `run` marks where the pending plain text starts, so that plain text is copied in bulk. Only
    // &amp;, &lt; and &gt; are accepted; any other entity, or a raw '<', fails. _xHHHH_ becomes
    // that code point's UTF-8, so "_x000A_" gives a newline. A lone surrogate fails, and a pattern
    // whose four chars are not all hex stays as literal text.
    out.clear();
    std::size_t run = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '&') {
            out.append(in.data() + run, i - run);
            std::string_view rest = in.substr(i);
            if (rest.substr(0, 5) == "&amp;") out.push_back('&'), i += 4;
            else if (rest.substr(0, 4) == "&lt;") out.push_back('<'), i += 3;
            else if (rest.substr(0, 4) == "&gt;") out.push_back('>'), i += 3;
            else return false;
            run = i + 1;
        } else if (c == '_' && i + 6 < in.size() && in[i + 1] == 'x' && in[i + 6] == '_') {
            unsigned code = 0;
            bool hex = true;
            for (std::size_t k = i + 2; k < i + 6; ++k) {
                const int h = hexValue(in[k]);
                hex = hex && h >= 0;
                // Digits are still summed after a non-hex one, but the sum is used only when all
                // four were hex.
                code = code * 16 + unsigned(std::max(h, 0));
            }
            if (!hex) continue;
            if (code >= 0xD800 && code <= 0xDFFF) return false;
            out.append(in.data() + run, i - run);
            appendUtf8(out, code);
            i += 6;
            run = i + 1;
        } else if (c == '<') {
            return false;
        }
    }
    out.append(in.data() + run, in.size() - run);
    return true;
}

}  // namespace

// firstStyle_ inverts xf_: for each xf it holds the lowest style that maps to it. For example,
// xfOf {0, 3, 3} gives firstStyle_ {0, none, none, 1}.
CellFormats::CellFormats(const std::vector<std::uint32_t>& xfOf) : xf_(xfOf) {
    for (std::uint32_t s = 0; s < xf_.size(); ++s) {
        if (xf_[s] >= firstStyle_.size()) firstStyle_.resize(std::size_t(xf_[s]) + 1, kNone);
        if (firstStyle_[xf_[s]] == kNone) firstStyle_[xf_[s]] = s;
    }
}

std::uint32_t CellFormats::styleOf(std::uint32_t xf) const {
    // An xf that no style maps to is returned as is.
    if (xf < firstStyle_.size() && firstStyle_[xf] != kNone) return firstStyle_[xf];
    return xf;
}

void appendRowElement(std::string& out, const CellRow& cells, std::size_t index, const TextArena& arena,
                      const CellFormats& formats) {
    // An empty row is left out entirely.
    if (cells.empty()) return;
    const std::vector<std::string>& colNames = columnNames();
    char rowText[12];
    // Row numbers are 1-based in the markup, so index 0 writes r="1".
    const auto rowLen = std::size_t(std::to_chars(rowText, rowText + sizeof rowText, index + 1).ptr - rowText);
    out.append("<row r=\"");
    out.append(rowText, rowLen);
    out.append("\">");
    for (const Cell& c : cells) {
        out.append("<c r=\"");
        out.append(colNames[c.col0]);
        out.append(rowText, rowLen);
        out.push_back('"');
        // Style 0 writes no s attribute.
        if (c.style) {
            out.append(" s=\"");
            appendInt(out, formats.xfOf(c.style));
            out.push_back('"');
        }
        // A cell without text is self-closed and keeps only its reference and style.
        if (!c.hasText) {
            out.append("/>");
            continue;
        }
        const std::string_view t = arena.view(c.text);
        // Cells with text must have non-empty text, since front() and back() are read. A leading
        // or trailing space or tab, or any newline, gets xml:space="preserve".
        const bool keepSpace = t.front() == ' ' || t.back() == ' ' || t.front() == '\t' || t.back() == '\t' ||
                               t.find('\n') != std::string_view::npos;
        out.append(keepSpace ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>");
        XmlWriter::appendEscapedText(out, t);
        out.append("</t></is></c>");
    }
    out.append("</row>");
}

ChunkProducer::Job RowRuns::next(std::size_t bytes) {
    // Rows are taken until the estimate reaches `bytes`, which is the fixed markup per cell plus
    // the text length. At least one row is taken only when bytes is above 0, and empty rows add
    // nothing to the estimate.
    constexpr std::size_t kCellMarkup = 48;  // <c r="A1" t="inlineStr"><is><t></t></is></c> and a little
    if (done()) return {};
    const std::size_t first = row_;
    for (std::size_t size = 0; size < bytes && row_ < rows_.size(); ++row_)
        for (const Cell& c : rows_[row_]) size += kCellMarkup + c.text.length;
    // The job may outlive this producer, not what it refers to.
    return [&rows = rows_, &arena = arena_, &formats = formats_, keep = keep_, first, last = row_](std::string& out) {
        for (std::size_t r = first; r < last; ++r) appendRowElement(out, rows[r], r, arena, formats);
        return true;
    };
}

// Parses every complete row at the front of the buffer and erases it, leaving a trailing partial
// row for a later call. A malformed row fails before anything is erased.
bool RowReader::take(std::string& xml) {
    std::string_view in(xml);
    while (!in.empty()) {
        const std::size_t end = in.find("</row>");
        if (end == std::string_view::npos) break;
        std::string_view row = in.substr(0, end + 6);
        // Text escapes '<', so the first "</row>" always closes the current row, and the row must
        // be consumed exactly up to it.
        if (!readRow(row) || !row.empty()) return false;
        in.remove_prefix(end + 6);
    }
    xml.erase(0, xml.size() - in.size());
    return true;
}

bool RowReader::readRow(std::string_view& in) {
    std::uint32_t row = 0;
    if (!skip(in, "<row r=\"") || !readNumber(in, row) || !skip(in, "\">")) return false;
    // Rows must rise strictly. Resizing to `row` fills skipped rows with empty ones, so row 5
    // after row 2 adds rows 3 and 4 empty.
    if (row == 0 || row > std::uint32_t(kMaxRows) || row <= out_.rows.size()) return false;  // rows rise
    out_.rows.resize(row);
    CellRow& cells = out_.rows.back();
    while (!skip(in, "</row>")) {
        if (!skip(in, "<c r=\"")) return false;
        int col = 0;
        // Letters add up in base 26 with A = 1 … Z = 26, so AA = 27. The col <= kMaxColumns check
        // stops the loop on runaway input.
        while (!in.empty() && in.front() >= 'A' && in.front() <= 'Z' && col <= kMaxColumns) {
            col = col * 26 + (in.front() - 'A' + 1);
            in.remove_prefix(1);
        }
        std::uint32_t cellRow = 0;
        if (col < 1 || col > kMaxColumns || !readNumber(in, cellRow) || cellRow != row || !skip(in, "\"")) return false;
        // Columns must rise strictly within a row.
        if (!cells.empty() && cells.back().col0 + 1 >= col) return false;  // columns rise
        Cell c;
        c.col0 = std::uint16_t(col - 1);
        if (skip(in, " s=\"")) {
            std::uint32_t xf = 0;
            if (!readNumber(in, xf) || !skip(in, "\"")) return false;
            // The xf is mapped back to the style it was written from.
            c.style = formats_.styleOf(xf);
        }
        if (!skip(in, "/>")) {
            if (!skip(in, " t=\"inlineStr\"><is><t")) return false;
            // xml:space is optional here, matching both forms appendRowElement writes.
            skip(in, " xml:space=\"preserve\"");
            if (!skip(in, ">")) return false;
            const std::size_t end = in.find("</t></is></c>");
            // Empty text is rejected because cells without text are written self-closed.
            if (end == std::string_view::npos || end == 0 || !unescape(in.substr(0, end), text_)) return false;
            c.text = out_.arena.add(text_);
            c.hasText = true;
            in.remove_prefix(end + 13);
        }
        cells.push_back(c);
    }
    // A row with no cells fails, since appendRowElement never writes one.
    return !cells.empty();
}

}  // namespace excel::xlsx
