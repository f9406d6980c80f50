// The wait cursor ends however its scope is left, and the template fonts
// map to a face with Japanese glyphs.
#include <gtest/gtest.h>

#include <QCursor>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <stdexcept>

#include "win/dialogunits.h"
#include "win/waitcursor.h"

namespace {

// Ending the inner cursor leaves the override in place while the outer one lives. None remains
// once both are gone, or after a throw unwinds the scope.
TEST(WaitCursorTest, RestoredAfterReturnAndAfterAThrow) {
    {
        CWaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        { CWaitCursor inner; }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_THROW(
        {
            CWaitCursor cursor;
            throw std::runtime_error("boom");
        },
        std::runtime_error);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(DialogFontTest, TemplateFacesDrawJapaneseGlyphs) {
    // Each face is used with its template point size. The font must keep that size, and its raw
    // font must cover two Japanese characters.
    for (const auto& [face, points] : {std::pair{"MS UI Gothic", 12}, std::pair{"MS Shell Dlg", 8}}) {
        const QFont font = win::DialogFont(QString::fromLatin1(face), points);
        EXPECT_EQ(font.pointSize(), points);
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << face;
        EXPECT_TRUE(raw.supportsCharacter(QChar(u'設')) && raw.supportsCharacter(QChar(u'プ')))
            << face << " maps to " << QFontInfo(font).family().toStdString();
    }
}

// Map takes x, y, width and height in template units. b starts 4 units across, which is a's width,
// and its 40 by 80 is ten times a's 4 by 8, so the mapping must scale exactly with no rounding
// drift.
TEST(DialogUnitsTest, MapsTemplateUnitsByTheFontsMetrics) {
    const win::DialogUnits units(win::DialogFont(QStringLiteral("MS UI Gothic"), 12));
    const QRect a = units.Map(0, 0, 4, 8);
    const QRect b = units.Map(4, 8, 40, 80);
    EXPECT_GT(a.width(), 0);
    EXPECT_EQ(b.x(), a.width());
    EXPECT_EQ(b.width(), 10 * a.width());
    EXPECT_EQ(b.height(), 10 * a.height());
}

}  // namespace
