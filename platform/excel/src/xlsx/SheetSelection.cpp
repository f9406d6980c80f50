/*
 * Sets or clears tab selection in a worksheet part's raw bytes without parsing it as XML. viewTags
 * finds each sheetView start tag, of any prefix, by a byte scan. tabSelectedIn locates the
 * tabSelected attribute inside one such tag. withTabSelected then rewrites these attributes from
 * the last tag back to the first. Quoted attribute values are skipped while looking for a tag's
 * '>', so a '>' inside a value does not end the tag.
 */
#include "xlsx/SheetSelection.h"

#include <utility>
#include <vector>

namespace excel::xlsx {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A sheetView start tag (of any prefix): where its name ends and where its '>' is.
struct ViewTag {
    qsizetype nameEnd;
    qsizetype end;
};

std::vector<ViewTag> viewTags(const QByteArray& xml) {
    std::vector<ViewTag> tags;
    const qsizetype size = xml.size();
    // A closing tag such as </x:sheetView> gives an empty name, because its '/' stops the name at
    // once, so it is skipped. <sheetViews> ends its name at "sheetViews" and does not match
    // either.
    for (qsizetype at = xml.indexOf('<'); at >= 0; at = xml.indexOf('<', at + 1)) {
        qsizetype nameEnd = at + 1;
        while (nameEnd < size && !isSpace(xml[nameEnd]) && xml[nameEnd] != '>' && xml[nameEnd] != '/') ++nameEnd;
        QByteArrayView name = QByteArrayView(xml).sliced(at + 1, nameEnd - at - 1);
        if (const qsizetype colon = name.lastIndexOf(':'); colon >= 0) name = name.sliced(colon + 1);
        if (name != QByteArrayView("sheetView")) continue;
        qsizetype end = nameEnd;
        char quote = 0;
        for (; end < size; ++end) {
            const char c = xml[end];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        // A tag with no '>' before the end of the bytes stops the scan, and the tags found before
        // it are still returned.
        if (end >= size) break;
        tags.push_back({nameEnd, end});
        // Resuming after the '>' keeps a '<' inside a quoted value from being read as a new tag.
        at = end;
    }
    return tags;
}

// The tabSelected attribute of a tag, from the space before it to the end of its value:
// [first, second); {-1, -1} when it has none.
std::pair<qsizetype, qsizetype> tabSelectedIn(const QByteArray& xml, const ViewTag& tag) {
    qsizetype at = tag.nameEnd;
    while (at < tag.end) {
        const qsizetype spaceFrom = at;
        while (at < tag.end && isSpace(xml[at])) ++at;
        const qsizetype nameFrom = at;
        while (at < tag.end && !isSpace(xml[at]) && xml[at] != '=' && xml[at] != '/') ++at;
        const QByteArrayView name = QByteArrayView(xml).sliced(nameFrom, at - nameFrom);
        while (at < tag.end && isSpace(xml[at])) ++at;
        if (at >= tag.end || xml[at] != '=') return {-1, -1};  // "/" or the end of the tag
        ++at;
        while (at < tag.end && isSpace(xml[at])) ++at;
        if (at >= tag.end || (xml[at] != '"' && xml[at] != '\'')) return {-1, -1};
        const qsizetype close = xml.indexOf(xml[at], at + 1);
        // The closing quote must lie inside the tag; otherwise the attribute counts as absent.
        if (close < 0 || close > tag.end) return {-1, -1};
        at = close + 1;
        // The range starts at the whitespace before the name, so removing it leaves no doubled
        // space: in <sheetView tabSelected="0" workbookViewId="0"> it covers ` tabSelected="0"`.
        if (name == QByteArrayView("tabSelected")) return {spaceFrom, at};
    }
    return {-1, -1};
}

}  // namespace

QByteArray withTabSelected(const QByteArray& part, bool selected) {
    const std::vector<ViewTag> tags = viewTags(part);
    if (tags.empty()) return part;
    QByteArray out = part;
    // From the last tag back, so that the places found before stay right.
    for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag) {
        const auto [from, to] = tabSelectedIn(part, *tag);
        // Only the first sheetView in document order, which is the last one in this reverse walk,
        // gets tabSelected="1"; every other sheetView loses the attribute.
        const bool first = tag == std::prev(tags.rend());
        if (selected && first) {
            const QByteArrayView value = from < 0 ? QByteArrayView() : QByteArrayView(part).sliced(from, to - from);
            // An existing true value ("1" or "true", in either quote) leaves the tag as it is.
            // Otherwise the old attribute is dropped and a new one goes right after the name.
            // nameEnd lies before the removed range, so it still points to the right place:
            // tabSelected="0" workbookViewId="0" becomes tabSelected="1" workbookViewId="0".
            if (value.endsWith("\"1\"") || value.endsWith("'1'") || value.endsWith("\"true\"") ||
                value.endsWith("'true'"))
                continue;
            if (from >= 0) out.remove(from, to - from);
            out.insert(tag->nameEnd, " tabSelected=\"1\"");
        } else if (from >= 0) {
            out.remove(from, to - from);
        }
    }
    return out;
}

}  // namespace excel::xlsx
