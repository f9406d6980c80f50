// [Content_Types].xml, edited in place: existing entries are kept.
#pragma once

#include "xlsx/Dom.h"

namespace excel::xlsx {

class ContentTypes {
public:
    bool load(const QByteArray& bytes);
    void addDefault(const QString& extension, const char* type);  // once per extension
    void addOverride(const QString& partName, const char* type);  // partName without leading '/'
    std::string xml() const { return serializeXml(doc_.get()); }

private:
    DocPtr doc_;
};

inline constexpr const char* kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr const char* kDrawingType = "application/vnd.openxmlformats-officedocument.drawing+xml";
const char* imageContentType(const QString& extension);

}  // namespace excel::xlsx
