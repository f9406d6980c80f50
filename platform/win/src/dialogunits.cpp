#include "win/dialogunits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace win {

namespace {
int mulDiv(int value, int numerator, int denominator) {
    return int((static_cast<long long>(value) * numerator * 2 + denominator) / (2LL * denominator));
}

// Proportional Gothic faces with Japanese glyphs, as the Windows faces are,
// best first; the first one installed wins.
const QStringList& japaneseGothics() {
    static const QStringList faces{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")};
    return faces;
}
}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // Average width of the 52 letters, rounded, as the dialog manager takes it.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_nBaseX = std::max(1, (letters / 26 + 1) / 2);
    m_nBaseY = std::max(1, metrics.height());
}

QRect DialogUnits::Map(int x, int y, int width, int height) const {
    return QRect(mulDiv(x, m_nBaseX, 4), mulDiv(y, m_nBaseY, 8), mulDiv(width, m_nBaseX, 4),
                 mulDiv(height, m_nBaseY, 8));
}

QFont DialogFont(const QString& face, int pointSize) {
    QFont font(face, pointSize);
    font.setFamilies(QStringList{face} + japaneseGothics());
    return font;
}

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace win
