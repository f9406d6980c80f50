#include "xlsx/Dom.h"

#include <libxml/parser.h>

#include <cstring>

namespace excel::xlsx {

DocPtr parseXml(const QByteArray& bytes) {
    // No XML_PARSE_NOENT / DTDLOAD: entities stay unexpanded and no DTD is read.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    DocPtr doc(xmlReadMemory(bytes.constData(), int(bytes.size()), "part.xml", nullptr, options));
    if (!doc || !xmlDocGetRootElement(doc.get())) return nullptr;
    if (doc->intSubset || doc->extSubset) return nullptr;  // package parts never carry a DTD
    return doc;
}

std::string serializeXml(xmlDoc* doc) {
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    std::string out(reinterpret_cast<char*>(mem), std::size_t(size));
    xmlFree(mem);
    return out;
}

bool isElement(xmlNode* n, const char* localName) {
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
    if (!xmlHasProp(n, BAD_CAST "count")) return;
    int count = 0;
    for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) ++count;
    setAttribute(n, "count", std::to_string(count));
}

}  // namespace excel::xlsx
