/*
 * Merges the workbook's styles into a styles part held as a libxml2 tree. merge first makes sure
 * the fonts, fills, borders, cellStyleXfs and cellXfs lists exist with their default entries, and
 * resets indices that do not fit. It then builds a Pool per list that maps each element's
 * canonical text to the first equal element. Each style becomes a number format, a font, a fill
 * and an xf, each interned: an equal existing element is reused, and only a new one is appended.
 * The font and fill pools must be built before the xf pool, because an xf's text refers to them
 * through xfText.
 */
#include "xlsx/StylesPart.h"

#include <cstring>

#include "xlsx/XmlWriter.h"

namespace excel::xlsx {

namespace {
constexpr std::uint32_t kTextFormatId = 49;  // built-in "@"
// Passed to nextFreeId as the lower bound for a new custom number format id.
constexpr std::uint32_t kFirstCustomFormatId = 164;

// Ensures a container child exists, created before the first of `laterSiblings` found.
xmlNode* ensureContainer(xmlNode* root, const char* name, std::initializer_list<const char*> laterSiblings) {
    // A new container goes before the first later sibling present, so it keeps its place in the
    // element order; when no later sibling is present, `before` stays null.
    if (xmlNode* n = firstChild(root, name)) return n;
    xmlNode* before = nullptr;
    for (const char* s : laterSiblings)
        if ((before = firstChild(root, s))) break;
    xmlNode* n = newChild(root, name, before);
    setAttribute(n, "count", "0");
    return n;
}

// The entries every styles part starts with; a part lacking them gets them, so that the
// index 0 (and Excel's reserved fill 1) that new formats refer to exist.
xmlNode* defaultFont(xmlNode* fonts) {
    xmlNode* f = newChild(fonts, "font");
    setAttribute(newChild(f, "sz"), "val", "11");
    setAttribute(newChild(f, "name"), "val", "Calibri");
    return f;
}
xmlNode* patternFill(xmlNode* fills, const char* type) {
    xmlNode* f = newChild(fills, "fill");
    setAttribute(newChild(f, "patternFill"), "patternType", type);
    return f;
}
xmlNode* noFill(xmlNode* fills) { return patternFill(fills, "none"); }
xmlNode* grayFill(xmlNode* fills) { return patternFill(fills, "gray125"); }
xmlNode* emptyBorder(xmlNode* borders) {
    xmlNode* b = newChild(borders, "border");
    for (const char* side : {"left", "right", "top", "bottom", "diagonal"}) newChild(b, side);
    return b;
}
xmlNode* defaultXf(xmlNode* xfs) {
    xmlNode* xf = newChild(xfs, "xf");
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"}) setAttribute(xf, a, "0");
    if (isElement(xfs, "cellXfs")) setAttribute(xf, "xfId", "0");
    return xf;
}

// A format's index that names nothing is set to the default it is read as, so that
// other readers of the saved file do not stumble on it either.
void mendIndices(const std::vector<xmlNode*>& xfs, std::initializer_list<std::pair<const char*, std::size_t>> limits) {
    // An index that is present but rejected by indexAttribute against its list's size, such as
    // fontId="7" with 3 fonts, becomes "0".
    for (xmlNode* xf : xfs)
        for (auto [name, size] : limits)
            if (xmlHasProp(xf, BAD_CAST name) && !indexAttribute(xf, name, std::uint32_t(size))) setAttribute(xf, name, "0");
}

std::vector<xmlNode*> ensureItems(xmlNode* root, const char* list, const char* item,
                                  std::initializer_list<const char*> laterSiblings,
                                  std::initializer_list<xmlNode* (*)(xmlNode*)> defaults) {
    xmlNode* container = ensureContainer(root, list, laterSiblings);
    auto items = childElements(container, item);
    // Defaults fill in only the positions the list lacks. A fills list with one fill gets only the
    // gray fill, an empty list gets both, and a list with two or more gets none.
    for (auto it = defaults.begin() + std::min(items.size(), defaults.size()); it != defaults.end(); ++it)
        items.push_back((*it)(container));
    updateCount(container);
    return items;
}
}  // namespace

bool StylesPart::load(const QByteArray& bytes) {
    doc_ = parseXml(bytes);
    root_ = doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr;
    return root_ && isElement(root_, "styleSheet");
}

StylesPart::Pool StylesPart::pool(const char* list, const char* item, std::initializer_list<const char*> laterSiblings,
                                  std::initializer_list<xmlNode* (*)(xmlNode*)> defaults) {
    Pool p;
    // p.list is looked up after ensureItems, which may have just created the list.
    const auto items = ensureItems(root_, list, item, laterSiblings, defaults);
    p.list = firstChild(root_, list);
    for (xmlNode* n : items) {
        const QString text = std::strcmp(item, "xf") == 0 ? xfText(n) : canonicalText(n);
        // byText.value falls back to p.size(), which is the index this item takes, so a first
        // occurrence maps to itself: fonts A, B, A give firstEqual {0, 1, 0}.
        p.firstEqual.push_back(p.byText.value(text, p.size()));
        p.byText.insert(text, p.firstEqual.back());  // unchanged when already there
    }
    return p;
}

QString StylesPart::xfText(xmlNode* xf) const {
    std::vector<std::pair<const char*, std::string>> firstEqual;
    // Font and fill indices are replaced by their first equal ones, so two xfs that point at
    // duplicate fonts compare equal. An index that does not fit its pool is left as it stands.
    for (auto [name, pool] : {std::pair{"fontId", &fonts_}, std::pair{"fillId", &fills_}})
        if (auto id = indexAttribute(xf, name, pool->size())) firstEqual.emplace_back(name, std::to_string(pool->firstEqual[*id]));
    return canonicalText(xf, firstEqual);
}

std::uint32_t StylesPart::intern(Pool& p, xmlNode* candidate) {
    const QString text = isElement(candidate, "xf") ? xfText(candidate) : canonicalText(candidate);
    // When an equal element is found, the candidate, which callers have already put in the list,
    // is removed and freed, and the earlier index is returned.
    if (auto it = p.byText.constFind(text); it != p.byText.constEnd()) {
        xmlUnlinkNode(candidate);
        xmlFreeNode(candidate);
        return *it;
    }
    // Unlinking and appending moves the candidate to the end, where its index equals the pool's
    // size before the push. This relies on the list holding one child per pool entry.
    xmlUnlinkNode(candidate);
    xmlAddChild(p.list, candidate);
    updateCount(p.list);
    p.firstEqual.push_back(p.size());
    p.byText.insert(text, p.firstEqual.back());
    return p.firstEqual.back();
}

std::uint32_t StylesPart::numFmtFor(const QString& code) {
    // Empty and General codes use built-in format 0, and "@" uses the built-in text format;
    // neither adds a numFmt element.
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0 || code == u"G/標準") return 0;
    if (code == u"@") return kTextFormatId;
    // numFmts must come before the other style lists, hence these later siblings.
    xmlNode* fmts = ensureContainer(root_, "numFmts", {"fonts", "fills", "borders", "cellStyleXfs", "cellXfs"});
    std::set<std::uint32_t> used;
    for (xmlNode* f : childElements(fmts, "numFmt")) {
        const auto id = indexAttribute(f, "numFmtId");
        if (!id) continue;
        // An existing numFmt with the same code is reused. An entry whose id does not parse is
        // neither matched nor counted as used.
        if (attribute(f, "formatCode") == code) return *id;
        used.insert(*id);
    }
    const std::uint32_t id = nextFreeId(used, kFirstCustomFormatId);
    xmlNode* f = newChild(fmts, "numFmt");
    setAttribute(f, "numFmtId", std::to_string(id));
    setAttribute(f, "formatCode", utf8(code));
    updateCount(fmts);
    return id;
}

