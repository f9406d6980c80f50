/*
 * Reads and builds XML with libxml2: parsing bytes or a file into a document, selecting a node by
 * XPath and reading its text as a string, a 32-bit or a 16-bit number, and creating elements and
 * appending them with text. Parsing reads a declared Shift_JIS as code page 932 and refuses any
 * document that declares entities. The public selecting and creating functions write a level "F"
 * line on success and a level "E" line on what they catch, answering with an empty string, zero or
 * an HRESULT; the helpers beneath them throw ComError.
 */
#include "common/XmlHelpers.h"

#include <QFile>
#include <QRegularExpression>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "common/Log.h"

namespace VelmoraCOMMON {
namespace {

// Level strings made once and shared by every trace and error line below.
const QString kF = QStringLiteral("F");
const QString kE = QStringLiteral("E");

// Deleters, so each libxml2 object is freed on every way out, a throw included.
struct XPathContextFree {
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
struct XPathExpressionFree {
    void operator()(xmlXPathCompExprPtr expression) const { xmlXPathFreeCompExpr(expression); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};
struct NodeFree {
    void operator()(xmlNodePtr node) const { xmlFreeNode(node); }
};

void ignoreXmlError(void*, xmlErrorPtr) {}

// The first node in document order that the path selects from the node, or null.
xmlNodePtr selectSingleNode(xmlNodePtr node, const QString& path) {
    if (!node) throw ComError(E_POINTER);
    // The returned node belongs to the document and outlives the result object freed on return.
    std::unique_ptr<xmlXPathContext, XPathContextFree> context(xmlXPathNewContext(node->doc));
    if (!context) throw ComError(E_OUTOFMEMORY);
    context->error = ignoreXmlError;  // a bad path is reported by its HRESULT, not on stderr
    context->node = node;
    const QByteArray expression = path.toUtf8();
    std::unique_ptr<xmlXPathCompExpr, XPathExpressionFree> compiled(
        xmlXPathCtxtCompile(context.get(), reinterpret_cast<const xmlChar*>(expression.constData())));
    if (!compiled) throw ComError(E_FAIL);
    std::unique_ptr<xmlXPathObject, XPathObjectFree> result(xmlXPathCompiledEval(compiled.get(), context.get()));
    // A path yielding no node set, such as "count(Item)", fails rather than answering empty.
    if (!result || result->type != XPATH_NODESET) throw ComError(E_FAIL);
    xmlNodeSetPtr nodes = result->nodesetval;
    if (!nodes || nodes->nodeNr == 0) return nullptr;
    // Sorting into document order makes nodeTab[0] the first match.
    xmlXPathNodeSetSort(nodes);
    return nodes->nodeTab[0];
}

QString nodeText(xmlNodePtr node) {
    // Text of the node and its descendants, in a buffer libxml2 allocates.
    xmlChar* content = xmlNodeGetContent(node);
    QString text = FromXmlText(content);
    xmlFree(content);
    return text;
}

// The C runtime's decimal conversion on a 32-bit long: white space, sign,
// digits up to the first other character; out of range gives the nearest limit.
LONG readDecimal(const QString& text) {
    // Traced: " -12ab" gives -12, while "abc" and the empty string give 0.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Stopping past 2147483648 keeps long digit runs from overflowing: "99999999999" clamps to
        // 2147483647, and "-2147483648" stays exact.
        if (value > qint64(INT32_MAX) + 1) break;
    }
    if (negative) value = -value;
    return LONG(std::clamp<qint64>(value, INT32_MIN, INT32_MAX));
}

// Creates the element, gives it its text and appends it to the parent;
// `name` is the creator's name for the trace and error lines.
HRESULT appendElement(xmlNodePtr parent, xmlDocPtr doc, const QString& name, const QString& text,
                      const QString& traceName, const QString& comErrorName) {
    try {
        xmlNodePtr created = nullptr;
        // CreateNode logs for itself and its HRESULT is ignored; a failure leaves `created` null,
        // which is turned into E_POINTER here.
        CreateNode(doc, name, created);
        if (!created) throw ComError(E_POINTER);
        // Until attached, the element and its text child are freed on any throw.
        std::unique_ptr<xmlNode, NodeFree> element(created);  // freed unless attached
        if (!text.isEmpty()) {
            const QByteArray utf8 = ToXmlText(text);
            xmlNodePtr textNode = xmlNewDocText(doc, reinterpret_cast<const xmlChar*>(utf8.constData()));
            if (!textNode) throw ComError(E_OUTOFMEMORY);
            xmlAddChild(element.get(), textNode);
        }
        // Checked only after building, so a null parent still leaves CreateNode's trace line
        // before the error.
        if (!parent) throw ComError(E_POINTER);
        if (!xmlAddChild(parent, element.get())) throw ComError(E_FAIL);
        element.release();
        WriteLog(kF, traceName);
        return S_OK;
    } catch (const ComError& error) {
        WriteLog(kE, comErrorName + u'\t' + error.ErrorMessage());
        return error.Error();
    } catch (const std::exception& error) {
        WriteLog(kE, traceName + u'\t' + ExceptionMessage(error));
        // An exception other than ComError is logged under the trace name and still answers S_OK.
        return S_OK;
    }
}

// The encoding to read a document in: code page 932 for a declared
// Shift_JIS (glibc's SHIFT_JIS differs from what Windows writes), else the
// document's own choice.
const char* encodingOverride(const QByteArray& bytes) {
    const QByteArray head = bytes.left(512);
    const qsizetype end = head.indexOf("?>");
    // Only a document opening with an XML declaration, with or without a UTF-8 byte order mark,
    // can be overridden.
    if (!head.startsWith("<?xml") && !head.startsWith("\xEF\xBB\xBF<?xml")) return nullptr;
    static const QRegularExpression declared(QStringLiteral(R"(encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    // The search stops at "?>"; with none in the head, the text searched is empty and nothing
    // matches.
    const QRegularExpressionMatch match = declared.match(QString::fromLatin1(head.left(end < 0 ? 0 : end)));
    if (!match.hasMatch()) return nullptr;
    static const QStringList cp932Names = QStringLiteral(
        "shift_jis shift-jis sjis x-sjis ms_kanji csshiftjis windows-31j cp932 ms932").split(u' ');
    // Compared in lower case: "Shift_JIS" gives "CP932", and "UTF-8" gives null.
    return cp932Names.contains(match.captured(1).toLower()) ? "CP932" : nullptr;
}

bool declaresEntities(xmlDocPtr doc) {
    // Both subsets, general and parameter entities.
    for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd) continue;
        if ((dtd->entities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0) ||
            (dtd->pentities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0))
            return true;
    }
    return false;
}

}  // namespace

QString SelectNodeAndGetString(xmlNodePtr node, const QString& path) {
    const QString name = QStringLiteral("VelmoraCOMMON::SelectNodeAndGetString");
    try {
        xmlNodePtr found = selectSingleNode(node, path);
        if (!found) {
            // "_NULL" marks nothing selected; the empty result matches that of an error or an
            // empty text.
            WriteLog(kF, name + QStringLiteral("_NULL"));
            return QString();
        }
        QString text = nodeText(found);
        WriteLog(kF, name);
        return text;
    } catch (const std::exception& error) {
        WriteLog(kE, name + u'\t' + ExceptionMessage(error));
        return QString();
    }
}

LONG SelectNodeAndGetInt(xmlNodePtr node, const QString& path) {
    try {
        // A missing node gives an empty string and so 0.
        const LONG value = readDecimal(SelectNodeAndGetString(node, path));
        WriteLog(kF, QStringLiteral("VelmoraCOMMON::SelectNodeAndGetInt"));
        return value;
    } catch (const std::exception& error) {
        WriteLog(kE, QStringLiteral("VelmoraCOMMON::SelectNodeAndGetInt\t") + ExceptionMessage(error));
        return 0;
    }
}

LONG NodeTextAsInt(xmlNodePtr node) { return node ? readDecimal(nodeText(node)) : 0; }

SHORT SelectNodeAndGetShort(xmlNodePtr node, const QString& path) {
    try {
        // Keeps the low 16 bits: 70000 (0x11170) gives 4464, and 40000 gives -25536.
        const SHORT value = SHORT(quint16(quint32(SelectNodeAndGetInt(node, path)) & 0xFFFFu));
        WriteLog(kF, QStringLiteral("VelmoraCOMMON::SelectNodeAndGetShort"));
        return value;
    } catch (const std::exception& error) {
        WriteLog(kE, QStringLiteral("VelmoraCOMMON::SelectNodeAndGetShort\t") + ExceptionMessage(error));
        return 0;
    }
}

HRESULT CreateNode(xmlDocPtr doc, const QString& name, xmlNodePtr& node) {
    try {
        if (!doc) throw ComError(E_POINTER);
        const QByteArray utf8 = ToXmlText(name);
        const xmlChar* xmlName = reinterpret_cast<const xmlChar*>(utf8.constData());
        // The name must be a valid XML name with no surrounding white space: "1st" or "a b" gives
        // E_FAIL.
        if (xmlValidateName(xmlName, 0) != 0) throw ComError(E_FAIL);
        // Unattached and without a namespace: the caller owns it until it joins a tree.
        xmlNodePtr created = xmlNewDocNode(doc, nullptr, xmlName, nullptr);
        if (!created) throw ComError(E_OUTOFMEMORY);
        node = created;
        WriteLog(kF, QStringLiteral("VelmoraCOMMON::CreateNode"));
        return S_OK;
    } catch (const ComError& error) {
        WriteLog(kE, QStringLiteral("VelmoraCOMMON::CreateNode_ComErr\t") + error.ErrorMessage());
        return error.Error();
    } catch (const std::exception& error) {
        WriteLog(kE, QStringLiteral("VelmoraCOMMON::CreateNode\t") + ExceptionMessage(error));
        return S_OK;
    }
}

HRESULT CreateNodeAndAppend_Int(xmlNodePtr parent, xmlDocPtr doc, const QString& name, LONG value) {
    return appendElement(parent, doc, name, QString::number(value),
                         QStringLiteral("VelmoraCOMMON::CreateNodeAndAppend_Int"),
                         QStringLiteral("VelmoraCOMMON::CreateNodeAndAppend_Int_ComErr"));
}

HRESULT CreateNodeAndAppend_STR(xmlNodePtr parent, xmlDocPtr doc, const QString& name, const QString& text) {
    return appendElement(parent, doc, name, text, QStringLiteral("VelmoraCOMMON::CreateNodeAndAppend_STR"),
                         QStringLiteral("VelmoraCOMMON::CreateNodeAndAppend_STR_ComERR"));
}

xmlDocPtr ParseXmlMemory(const QByteArray& bytes) {
    // xmlReadMemory takes an int length, so a larger buffer is refused with null.
    if (bytes.size() > INT_MAX) return nullptr;
    // No XML_PARSE_NOENT (entities stay unsubstituted), no XML_PARSE_DTDLOAD,
    // no network; errors are answered by the null result, not printed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, encodingOverride(bytes), options);
    // Any entity declaration refuses the document; a returned one is the caller's to free with
    // xmlFreeDoc.
    if (doc && declaresEntities(doc)) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

xmlDocPtr ParseXmlFile(const QString& path) {
    QFile file(path);
    // An open or read failure gives null.
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return nullptr;
    return ParseXmlMemory(bytes);
}

}  // namespace VelmoraCOMMON
