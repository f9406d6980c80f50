#include "xlsx/WorkbookPart.h"

#include <map>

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
    return view ? attribute(view, "activeTab").toInt() : 0;
}

void WorkbookPart::setSheets(const std::vector<SheetEntry>& order, int active) {
    xmlNode* root = xmlDocGetRootElement(doc_.get());
    xmlNode* sheetsNode = firstChild(root, "sheets");
    std::map<QString, std::pair<xmlNode*, int>> kept;  // relId -> node, old index
    int maxId = 0, index = 0;
    for (xmlNode* s : childElements(sheetsNode, "sheet")) {
        kept[attribute(s, "id", kRelNs)] = {s, index++};
        maxId = std::max(maxId, attribute(s, "sheetId").toInt());
        xmlUnlinkNode(s);
    }
    xmlNs* relNs = xmlSearchNsByHref(doc_.get(), root, BAD_CAST kRelNs);
    if (!relNs) relNs = xmlNewNs(root, BAD_CAST kRelNs, BAD_CAST "r");
    std::map<int, int> newIndexOf;
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto it = kept.find(order[i].relId);
        xmlNode* s;
        if (it != kept.end()) {
            s = it->second.first;
            newIndexOf[it->second.second] = int(i);
            kept.erase(it);
            xmlAddChild(sheetsNode, s);
        } else {
            s = newChild(sheetsNode, "sheet");
            setAttribute(s, "sheetId", std::to_string(++maxId));
            xmlSetNsProp(s, relNs, BAD_CAST "id", BAD_CAST utf8(order[i].relId).c_str());
        }
        setAttribute(s, "name", utf8(order[i].name));
    }
    for (auto& [id, node] : kept) xmlFreeNode(node.first);  // not expected: every sheet is listed

    for (xmlNode* d : childElements(firstChild(root, "definedNames"), "definedName")) {
        if (!xmlHasProp(d, BAD_CAST "localSheetId")) continue;
        auto it = newIndexOf.find(attribute(d, "localSheetId").toInt());
        if (it != newIndexOf.end()) setAttribute(d, "localSheetId", std::to_string(it->second));
    }

    xmlNode* views = firstChild(root, "bookViews");
    if (!views) views = newChild(root, "bookViews", sheetsNode);
    xmlNode* view = firstChild(views, "workbookView");
    if (!view) view = newChild(views, "workbookView");
    setAttribute(view, "activeTab", std::to_string(active));
    if (attribute(view, "firstSheet").toInt() > active) setAttribute(view, "firstSheet", std::to_string(active));
}

}  // namespace excel::xlsx
