// The composed picture on a 20 x 20 image: drawing order decides between
// plain image and hatching, the hatching's direction, where outlines lie for
// pen widths 1 and 3, and the cache following the lists.
#include <gtest/gtest.h>

#include <QPainter>
#include <climits>

#include "imageset/HaniPicture.h"
#include "imageset/RectTracker.h"

using namespace imageset;
using VelmoraIMAGE::HaniList;
using VelmoraIMAGE::stSetHani;

namespace {

// Values of the first field: 1 is compared and 0 is excluded.
constexpr qint32 IN = 1;
constexpr qint32 EX = 0;
// The outline colour and the hatch colour the tests look for. Source never produces either, so any
// red or blue pixel comes from the composition.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

stSetHani Hani(qint32 taisyo, int l, int t, int r, int b)
{
    return {taisyo, l, t, r, b};
}

// Every pixel tells where it is, and none is red or blue.
QImage Source()
{
    // Pixel (x, y) is (10x, 10y, 100), so all 400 pixels differ and none has a red or blue channel
    // of 255 with the others 0.
    QImage image(20, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, qRgb(10 * x, 10 * y, 100));
    return image;
}

QRgb At(const QImage& picture, int x, int y)
{
    // Forces the alpha byte to opaque, so a composed pixel compares with the RGB32 source whatever
    // alpha the picture format stores.
    return picture.pixel(x, y) | 0xFF000000u;
}

bool Plain(const QImage& picture, const QImage& source, const QRect& area)
{
    // QRect bottom() and right() are inclusive, so the whole area is checked, edges included.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (At(picture, x, y) != source.pixel(x, y))
                return false;
    return true;
}

bool AnyBlue(const QImage& picture, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (At(picture, x, y) == kBlue)
                return true;
    return false;
}

}  // namespace

// The compared rect's outline is on rows and columns 5 and 14, so the area 6..13 is inside it.
// Elements are drawn in list order, so the later one decides what shows there.
TEST(HaniPicture, LaterRectangleDecidesWhatShows)
{
    const QImage source = Source();
    const QRect inner(6, 6, 8, 8);  // inside the compared area's outline

    const ComposedPicture plain = ComposeHaniPicture(source, nullptr, {Hani(EX, 2, 2, 18, 18), Hani(IN, 5, 5, 15, 15)});
    EXPECT_TRUE(Plain(plain.Picture, source, inner)) << "compared over excluded shows the image";
    // Rows 3 and 4 lie between the excluded outline at 2 and the compared outline at 5, so only
    // the excluded hatch can reach them.
    EXPECT_TRUE(AnyBlue(plain.Picture, QRect(3, 3, 14, 2))) << "the excluded area around it is hatched";
    EXPECT_TRUE(plain.HasCompared && plain.HasExcluded);

    const ComposedPicture hatched = ComposeHaniPicture(source, nullptr, {Hani(IN, 5, 5, 15, 15), Hani(EX, 2, 2, 18, 18)});
    EXPECT_TRUE(AnyBlue(hatched.Picture, inner)) << "excluded over compared hatches it";
    // (5, 10) is on the compared rect's left outline, which the later excluded hatch paints over.
    EXPECT_NE(At(hatched.Picture, 5, 10), kRed) << "and covers the outline below";
}

// For every blue pixel, the pixel up-right must be blue and the pixel down-right must not be,
// which is a '/' line. Every other pixel must equal the source, so the hatch background is
// transparent. The loop bounds keep x + 1 and y ± 1 inside the image and away from the outline at
// 0 and 19.
TEST(HaniPicture, HatchRisesFromLeftToRightOverTheImage)
{
    const QImage source = Source();
    const QImage picture = ComposeHaniPicture(source, nullptr, {Hani(EX, 0, 0, 20, 20)}).Picture;
    int lines = 0;
    for (int y = 2; y < 18; ++y) {
        for (int x = 1; x < 17; ++x) {
            if (At(picture, x, y) != kBlue)
                EXPECT_EQ(picture.pixel(x, y) | 0xFF000000u, source.pixel(x, y)) << "background stays transparent";
            else if (At(picture, x + 1, y - 1) == kBlue && At(picture, x + 1, y + 1) != kBlue)
                ++lines;
            else
                ADD_FAILURE() << "hatch pixel without its '/' neighbour at " << x << "," << y;
        }
    }
    EXPECT_GT(lines, 0);
}

