// libxml2 trees for the parts of a package that are edited in place. Parsing never
// touches the network, never loads a DTD and refuses documents that declare entities.
#pragma once

#include <libxml/tree.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace excel::xlsx {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

DocPtr parseXml(const QByteArray& bytes);  // null when not well-formed or not safe
std::string serializeXml(xmlDoc* doc);

// Element children by local name, whatever their namespace.
xmlNode* firstChild(xmlNode* parent, const char* localName);
std::vector<xmlNode*> childElements(xmlNode* parent, const char* localName);
bool isElement(xmlNode* n, const char* localName);
QString attribute(xmlNode* n, const char* name, const char* nsHref = nullptr);
void setAttribute(xmlNode* n, const char* name, const std::string& value);
// A new element in the parent's namespace, appended or placed before `before`.
xmlNode* newChild(xmlNode* parent, const char* localName, xmlNode* before = nullptr);
// Rewrites a count="N" attribute to the number of element children.
void updateCount(xmlNode* n);
// The element with its attributes and children, each in a fixed order, as one text:
// equal for elements a reader takes as equal. `replaced` gives other values to some of
// the element's own attributes.
QString canonicalText(xmlNode* n, const std::vector<std::pair<const char*, std::string>>& replaced = {});

// Indices and ids read from an opened package are outside input: a value is taken only
// when it is a whole number below `limit` (the length of what it indexes), else none.
std::optional<std::uint32_t> indexAttribute(xmlNode* n, const char* name, std::uint32_t limit = UINT32_MAX);
// A new id at or above `floor`: one more than the largest used while that stays a
// positive 32-bit number, else the smallest one not used.
std::uint32_t nextFreeId(const std::set<std::uint32_t>& used, std::uint32_t floor);

inline constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

}  // namespace excel::xlsx
