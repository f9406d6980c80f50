/*
 * Appends XML to a string. The XmlWriter calls write tags and attributes, and escape prepares text
 * and attribute values. escape copies runs of plain bytes whole and replaces only bytes flagged in
 * a 256-entry table. Markup characters become XML entities, and characters XML cannot hold become
 * _xHHHH_ codes.
 */
#include "xlsx/XmlWriter.h"

#include <charconv>
#include <cstdio>

namespace excel::xlsx {

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void appendEscapeCode(std::string& out, unsigned code) {
    char buf[16];
    // Four uppercase hex digits: 0x1 becomes _x0001_.
    std::snprintf(buf, sizeof buf, "_x%04X_", code);
    out.append(buf);
}

// Bytes that may need escaping: 1 in text, 2 in attributes.
struct CareTable {
    unsigned char of[256] = {};
    constexpr CareTable() {
        // Bit 1 marks bytes handled in text and bit 2 bytes handled in attribute values. '_' and
        // 0xEF are only candidates, checked further in escape.
        for (int c = 0; c < 0x20; ++c) of[c] = 3;
        of[int('\t')] = of[int('\n')] = 2;
        of[int('"')] = 2;
        for (unsigned char c : {'&', '<', '>', '_'}) of[c] = 3;
        of[0xEF] = 3;
    }
};
constexpr CareTable kCare;

// Shared by text and attributes; `quotes` also escapes '"'.
void escape(std::string& out, std::string_view s, bool quotes) {
    const std::size_t n = s.size();
    const unsigned char mask = quotes ? 2 : 1;
    const auto* u = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t run = 0;  // start of the pending run of plain bytes
    for (std::size_t i = 0; i < n; ++i) {
        // Plain bytes are skipped eight at a time.
        while (i + 8 <= n && !((kCare.of[u[i]] | kCare.of[u[i + 1]] | kCare.of[u[i + 2]] | kCare.of[u[i + 3]] |
                                kCare.of[u[i + 4]] | kCare.of[u[i + 5]] | kCare.of[u[i + 6]] | kCare.of[u[i + 7]]) &
                               mask))
            i += 8;
        if (i == n) break;
        // A byte flagged only for the other mode is copied as plain.
        if (!(kCare.of[u[i]] & mask)) continue;
        const unsigned char c = u[i];
        const char* rep = nullptr;
        switch (c) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = quotes ? "&quot;" : nullptr; break;
        // In attributes, tab and newline become character references so that attribute-value
        // normalization does not turn them into spaces. In text these bytes are never flagged.
        case '\t': rep = quotes ? "&#9;" : nullptr; break;
        case '\n': rep = quotes ? "&#10;" : nullptr; break;
        case '_':
            // A literal _xHHHH_ gets its '_' written as _x005F_, so "_x0041_" comes out as
            // "_x005F_x0041_". A reader that decodes these codes then gets the original text back.
            if (i + 6 < n && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) && isHex(s[i + 4]) &&
                isHex(s[i + 5]) && s[i + 6] == '_')
                rep = "_x005F_";
            break;
        case 0xEF:  // U+FFFE / U+FFFF are not XML characters
            // EF BF BE and EF BF BF are the UTF-8 forms of these characters. The low bit of the
            // third byte picks FFFE or FFFF, and all three bytes are replaced.
            if (i + 2 < n && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
                (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
                out.append(s.data() + run, i - run);
                appendEscapeCode(out, 0xFFFE | (static_cast<unsigned char>(s[i + 2]) & 1));
                i += 2;
                run = i + 1;
                continue;
            }
            break;
        default:
            // Other control bytes, '\r' included, become codes: 0x0D gives _x000D_.
            if (c < 0x20 && c != '\t' && c != '\n') {
                out.append(s.data() + run, i - run);
                appendEscapeCode(out, c);
                run = i + 1;
                continue;
            }
        }
        if (rep) {
            out.append(s.data() + run, i - run);
            out.append(rep);
            run = i + 1;
        }
    }
    // The last pending run of plain bytes.
    out.append(s.data() + run, n - run);
}

}  // namespace

void XmlWriter::appendEscapedText(std::string& out, std::string_view s) { escape(out, s, false); }
void XmlWriter::appendEscapedAttr(std::string& out, std::string_view s) { escape(out, s, true); }

void XmlWriter::declaration() { out_.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"); }

void XmlWriter::attrs(std::initializer_list<Attr> a) {
    for (const auto& [k, v] : a) {
        out_.push_back(' ');
        // Attribute names are appended without escaping.
        out_.append(k);
        out_.append("=\"");
        appendEscapedAttr(out_, v);
        out_.push_back('"');
    }
}

void XmlWriter::start(std::string_view tag, std::initializer_list<Attr> a) {
    out_.push_back('<');
    out_.append(tag);
    attrs(a);
    out_.push_back('>');
}

void XmlWriter::end(std::string_view tag) {
    out_.append("</");
    out_.append(tag);
    out_.push_back('>');
}

void XmlWriter::empty(std::string_view tag, std::initializer_list<Attr> a) {
    out_.push_back('<');
    out_.append(tag);
    attrs(a);
    out_.append("/>");
}

void XmlWriter::element(std::string_view tag, std::string_view t, std::initializer_list<Attr> a) {
    start(tag, a);
    text(t);
    end(tag);
}

std::string utf8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

std::string number(double v) {
    char buf[32];
    // std::to_chars gives the shortest text that reads back as the same double, and it does not
    // depend on the locale.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace excel::xlsx
