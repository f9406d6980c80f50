/*
 * Interns cell styles so that equal Style values share one stable index: intern() looks the style
 * up in index_ and appends it to styles_ only when it is new. formatId() gives number format texts
 * small ids, remembering the last one looked up. changed() derives a style from another by
 * changing one attribute. It answers repeats from a transition table keyed by change, value and
 * old id, and from the last transition. build() copies the old style, changes the attribute and
 * interns the result.
 */
#include "core/Style.h"

#include <QHashFunctions>

namespace excel {

std::size_t StyleTable::Hash::operator()(const Style& s) const noexcept {
    std::size_t h = qHash(s.numberFormat);
    // The usual hash_combine mixing, with the golden-ratio constant.
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(s.bold);
    // An absent colour mixes in 2^40, which no 32-bit colour can equal, so no colour and colour 0
    // hash apart.
    mix(s.fontColor ? *s.fontColor : std::size_t(1) << 40);
    mix(s.fillColor ? *s.fillColor : std::size_t(1) << 40);
    return h;
}

StyleTable::StyleTable() {
    styles_.push_back(Style{});
    index_.emplace(Style{}, 0);
    // Format id 0 starts out as the empty text, so formats_[lastFormatId_] is valid from the first
    // call.
    formats_.emplace_back();  // id 0: General
    formatIds_.insert(QString(), 0);
}

std::uint32_t StyleTable::intern(const Style& s) {
    if (auto it = index_.find(s); it != index_.end()) return it->second;
    index_.emplace(s, std::uint32_t(styles_.size()));
    styles_.push_back(s);
    return std::uint32_t(styles_.size() - 1);
}

std::uint32_t StyleTable::formatId(QStringView text) {
    // A repeat of the last text is answered without allocating a QString.
    if (formats_[lastFormatId_] == text) return lastFormatId_;
    QString key = text.toString();
    auto it = formatIds_.constFind(key);
    if (it != formatIds_.constEnd()) return lastFormatId_ = *it;
    lastFormatId_ = std::uint32_t(formats_.size());
    formatIds_.insert(key, lastFormatId_);
    formats_.push_back(std::move(key));
    return lastFormatId_;
}

std::uint32_t StyleTable::changed(std::uint32_t old, StyleChange what, std::uint32_t value) {
    // The key packs the value into bits 32 to 59, so values from 2^28 up skip the cache. For
    // example, Bold(1) with value 1 on old 5 gives 1<<60 | 1<<32 | 5.
    constexpr std::uint32_t kValueLimit = 1u << 28;  // colours have 24 bits, formats far fewer
    if (value >= kValueLimit) return build(old, what, value);
    const std::uint64_t key = std::uint64_t(what) << 60 | std::uint64_t(value) << 32 | old;
    // The all-ones start value never matches, because a real key never sets bits 62 or 63.
    if (key == lastTransition_) return lastResult_;
    auto it = transitions_.find(key);
    const std::uint32_t result = it != transitions_.end() ? it->second : transitions_[key] = build(old, what, value);
    lastTransition_ = key;
    lastResult_ = result;
    return result;
}

std::uint32_t StyleTable::build(std::uint32_t old, StyleChange what, std::uint32_t value) {
    Style s = styles_[old];
    switch (what) {
    // Here the value is an id from formatId(), used as an index into formats_.
    case StyleChange::NumberFormat: s.numberFormat = formats_[value]; break;
    case StyleChange::Bold: s.bold = value != 0; break;
    case StyleChange::FontColor: s.fontColor = value; break;
    case StyleChange::FillColor: s.fillColor = value; break;
    }
    return intern(s);
}

QString argbFromBgr(std::uint32_t bgr) {
    // Red is the low byte, so 0x0000FF gives "FFFF0000".
    const unsigned r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return QStringLiteral("FF%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace excel
