// libxml2 trees for the parts of a package that are edited in place. Parsing never
// touches the network, never loads a DTD and refuses documents that declare entities.
#pragma once

#include <libxml/tree.h>

#include <QByteArray>
#include <QString>
#include <memory>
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

inline constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

}  // namespace excel::xlsx
