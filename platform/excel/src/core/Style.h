// Cell formats: the few attributes the automation members set, interned into one table per workbook.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <QHash>
#include <vector>

namespace excel {

struct Style {
    bool bold = false;
    std::optional<std::uint32_t> fontColor;  // Excel's BGR value
    std::optional<std::uint32_t> fillColor;  // BGR, solid fill
    QString numberFormat;                     // empty: General
    bool operator==(const Style&) const = default;
};

// Index 0 is the default style; indices are stable for the workbook's life.
class StyleTable {
public:
    StyleTable();
    std::uint32_t intern(const Style& s);
    const Style& at(std::uint32_t i) const { return styles_[i]; }
    std::size_t size() const { return styles_.size(); }

private:
    std::vector<Style> styles_;
    QHash<QString, std::uint32_t> index_;
};

// "FFRRGGBB" from Excel's BGR colour value.
QString argbFromBgr(std::uint32_t bgr);

}  // namespace excel
