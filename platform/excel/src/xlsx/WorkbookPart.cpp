/*
 * Reads and rewrites the sheet list of a workbook part held as a libxml2 tree. setSheets detaches
 * every sheet element and re-adds the elements in the requested order, creating elements for new
 * sheets. It then remaps sheet-local defined names and the workbook view to the new order.
 */
#include "xlsx/WorkbookPart.h"

#include <map>
#include <utility>

#include "xlsx/XmlWriter.h"

namespace excel::xlsx {

bool WorkbookPart::load(const QByteArray& bytes) {
    doc_ = parseXml(bytes);
    return doc_ && isElement(xmlDocGetRootElement(doc_.get()), "workbook") &&
           firstChild(xmlDocGetRootElement(doc_.get()), "sheets");
}

std::vector<WorkbookPart::SheetEntry> WorkbookPart::sheets() const {
    std::vector<SheetEntry> out;
    for (xmlNode* s : childElements(firstChild(xmlDocGetRootElement(doc_.get()), "sheets"), "sheet"))
        out.push_back({attribute(s, "name"), attribute(s, "id", kRelNs)});
    return out;
}

int WorkbookPart::activeTab() const {
    xmlNode* view = firstChild(firstChild(xmlDocGetRootElement(doc_.get()), "bookViews"), "workbookView");
    // A missing or non-numeric activeTab reads as 0.
    return view ? attribute(view, "activeTab").toInt() : 0;
}

void WorkbookPart::setSheets(const std::vector<SheetEntry>& order, int active) {
    xmlNode* root = xmlDocGetRootElement(doc_.get());
    xmlNode* sheetsNode = firstChild(root, "sheets");
    std::vector<xmlNode*> kept = childElements(sheetsNode, "sheet");  // by old position
    std::set<std::uint32_t> sheetIds;
    for (xmlNode* s : kept) {
        if (auto id = indexAttribute(s, "sheetId")) sheetIds.insert(*id);
        xmlUnlinkNode(s);
    }
    xmlNs* relNs = xmlSearchNsByHref(doc_.get(), root, BAD_CAST kRelNs);
    if (!relNs) relNs = xmlNewNs(root, BAD_CAST kRelNs, BAD_CAST "r");
    std::map<int, int> newIndexOf;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int from = order[i].position;
        xmlNode* s;
        // Each old element is taken once. A second entry with the same position finds null and is
        // added as a new sheet.
        if (from >= 0 && from < int(kept.size()) && kept[from]) {
            s = std::exchange(kept[from], nullptr);
            newIndexOf[from] = int(i);
            xmlAddChild(sheetsNode, s);
        } else {
            s = newChild(sheetsNode, "sheet");
            // New sheetIds skip both the ids read from the part and those already handed out in
            // this call.
            const std::uint32_t id = nextFreeId(sheetIds, 1);
            sheetIds.insert(id);
            setAttribute(s, "sheetId", std::to_string(id));
            xmlSetNsProp(s, relNs, BAD_CAST "id", BAD_CAST utf8(order[i].relId).c_str());
        }
        setAttribute(s, "name", utf8(order[i].name));
    }
    for (xmlNode* s : kept) xmlFreeNode(s);  // not expected: every sheet is listed

    for (xmlNode* d : childElements(firstChild(root, "definedNames"), "definedName")) {
        if (!xmlHasProp(d, BAD_CAST "localSheetId")) continue;
        // localSheetId holds the old index, and names whose sheet is not in newIndexOf keep their
        // value. For example, order old 2, old 0, new gives {2→0, 0→1}, so localSheetId="2"
        // becomes "0".
        auto it = newIndexOf.find(attribute(d, "localSheetId").toInt());
        if (it != newIndexOf.end()) setAttribute(d, "localSheetId", std::to_string(it->second));
    }

    xmlNode* views = firstChild(root, "bookViews");
    if (!views) views = newChild(root, "bookViews", sheetsNode);
    xmlNode* view = firstChild(views, "workbookView");
    if (!view) view = newChild(views, "workbookView");
    setAttribute(view, "activeTab", std::to_string(active));
    // firstSheet is lowered so it never exceeds the active tab.
    if (attribute(view, "firstSheet").toInt() > active) setAttribute(view, "firstSheet", std::to_string(active));
}

}  // namespace excel::xlsx
