#include "engine/compare/SheetNames.h"

#include "engine/excel/XlsSheetName.h"

namespace {

constexpr qsizetype kMaxSheetName = 31;

int DecimalDigits(int n) {
    int digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

}  // namespace

// Base is what a taken name falls back to before the next suffix; it shrinks
// once a suffix no longer fits behind it, so later suffixes keep the cut.
QString DetailSheetName(const QString& title, const std::function<bool(const QString&)>& isTaken) {
    const QString clean = XlsSheetNameText(title);
    QString name = clean;
    QString base = clean.left(kMaxSheetName);
    for (int n = 1;; name = base) {
        if (n > 1) name += QString::asprintf("(%d)", n);
        if (name.size() > kMaxSheetName) {
            if (n == 1) {
                name = XlsSheetNameText(name.left(kMaxSheetName));  // the cut may end in an apostrophe
                base = name;
            } else {
                base = name.left(kMaxSheetName - 2 - DecimalDigits(n));
                name = base + QString::asprintf("(%d)", n);
            }
        }
        if (!isTaken(name)) return name;
        ++n;
    }
}
