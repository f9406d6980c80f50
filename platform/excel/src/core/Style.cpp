#include "core/Style.h"

#include <QHashFunctions>

namespace excel {

std::size_t StyleTable::Hash::operator()(const Style& s) const noexcept {
    std::size_t h = qHash(s.numberFormat);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(s.bold);
    mix(s.fontColor ? *s.fontColor : std::size_t(1) << 40);
    mix(s.fillColor ? *s.fillColor : std::size_t(1) << 40);
    return h;
}

StyleTable::StyleTable() {
    styles_.push_back(Style{});
    index_.emplace(Style{}, 0);
}

std::uint32_t StyleTable::intern(const Style& s) {
    if (auto it = index_.find(s); it != index_.end()) return it->second;
    index_.emplace(s, std::uint32_t(styles_.size()));
    styles_.push_back(s);
    return std::uint32_t(styles_.size() - 1);
}

const QString& StyleTable::formatText(QStringView text) {
    if (lastFormat_ != text) lastFormat_ = text.toString();
    return lastFormat_;
}

QString argbFromBgr(std::uint32_t bgr) {
    const unsigned r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return QStringLiteral("FF%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace excel