TEST(HaniPicture, OutlinesLieOnTheRectanglesOwnPixels)
{
    const QImage source = Source();
    struct Case {
        const char* name;
        bool common;      // drawn as a common rectangle (pen 3) or an own one (pen 1)
        int first, last;  // outline columns of the left line (rows of the top line likewise)
        int innerFirst, innerLast;
    } cases[] = {
        {"own, pen 1", false, 5, 5, 14, 14},
        {"common, pen 3", true, 4, 6, 13, 15},
    };
    // The rect spans 5..15 with its right and bottom edges exclusive, so its last pixels are 5 and
    // 14. Pen 1 draws exactly those, and pen 3 draws 4..6 and 13..15, centred on them. One pixel
    // beyond each band must stay as the source.
    for (const Case& c : cases) {
        const HaniList list{Hani(IN, 5, 5, 15, 15)};
        const HaniList none;
        // A common rect is passed by pointer with an empty own list, and an own rect with a null
        // common list, so only the drawing role changes.
        const QImage p = ComposeHaniPicture(source, c.common ? &list : nullptr, c.common ? none : list).Picture;
        for (int x = c.first; x <= c.last; ++x) {
            EXPECT_EQ(At(p, x, 10), kRed) << c.name << " left line x " << x;
            EXPECT_EQ(At(p, 10, x), kRed) << c.name << " top line y " << x;
        }
        for (int x = c.innerFirst; x <= c.innerLast; ++x) {
            EXPECT_EQ(At(p, x, 10), kRed) << c.name << " right line x " << x;
            EXPECT_EQ(At(p, 10, x), kRed) << c.name << " bottom line y " << x;
        }
        EXPECT_EQ(At(p, c.first - 1, 10), source.pixel(c.first - 1, 10)) << c.name;
        EXPECT_EQ(At(p, c.innerLast + 1, 10), source.pixel(c.innerLast + 1, 10)) << c.name;
        EXPECT_EQ(At(p, 10, c.innerLast + 1), source.pixel(10, c.innerLast + 1)) << c.name;
        EXPECT_EQ(At(p, c.last + 1, 10), source.pixel(c.last + 1, 10)) << c.name;
    }
}

// Common rects appear only when the pointer is given, and they lie under the own ones. The common
// excluded hatch shows outside, while the own compared rect keeps 6..13 plain.
TEST(HaniPicture, CommonRectanglesOnlyWhenGivenAndUnderneath)
{
    const QImage source = Source();
    const HaniList common{Hani(EX, 0, 0, 20, 20)};
    const HaniList own{Hani(IN, 5, 5, 15, 15)};
    const ComposedPicture without = ComposeHaniPicture(source, nullptr, own);
    EXPECT_FALSE(AnyBlue(without.Picture, QRect(0, 0, 20, 20)));
    const ComposedPicture with = ComposeHaniPicture(source, &common, own);
    EXPECT_TRUE(AnyBlue(with.Picture, QRect(0, 0, 20, 4)));
    EXPECT_TRUE(Plain(with.Picture, source, QRect(6, 6, 8, 8)));
    EXPECT_TRUE(with.HasCompared);
    EXPECT_FALSE(with.HasExcluded) << "only the own list counts for the buttons";
}

// Update recomposes from the lists, and Scaled returns that picture at the requested size. A new
// list must give a different scaled image, not a cached one.
TEST(HaniPicture, CacheFollowsTheListsAndTheSize)
{
    HaniPicture picture;
    picture.SetImage(Source());
    const HaniList first{Hani(IN, 0, 0, 20, 20)};
    const HaniList second{Hani(EX, 0, 0, 20, 20)};

    picture.Update(nullptr, first);
    const QImage plain = picture.Scaled({40, 40});
    picture.Update(nullptr, second);
    const QImage hatched = picture.Scaled({40, 40});
    EXPECT_EQ(hatched.size(), QSize(40, 40));
    EXPECT_NE(plain, hatched) << "a new list is composed and scaled again";
    EXPECT_EQ(picture.Scaled({10, 10}).size(), QSize(10, 10));
    // The own list holds only an excluded element, so HasCompared stays false even though the
    // common list has a compared one.
    EXPECT_FALSE(picture.Update(&first, second).HasCompared);

    // With a null image, both the composition and the scaled picture are null.
    picture.SetImage(QImage());
    EXPECT_TRUE(picture.Update(nullptr, first).Picture.isNull());
    EXPECT_TRUE(picture.Scaled({40, 40}).isNull());
}

TEST(HaniPicture, EdgesFarOutsideTheImageAreDrawnAsFarAsItReaches)
{
    // A project may hold any 32-bit edge; the part inside the image is drawn as usual.
    const QImage source = Source();
    // The excluded element covers the whole image. The compared one spans x up to 10 and y from 5,
    // so it is plain over 0..8 x 6..19 with its right outline at column 9. The hatch remains in
    // columns 12..19.
    const QImage p = ComposeHaniPicture(source, nullptr, {Hani(EX, INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                                                          Hani(IN, INT_MIN, 5, 10, INT_MAX)}).Picture;
    EXPECT_TRUE(AnyBlue(p, QRect(12, 0, 8, 20)));
    EXPECT_TRUE(Plain(p, source, QRect(0, 6, 9, 14)));
    EXPECT_EQ(At(p, 9, 10), kRed) << "the compared area's right line";

    QImage surface(40, 40, QImage::Format_RGB32);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    // The rect's bottom edge is 20, and its bottom line must land on row 19 even though the other
    // edges are at the integer limits.
    CRectTracker({INT_MIN, INT_MIN, INT_MAX, 20}, CRectTracker::dottedLine | CRectTracker::resizeInside)
        .Draw(painter);
    painter.end();
    EXPECT_NE(surface.pixel(10, 19), qRgb(255, 255, 255)) << "its bottom line is drawn";
}
