// xl/workbook.xml, edited in place: sheets renamed, added and ordered; the rest kept.
#pragma once

#include <vector>

#include "xlsx/Dom.h"

namespace excel::xlsx {

class WorkbookPart {
public:
    struct SheetEntry {
        QString name;
        QString relId;
        int position = -1;  // place in the sheet list as read; -1 for a new sheet
    };

    bool load(const QByteArray& bytes);
    std::vector<SheetEntry> sheets() const;
    int activeTab() const;
    // The sheet list in tab order (kept sheets by position, new ones with their new relId),
    // and the active tab. Sheet-local defined names follow their sheets.
    void setSheets(const std::vector<SheetEntry>& order, int active);
    std::string xml() const { return serializeXml(doc_.get()); }

private:
    DocPtr doc_;
};

}  // namespace excel::xlsx
