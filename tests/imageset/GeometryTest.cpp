// Fitting the image into the frame, the display <-> image conversions, the
// status text, clamping into the image, and how a tracked rectangle is
// stored back (an edge that was not moved keeps its stored value). The arrow
// keys, which move by a display pixel, are the page's (ImagePageTest).
#include <gtest/gtest.h>

#include "imageset/ImageGeometry.h"

using imageset::EdgeRect;
using imageset::FitImage;
using imageset::ImageGeometry;
using imageset::MoveSetRectToImg;

namespace {

// Every page point in these tests is this corner plus an offset inside the frame, so a conversion
// that forgets to subtract it fails by (3, 72).
constexpr QPoint kFrame(3, 72);  // the frame's top-left corner in the page

// Builds the geometry the way the page shows an image: the display rectangle comes from FitImage
// and is placed at kFrame.
ImageGeometry Shown(QSize image, QSize frame)
{
    return ImageGeometry(image, FitImage(frame, image), kFrame);
}

QPoint Page(int x, int y)
{
    return kFrame + QPoint(x, y);
}

}  // namespace

// Worked case: 400 x 300 in a 300 x 600 frame is limited by width, so the scale is 300 / 400 =
// 0.75 and the height is 300 * 0.75 = 225. A 2000 x 1 strip at scale 0.3 would get 0.3 rows, and
// the expected rect keeps 1.
TEST(ImageGeometry, FitKeepsTheAspectRatioAndAtLeastOnePixel)
{
    struct Case {
        const char* name;
        QSize frame, image;
        EdgeRect display;
    } cases[] = {
        {"wide frame: full height, scale 1", {600, 300}, {400, 300}, {0, 0, 400, 300}},
        {"tall frame: full width, scale 0.75", {300, 600}, {400, 300}, {0, 0, 300, 225}},
        {"same ratio: full width", {800, 600}, {400, 300}, {0, 0, 800, 600}},
        {"small image scaled up", {600, 300}, {40, 30}, {0, 0, 400, 300}},
        {"strip image keeps one row", {600, 300}, {2000, 1}, {0, 0, 600, 1}},
        {"column image keeps one column", {600, 300}, {1, 2000}, {0, 0, 1, 300}},
        {"no image", {600, 300}, {0, 0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitImage(c.frame, c.image), c.display) << c.name;
}

TEST(ImageGeometry, StripImageConvertsWithoutDividingByZero)
{
    // Scale 600 / 2000 = 0.3 in x, so display x 300 reads back as image x 300 / 0.3 = 1000. The
    // one-row height must still convert back to 1 without a division by zero.
    const ImageGeometry g = Shown({2000, 1}, {600, 300});
    ASSERT_TRUE(g.HasImage());
    EXPECT_EQ(g.ChangeSizeDisplayToImage({Page(0, 0).x(), Page(0, 0).y(), Page(600, 1).x(), Page(600, 1).y()}),
              (EdgeRect{0, 0, 2000, 1}));
    EXPECT_EQ(g.StatusText(Page(300, 1)), " X : 1000 Y: 1");
}

TEST(ImageGeometry, StatusTextInsideTheImageOnly)
{
    // At scale 0.75 a display offset of 75 is image pixel 75 / 0.75 = 100.
    const ImageGeometry g = Shown({400, 300}, {300, 600});  // scale 0.75
    struct Case {
        QPoint offset;
        const char* text;
    } cases[] = {
        {{75, 75}, " X : 100 Y: 100"},
        {{0, 0}, " X : 0 Y: 0"},
        {{300, 225}, " X : 400 Y: 300"},  // the right and bottom edges still show
        {{301, 0}, " "},                  // x' = 401
        {{0, 226}, " "},
        {{-1, 10}, " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.StatusText(kFrame + c.offset), c.text) << c.offset.x() << "," << c.offset.y();
    // A default geometry has no image, so every point gives the blank status.
    EXPECT_EQ(ImageGeometry().StatusText(kFrame), " ");
}

// Image 201 * 0.75 = 150.75 is shown at 151, and 199 * 0.75 = 149.25 at 149. Back again, 151 /
// 0.75 = 201.3 gives 201 and 149 / 0.75 = 198.7 gives 199.
TEST(ImageGeometry, ConversionsRoundToTheNearestPixel)
{
    const ImageGeometry g = Shown({400, 300}, {300, 600});  // scale 0.75
    const EdgeRect image{100, 100, 201, 199};
    const EdgeRect page{Page(75, 75).x(), Page(75, 75).y(), Page(151, 149).x(), Page(151, 149).y()};
    EXPECT_EQ(g.ChangeSizeImageToDisplay(image), page);
    EXPECT_EQ(g.ChangeSizeDisplayToImage(page), (EdgeRect{100, 100, 201, 199}));
    // The image area is the frame corner plus the display size: 3 + 300 = 303 and 72 + 225 = 297.
    EXPECT_EQ(g.ImageArea(), (EdgeRect{3, 72, 303, 297}));

    const ImageGeometry none;
    EXPECT_EQ(none.ChangeSizeImageToDisplay(image), EdgeRect{});
    EXPECT_EQ(none.ChangeSizeDisplayToImage(page), EdgeRect{});
}

// The size is kept and the rectangle is shifted inside the bounds. For example, a 200-wide rect at
// 300..500 ends at 400 and so starts at 200. Only a rect larger than the bounds is cut to them,
// and an inverted one is ordered before it is shifted.
TEST(ImageGeometry, MoveSetRectToImgClampsKeepingTheSize)
{
    const EdgeRect bounds{0, 0, 400, 300};
    struct Case {
        const char* name;
        EdgeRect rect, result;
    } cases[] = {
        {"inside stays", {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"sticks out right: shifted back", {300, 10, 500, 50}, {200, 10, 400, 50}},
        {"sticks out top-left: shifted in", {-20, -30, 30, 20}, {0, 0, 50, 50}},
        {"wider and taller: the full image", {-50, -1, 450, 301}, {0, 0, 400, 300}},
        {"inverted: ordered first", {500, 50, 300, 10}, {200, 10, 400, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveSetRectToImg(bounds, c.rect), c.result) << c.name;
}

TEST(ImageGeometry, UnmovedEdgesKeepTheirStoredValue)
{
    // 5000 x 2500 in 600 x 300: scale 0.12, where one display pixel is ~8 image pixels.
    const ImageGeometry g = Shown({5000, 2500}, {600, 300});
    // At scale 0.12, left 1003 is shown at 120.36, which rounds to 120, and 120 / 0.12 converts
    // back to 1000. That is why the ASSERT below expects a difference.
    const EdgeRect stored{1003, 1001, 2007, 1504};
    const EdgeRect shown = g.ChangeSizeImageToDisplay(stored);
    ASSERT_NE(g.ChangeSizeDisplayToImage(shown), stored);  // a plain round trip would shift it
    // KeepUnmovedEdges gets the stored rect, how it was shown, the tracked display rect and that
    // rect's conversion. It takes the converted value only for an edge whose display value
    // changed.
    auto store = [&](const EdgeRect& tracked) {
        return imageset::KeepUnmovedEdges(stored, shown, tracked, g.ChangeSizeDisplayToImage(tracked));
    };

    EXPECT_EQ(store(shown), stored) << "a click without a move";

    // Only the right edge moves, by 10 display pixels, so only the right edge may take the
    // converted value.
    EdgeRect wider = shown;
    wider.right += 10;
    const EdgeRect resized = store(wider);
    EXPECT_EQ(resized.right, g.ChangeSizeDisplayToImage(wider).right);
    EXPECT_EQ((EdgeRect{resized.left, resized.top, stored.right, resized.bottom}), stored)
        << "a right-edge resize keeps the other three edges";
}
