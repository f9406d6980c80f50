// xl/styles.xml: the workbook's own formats are appended, so existing style indices stay valid.
// A format equal to one the part already holds is reused instead of added again; indices read
// from the part are used only when they index what they name.
#pragma once

#include <QHash>
#include <cstdint>
#include <vector>

#include "core/Style.h"
#include "xlsx/Dom.h"

namespace excel::xlsx {

class StylesPart {
public:
    bool load(const QByteArray& bytes);
    // Adds a cell format for every style but the default (or finds an equal one);
    // returns the xf index of each style.
    std::vector<std::uint32_t> merge(const StyleTable& styles);
    std::string xml() const { return serializeXml(doc_.get()); }

private:
    // The elements of one list (fonts, fills, cellXfs) by their canonical text.
    struct Pool {
        xmlNode* list = nullptr;
        std::vector<std::uint32_t> firstEqual;  // index -> first index with an equal element
        QHash<QString, std::uint32_t> byText;
        std::uint32_t size() const { return std::uint32_t(firstEqual.size()); }
    };
    Pool pool(const char* list, const char* item, std::initializer_list<const char*> laterSiblings,
              std::initializer_list<xmlNode* (*)(xmlNode*)> defaults);
    // The index of an element equal to `candidate` (which is freed), or of `candidate` appended.
    std::uint32_t intern(Pool& p, xmlNode* candidate);
    // The xf's canonical text, its font and fill taken as the first equal ones.
    QString xfText(xmlNode* xf) const;

    std::uint32_t fontFor(const Style& s, std::uint32_t baseFont);
    std::uint32_t fillFor(const Style& s);
    std::uint32_t numFmtFor(const QString& code);

    DocPtr doc_;
    xmlNode* root_ = nullptr;
    Pool fonts_, fills_, xfs_;
};

}  // namespace excel::xlsx
