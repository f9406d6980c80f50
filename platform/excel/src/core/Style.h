// Cell formats: the few attributes the automation members set, interned into one table per workbook.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>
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
    // The text as a QString, shared with the previous call's when equal (no copy per cell).
    const QString& formatText(QStringView text);

private:
    struct Hash {
        std::size_t operator()(const Style& s) const noexcept;
    };
    std::vector<Style> styles_;
    std::unordered_map<Style, std::uint32_t, Hash> index_;
    QString lastFormat_;
};

// "FFRRGGBB" from Excel's BGR colour value.
QString argbFromBgr(std::uint32_t bgr);

}  // namespace excel
