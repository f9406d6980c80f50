/*
 * Keeps the package's content-type list as a libxml2 tree, adds entries to it and serializes it
 * back. load() must succeed before any add, since the add methods use the root element without
 * checking it.
 */
#include "xlsx/ContentTypes.h"

#include "xlsx/XmlWriter.h"

namespace excel::xlsx {

bool ContentTypes::load(const QByteArray& bytes) {
    doc_ = parseXml(bytes);
    return doc_ && isElement(xmlDocGetRootElement(doc_.get()), "Types");
}

void ContentTypes::addDefault(const QString& extension, const char* type) {
    xmlNode* root = xmlDocGetRootElement(doc_.get());
    for (xmlNode* d : childElements(root, "Default"))
        if (attribute(d, "Extension").compare(extension, Qt::CaseInsensitive) == 0) return;
    // New Defaults go before the first Override, which keeps them grouped ahead; with no Override
    // the new one is appended.
    xmlNode* n = newChild(root, "Default", firstChild(root, "Override"));
    setAttribute(n, "Extension", utf8(extension));
    setAttribute(n, "ContentType", type);
}

void ContentTypes::addOverride(const QString& partName, const char* type) {
    // Appended with no check for an existing entry for the same part.
    xmlNode* n = newChild(xmlDocGetRootElement(doc_.get()), "Override");
    setAttribute(n, "PartName", "/" + utf8(partName));
    setAttribute(n, "ContentType", type);
}

const char* imageContentType(const QString& extension) {
    // Exact, case-sensitive matches only: "jpg" or "PNG" get application/octet-stream.
    if (extension == u"png") return "image/png";
    if (extension == u"jpeg") return "image/jpeg";
    if (extension == u"gif") return "image/gif";
    return "application/octet-stream";
}

}  // namespace excel::xlsx