std::uint32_t StylesPart::fontFor(const Style& s, std::uint32_t baseFont) {
    if (!s.bold && !s.fontColor) return baseFont;
    // The base font is deep-copied (the 1 makes xmlCopyNode recursive), and any b and color it
    // carries are dropped before the style's own are set.
    xmlNode* font = xmlCopyNode(childElements(fonts_.list, "font")[baseFont], 1);
    for (const char* drop : {"b", "color"})
        while (xmlNode* old = firstChild(font, drop)) {
            xmlUnlinkNode(old);
            xmlFreeNode(old);
        }
    xmlAddChild(fonts_.list, font);  // in the tree, so that new children take its namespace
    xmlNode* first = font->children;
    // Both go in front of the copy's first remaining child.
    if (s.bold) newChild(font, "b", first);
    if (s.fontColor) setAttribute(newChild(font, "color", first), "rgb", utf8(argbFromBgr(*s.fontColor)));
    return intern(fonts_, font);
}

std::uint32_t StylesPart::fillFor(const Style& s) {
    // Without a fill color the style uses fill 0.
    if (!s.fillColor) return 0;
    xmlNode* fill = newChild(fills_.list, "fill");
    xmlNode* pattern = newChild(fill, "patternFill");
    setAttribute(pattern, "patternType", "solid");
    setAttribute(newChild(pattern, "fgColor"), "rgb", utf8(argbFromBgr(*s.fillColor)));
    setAttribute(newChild(pattern, "bgColor"), "indexed", "64");
    return intern(fills_, fill);
}

