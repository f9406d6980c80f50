#include "common/FileSearchOrder.h"

#include <algorithm>

namespace VelmoraCOMMON {
namespace {

char16_t folded(QChar c) { return c.toUpper().unicode(); }

}  // namespace

bool FileSearchLess(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = folded(a[i]);
        const char16_t ub = folded(b[i]);
        if (ua != ub) return ua < ub;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool FileSearchMatches(const QString& name, const QString& pattern) {
    if (pattern == u"*.*") return true;
    // Greedy match with one back-tracking point, the last "*" seen: linear in
    // practice and never exponential, whatever the number of stars.
    qsizetype n = 0, p = 0;
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || folded(pattern[p]) == folded(name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

}  // namespace VelmoraCOMMON
