// The one place that writes tags and escapes text. Appends UTF-8 to a string buffer.
#pragma once

#include <QString>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace excel::xlsx {

using Attr = std::pair<std::string_view, std::string_view>;

class XmlWriter {
public:
    explicit XmlWriter(std::string& out) : out_(out) {}

    void declaration();
    void start(std::string_view tag, std::initializer_list<Attr> attrs = {});
    void end(std::string_view tag);
    void empty(std::string_view tag, std::initializer_list<Attr> attrs = {});
    // <tag attrs>text</tag>
    void element(std::string_view tag, std::string_view text, std::initializer_list<Attr> attrs = {});
    void text(std::string_view utf8) { appendEscapedText(out_, utf8); }
    void raw(std::string_view s) { out_.append(s); }

    // Escapes markup characters, writes characters XML cannot hold as Excel's _xHHHH_
    // and protects a literal "_xHHHH_" so that readers do not decode it.
    static void appendEscapedText(std::string& out, std::string_view utf8);
    static void appendEscapedAttr(std::string& out, std::string_view utf8);

private:
    void attrs(std::initializer_list<Attr> a);
    std::string& out_;
};

std::string utf8(const QString& s);
std::string number(double v);  // shortest round-trip form
inline std::string number(long long v) { return std::to_string(v); }

}  // namespace excel::xlsx
