// Element text in and out of libxml2 documents: three readers of the text of
// a child element found by a relative path, three creators of elements, and
// the safe parser the project file is read with. Text is UTF-8 inside
// libxml2 and QString outside.
//
// A path is a chain of child-element names separated by "/" ("RECT/LEFT"),
// relative to the node; "//NAME" finds elements anywhere in the document.
#pragma once

#include <QString>
#include <libxml/tree.h>
#include <memory>

#include "com/types.h"
#include "common/ComError.h"

namespace VelmoraCOMMON {

// The text of the first element (document order) that the path selects,
// with the text of all its descendants; the empty string when none. A null
// node or a path libxml2 cannot evaluate throws ComError (E_POINTER, E_FAIL).
QString SelectNodeAndGetString(xmlNodePtr node, const QString& path);
// That text read as the C runtime reads a decimal integer: leading white
// space, an optional sign, the leading digits; 0 when there are none.
LONG SelectNodeAndGetInt(xmlNodePtr node, const QString& path);
// The low 16 bits of SelectNodeAndGetInt, signed (the form of a VARIANT_BOOL).
SHORT SelectNodeAndGetShort(xmlNodePtr node, const QString& path);

// The node's own text read as SelectNodeAndGetInt reads it, without a trace line.
LONG NodeTextAsInt(xmlNodePtr node);

// The same, in the callers' form that also passes the document (unused).
inline QString SelectNodeAndGetString(xmlDocPtr, xmlNodePtr node, const QString& path) {
    return SelectNodeAndGetString(node, path);
}
inline LONG SelectNodeAndGetInt(xmlDocPtr, xmlNodePtr node, const QString& path) {
    return SelectNodeAndGetInt(node, path);
}
inline SHORT SelectNodeAndGetShort(xmlDocPtr, xmlNodePtr node, const QString& path) {
    return SelectNodeAndGetShort(node, path);
}

// Creates an element of the document, not attached anywhere, into `node`
// (what `node` held before is only overwritten: an unattached node is the
// caller's to attach or xmlFreeNode). S_OK; on failure the error's HRESULT
// (E_POINTER for a null document, E_FAIL for a name that is no XML name) and
// `node` is left unchanged.
HRESULT CreateNode(xmlDocPtr doc, const QString& name, xmlNodePtr& node);
// Creates an element with the value as "%d" text and appends it to the
// parent as its last child. S_OK or the error's HRESULT; nothing is attached then.
HRESULT CreateNodeAndAppend_Int(xmlNodePtr parent, xmlDocPtr doc, const QString& name, LONG value);
// The same with the text unchanged (an empty text gives an empty element).
HRESULT CreateNodeAndAppend_STR(xmlNodePtr parent, xmlDocPtr doc, const QString& name, const QString& text);

// Parses an XML file without network access, entity substitution or DTD
// loading; a document that declares entities is refused. A declared
// Shift_JIS encoding is read as code page 932, as Windows does. Answers the
// document (free it with xmlFreeDoc) or null when the file cannot be read or
// is not well-formed.
xmlDocPtr ParseXmlFile(const QString& path);
// The same for a document in memory.
xmlDocPtr ParseXmlMemory(const QByteArray& bytes);

struct XmlDocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
// Owns a parsed or new document.
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// Text from and to libxml2's UTF-8.
inline QString FromXmlText(const xmlChar* text) {
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}
inline QByteArray ToXmlText(const QString& text) { return text.toUtf8(); }

}  // namespace VelmoraCOMMON
