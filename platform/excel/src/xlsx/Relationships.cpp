/*
 * Wraps a parsed .rels document. The default constructor loads an empty Relationships root and
 * load replaces it. add appends a Relationship with the lowest free rIdN, and the lookups scan the
 * children in document order.
 */
#include "xlsx/Relationships.h"

#include <QSet>

#include "xlsx/XmlWriter.h"

namespace excel::xlsx {

Relationships::Relationships() {
    load("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
}

bool Relationships::load(const QByteArray& bytes) {
    doc_ = parseXml(bytes);
    // A parse failure or a root other than Relationships returns false. doc_ is replaced either
    // way, so a failed load keeps nothing from before.
    return doc_ && isElement(xmlDocGetRootElement(doc_.get()), "Relationships");
}

QString Relationships::add(const char* type, const QString& target) {
    xmlNode* root = xmlDocGetRootElement(doc_.get());
    QSet<QString> ids;
    for (xmlNode* r : childElements(root, "Relationship")) ids.insert(attribute(r, "Id"));
    // The lowest unused number is taken, so with rId1 and rId3 present the new id is rId2. Ids not
    // of the rIdN form never block one.
    int n = 1;
    while (ids.contains(QStringLiteral("rId%1").arg(n))) ++n;
    const QString id = QStringLiteral("rId%1").arg(n);
    xmlNode* r = newChild(root, "Relationship");
    setAttribute(r, "Id", utf8(id));
    setAttribute(r, "Type", type);
    setAttribute(r, "Target", utf8(target));
    return id;
}

QString Relationships::targetOf(const QString& id) const {
    for (xmlNode* r : childElements(xmlDocGetRootElement(doc_.get()), "Relationship"))
        if (attribute(r, "Id") == id) return attribute(r, "Target");
    return {};
}

// Matching on the end of Type lets callers pass a short suffix such as "/styles". The first match
// wins, and an empty string means none matched.
QString Relationships::targetOfType(const char* typeSuffix) const {
    for (xmlNode* r : childElements(xmlDocGetRootElement(doc_.get()), "Relationship"))
        if (attribute(r, "Type").endsWith(QLatin1String(typeSuffix))) return attribute(r, "Target");
    return {};
}

}  // namespace excel::xlsx
