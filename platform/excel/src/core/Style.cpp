#include "core/Style.h"

namespace excel {
namespace {
QString keyOf(const Style& s) {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(int(s.bold))
        .arg(s.fontColor ? qint64(*s.fontColor) : -1)
        .arg(s.fillColor ? qint64(*s.fillColor) : -1)
        .arg(s.numberFormat);
}
}  // namespace

StyleTable::StyleTable() {
    styles_.push_back(Style{});
    index_.emplace(keyOf(Style{}), 0);
}

std::uint32_t StyleTable::intern(const Style& s) {
    const QString key = keyOf(s);
    if (auto it = index_.constFind(key); it != index_.constEnd()) return it.value();
    index_.insert(key, std::uint32_t(styles_.size()));
    styles_.push_back(s);
    return std::uint32_t(styles_.size() - 1);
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
