// Cell formats: the few attributes the automation members set, interned into one table per workbook.
#pragma once

#include <QHash>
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

// The one attribute a member call changes.
enum class StyleChange : std::uint8_t { NumberFormat, Bold, FontColor, FillColor };

// Index 0 is the default style; indices are stable for the workbook's life.
class StyleTable {
public:
    StyleTable();
    std::uint32_t intern(const Style& s);
    const Style& at(std::uint32_t i) const { return styles_[i]; }
    std::size_t size() const { return styles_.size(); }
    // The id of a number format text for changed(); no allocation when it was seen before.
    std::uint32_t formatId(QStringView text);
    // The style `old` with one attribute set to `value` (a format id, 0 or 1 for bold, a BGR
    // colour), interned. A change made before is answered from a table of transitions,
    // without building a Style.
    std::uint32_t changed(std::uint32_t old, StyleChange what, std::uint32_t value);

private:
    struct Hash {
        std::size_t operator()(const Style& s) const noexcept;
    };
    std::uint32_t build(std::uint32_t old, StyleChange what, std::uint32_t value);

    std::vector<Style> styles_;
    std::unordered_map<Style, std::uint32_t, Hash> index_;
    std::vector<QString> formats_;  // by format id
    QHash<QString, std::uint32_t> formatIds_;
    std::uint32_t lastFormatId_ = 0;
    std::unordered_map<std::uint64_t, std::uint32_t> transitions_;  // (change, value, old) -> new
    std::uint64_t lastTransition_ = ~std::uint64_t(0);
    std::uint32_t lastResult_ = 0;
};

// "FFRRGGBB" from Excel's BGR colour value.
QString argbFromBgr(std::uint32_t bgr);

}  // namespace excel
