#include "xlsx/StylesPart.h"

#include "xlsx/XmlWriter.h"

namespace excel::xlsx {

namespace {
constexpr int kTextFormatId = 49;  // built-in "@"
constexpr int kFirstCustomFormatId = 164;

// Ensures a container child exists, created before the first of `laterSiblings` found.
xmlNode* ensureContainer(xmlNode* root, const char* name, std::initializer_list<const char*> laterSiblings) {
    if (xmlNode* n = firstChild(root, name)) return n;
    xmlNode* before = nullptr;
    for (const char* s : laterSiblings)
        if ((before = firstChild(root, s))) break;
    xmlNode* n = newChild(root, name, before);
    setAttribute(n, "count", "0");
    return n;
}

int elementCount(xmlNode* n) {
    int c = 0;
    for (xmlNode* k = n->children; k; k = k->next)
        if (k->type == XML_ELEMENT_NODE) ++c;
    return c;
}
}  // namespace

bool StylesPart::load(const QByteArray& bytes) {
    doc_ = parseXml(bytes);
    root_ = doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr;
    return root_ && isElement(root_, "styleSheet");
}

int StylesPart::numFmtFor(const QString& code) {
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0 || code == u"G/標準") return 0;
    if (code == u"@") return kTextFormatId;
    xmlNode* fmts = ensureContainer(root_, "numFmts", {"fonts", "fills", "borders", "cellStyleXfs", "cellXfs"});
    int maxId = kFirstCustomFormatId - 1;
    for (xmlNode* f : childElements(fmts, "numFmt")) {
        if (attribute(f, "formatCode") == code) return attribute(f, "numFmtId").toInt();
        maxId = std::max(maxId, attribute(f, "numFmtId").toInt());
    }
    xmlNode* f = newChild(fmts, "numFmt");
    setAttribute(f, "numFmtId", std::to_string(maxId + 1));
    setAttribute(f, "formatCode", utf8(code));
    updateCount(fmts);
    return maxId + 1;
}

int StylesPart::fontFor(const Style& s, int baseFont) {
    if (!s.bold && !s.fontColor) return baseFont;
    xmlNode* fonts = ensureContainer(root_, "fonts", {"fills", "borders", "cellStyleXfs", "cellXfs"});
    auto list = childElements(fonts, "font");
    xmlNode* font = baseFont < int(list.size()) ? xmlCopyNode(list[baseFont], 1)
                                                 : xmlNewDocNode(doc_.get(), fonts->ns, BAD_CAST "font", nullptr);
    for (const char* drop : {"b", "color"})
        while (xmlNode* old = firstChild(font, drop)) {
            xmlUnlinkNode(old);
            xmlFreeNode(old);
        }
    xmlAddChild(fonts, font);
    xmlNode* first = font->children;
    if (s.bold) newChild(font, "b", first);
    if (s.fontColor) {
        xmlNode* c = newChild(font, "color", first);
        setAttribute(c, "rgb", utf8(argbFromBgr(*s.fontColor)));
    }
    updateCount(fonts);
    return elementCount(fonts) - 1;
}

int StylesPart::fillFor(const Style& s) {
    if (!s.fillColor) return 0;
    xmlNode* fills = ensureContainer(root_, "fills", {"borders", "cellStyleXfs", "cellXfs"});
    xmlNode* fill = newChild(fills, "fill");
    xmlNode* pattern = newChild(fill, "patternFill");
    setAttribute(pattern, "patternType", "solid");
    setAttribute(newChild(pattern, "fgColor"), "rgb", utf8(argbFromBgr(*s.fillColor)));
    setAttribute(newChild(pattern, "bgColor"), "indexed", "64");
    updateCount(fills);
    return elementCount(fills) - 1;
}

std::vector<std::uint32_t> StylesPart::merge(const StyleTable& styles) {
    std::vector<std::uint32_t> xfOf(styles.size(), 0);
    if (styles.size() <= 1) return xfOf;
    xmlNode* xfs = ensureContainer(root_, "cellXfs", {"cellStyles", "dxfs", "tableStyles", "colors", "extLst"});
    auto existing = childElements(xfs, "xf");
    const int baseFont = existing.empty() ? 0 : attribute(existing[0], "fontId").toInt();
    for (std::size_t i = 1; i < styles.size(); ++i) {
        const Style& s = styles.at(std::uint32_t(i));
        const int numFmt = numFmtFor(s.numberFormat);
        const int font = fontFor(s, baseFont);
        const int fill = fillFor(s);
        xmlNode* xf = newChild(xfs, "xf");
        setAttribute(xf, "numFmtId", std::to_string(numFmt));
        setAttribute(xf, "fontId", std::to_string(font));
        setAttribute(xf, "fillId", std::to_string(fill));
        setAttribute(xf, "borderId", "0");
        setAttribute(xf, "xfId", "0");
        if (numFmt) setAttribute(xf, "applyNumberFormat", "1");
        if (font != baseFont) setAttribute(xf, "applyFont", "1");
        if (fill) setAttribute(xf, "applyFill", "1");
        xfOf[i] = std::uint32_t(elementCount(xfs) - 1);
    }
    updateCount(xfs);
    return xfOf;
}

}  // namespace excel::xlsx