std::vector<std::uint32_t> StylesPart::merge(const StyleTable& styles) {
    std::vector<std::uint32_t> xfOf(styles.size(), 0);
    // With only the default style, every style maps to xf 0 and the part is left untouched.
    if (styles.size() <= 1) return xfOf;
    fonts_ = pool("fonts", "font", {"fills", "borders", "cellStyleXfs", "cellXfs"}, {defaultFont});
    fills_ = pool("fills", "fill", {"borders", "cellStyleXfs", "cellXfs"}, {noFill, grayFill});
    const auto borders = ensureItems(root_, "borders", "border", {"cellStyleXfs", "cellXfs"}, {emptyBorder});
    const auto cellStyles = ensureItems(root_, "cellStyleXfs", "xf", {"cellXfs"}, {defaultXf});
    const auto cells = ensureItems(root_, "cellXfs", "xf", {"cellStyles", "dxfs", "tableStyles", "colors", "extLst"}, {defaultXf});
    // Indices are mended before the xf pool is built, so xfText only sees indices that fit.
    mendIndices(cellStyles, {{"fontId", fonts_.size()}, {"fillId", fills_.size()}, {"borderId", borders.size()}});
    mendIndices(cells, {{"fontId", fonts_.size()}, {"fillId", fills_.size()}, {"borderId", borders.size()},
                        {"xfId", cellStyles.size()}});
    xfs_ = pool("cellXfs", "xf", {}, {});
    // New formats start from the default cell format's font.
    const std::uint32_t baseFont = indexAttribute(cells.front(), "fontId", fonts_.size()).value_or(0);
    // Style 0 is skipped and keeps xf 0. For example, a bold style with no number format and no
    // fill gets numFmtId 0, an interned bold copy of the base font, fillId 0 and applyFont="1". If
    // cellXfs already holds an equal xf, that xf's index is returned instead.
    for (std::size_t i = 1; i < styles.size(); ++i) {
        const Style& s = styles.at(std::uint32_t(i));
        const std::uint32_t numFmt = numFmtFor(s.numberFormat);
        const std::uint32_t font = fontFor(s, baseFont);
        const std::uint32_t fill = fillFor(s);
        xmlNode* xf = newChild(xfs_.list, "xf");
        setAttribute(xf, "numFmtId", std::to_string(numFmt));
        setAttribute(xf, "fontId", std::to_string(font));
        setAttribute(xf, "fillId", std::to_string(fill));
        setAttribute(xf, "borderId", "0");
        setAttribute(xf, "xfId", "0");
        // Each apply flag is set only when that part differs from the default.
        if (numFmt) setAttribute(xf, "applyNumberFormat", "1");
        if (font != baseFont) setAttribute(xf, "applyFont", "1");
        if (fill) setAttribute(xf, "applyFill", "1");
        xfOf[i] = intern(xfs_, xf);
    }
    return xfOf;
}

}  // namespace excel::xlsx
