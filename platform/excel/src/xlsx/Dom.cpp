/*
 * Helpers over libxml2 to parse and serialize package parts, to find elements and attributes and
 * to edit them. Further helpers compare elements through an order-free canonical text, read
 * numeric attributes within bounds and pick new ids. Documents are owned by DocPtr, and the node
 * pointers these functions return stay valid only while their document lives.
 */
#include "xlsx/Dom.h"

#include <libxml/parser.h>

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cstring>

namespace excel::xlsx {

DocPtr parseXml(const QByteArray& bytes) {
    // No XML_PARSE_NOENT / DTDLOAD: entities stay unexpanded and no DTD is read.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The fixed name only serves as the document's URL.
    DocPtr doc(xmlReadMemory(bytes.constData(), int(bytes.size()), "part.xml", nullptr, options));
    if (!doc || !xmlDocGetRootElement(doc.get())) return nullptr;
    // Refusing any internal or external DTD subset also refuses every entity declaration.
    if (doc->intSubset || doc->extSubset) return nullptr;  // package parts never carry a DTD
    return doc;
}

std::string serializeXml(xmlDoc* doc) {
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    // The buffer belongs to libxml2, so it is copied and then released with xmlFree.
    std::string out(reinterpret_cast<char*>(mem), std::size_t(size));
    xmlFree(mem);
    return out;
}

bool isElement(xmlNode* n, const char* localName) {
    // Only the local name is compared; an element of any namespace matches.
    return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), localName) == 0;
}

xmlNode* firstChild(xmlNode* parent, const char* localName) {
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (isElement(c, localName)) return c;
    return nullptr;
}

std::vector<xmlNode*> childElements(xmlNode* parent, const char* localName) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (isElement(c, localName)) out.push_back(c);
    return out;
}

QString attribute(xmlNode* n, const char* name, const char* nsHref) {
    // Without nsHref only attributes in no namespace are read. A missing attribute gives an empty
    // string, the same as an empty value.
    xmlChar* v = nsHref ? xmlGetNsProp(n, BAD_CAST name, BAD_CAST nsHref) : xmlGetNoNsProp(n, BAD_CAST name);
    if (!v) return {};
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

void setAttribute(xmlNode* n, const char* name, const std::string& value) {
    xmlSetProp(n, BAD_CAST name, BAD_CAST value.c_str());
}

xmlNode* newChild(xmlNode* parent, const char* localName, xmlNode* before) {
    xmlNode* n = xmlNewDocNode(parent->doc, parent->ns, BAD_CAST localName, nullptr);
    if (before) return xmlAddPrevSibling(before, n);
    return xmlAddChild(parent, n);
}

void updateCount(xmlNode* n) {
    // The attribute is rewritten only if it is already present. Every element child counts,
    // whatever its name.
    if (!xmlHasProp(n, BAD_CAST "count")) return;
    int count = 0;
    for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) ++count;
    setAttribute(n, "count", std::to_string(count));
}

// Attributes become name=value and child elements their own canonical text; text is trimmed, and
// blank text is dropped. Both lists are sorted, so order does not matter. Example: <a y="2"
// x="1"><b/>text</a> gives <a x=1 y=2>"text"<b >/. replaced applies to this element only, not to
// its children.
QString canonicalText(xmlNode* n, const std::vector<std::pair<const char*, std::string>>& replaced) {
    QStringList attrs, children;
    for (xmlAttr* a = n->properties; a; a = a->next) {
        const char* name = reinterpret_cast<const char*>(a->name);
        QString value;
        const auto r = std::find_if(replaced.begin(), replaced.end(), [&](const auto& p) { return !std::strcmp(p.first, name); });
        if (r != replaced.end()) {
            value = QString::fromStdString(r->second);
        } else {
            xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
            value = QString::fromUtf8(v ? reinterpret_cast<const char*>(v) : "");
            xmlFree(v);
        }
        attrs << QString::fromUtf8(name) + u'=' + value;
    }
    for (xmlNode* c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            children << canonicalText(c);
        } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            const QString t = QString::fromUtf8(reinterpret_cast<const char*>(c->content)).trimmed();
            if (!t.isEmpty()) children << u'"' + t + u'"';
        }
    }
    attrs.sort();
    children.sort();
    return u'<' + QString::fromUtf8(reinterpret_cast<const char*>(n->name)) + u' ' + attrs.join(u' ') + u'>' +
           children.join(QString()) + u'/';
}

std::optional<std::uint32_t> indexAttribute(xmlNode* n, const char* name, std::uint32_t limit) {
    const QString text = attribute(n, name);
    // Requiring a leading digit rejects "+1", " 1" and "-1". The limit is exclusive: a limit of 3
    // accepts 0 to 2. Values too large to convert fail on ok.
    if (text.isEmpty() || !text.front().isDigit()) return std::nullopt;  // no sign, no blanks
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    if (!ok || v >= limit) return std::nullopt;
    return std::uint32_t(v);
}

std::uint32_t nextFreeId(const std::set<std::uint32_t>& used, std::uint32_t floor) {
    // Examples: with used {1,2,7} and floor 1 the result is 8; with used {3} and floor 5 it is 5.
    // Once the largest id reaches INT_MAX, the search walks up from floor: {1, INT_MAX} with floor
    // 1 gives 2.
    if (used.empty() || *used.rbegin() < floor) return floor;
    if (*used.rbegin() < std::uint32_t(INT_MAX)) return *used.rbegin() + 1;
    std::uint32_t id = floor;
    while (used.count(id)) ++id;
    return id;
}

}  // namespace excel::xlsx
