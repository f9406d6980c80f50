// A relationships part (*.rels): read, extended with new relationships, written back.
#pragma once

#include "xlsx/Dom.h"

namespace excel::xlsx {

class Relationships {
public:
    Relationships();                        // empty
    bool load(const QByteArray& bytes);
    QString add(const char* type, const QString& target);  // returns the new unique Id
    QString targetOf(const QString& id) const;
    QString targetOfType(const char* typeSuffix) const;     // first relationship whose Type ends so
    std::string xml() const { return serializeXml(doc_.get()); }

private:
    DocPtr doc_;
};

inline constexpr const char* kRelWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char* kRelDrawing = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
inline constexpr const char* kRelImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* kRelStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

}  // namespace excel::xlsx
