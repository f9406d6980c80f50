// xl/styles.xml: the workbook's own formats are appended, so existing style indices stay valid.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Style.h"
#include "xlsx/Dom.h"

namespace excel::xlsx {

class StylesPart {
public:
    bool load(const QByteArray& bytes);
    // Adds a cell format for every style but the default; returns the xf index of each style.
    std::vector<std::uint32_t> merge(const StyleTable& styles);
    std::string xml() const { return serializeXml(doc_.get()); }

private:
    int fontFor(const Style& s, int baseFont);
    int fillFor(const Style& s);
    int numFmtFor(const QString& code);

    DocPtr doc_;
    xmlNode* root_ = nullptr;
};

}  // namespace excel::xlsx
