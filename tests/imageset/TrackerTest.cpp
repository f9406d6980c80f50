// The rectangle tracker driven by QTest mouse and key events on a small host
// widget, the way the image settings page drives it: a press starts it, the
// host forwards moves, the release and Esc, and stores the result.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "imageset/ImageGeometry.h"
#include "imageset/RectTracker.h"

using imageset::EdgeRect;
using imageset::ImageGeometry;
using TrackResult = CRectTracker::TrackResult;

namespace {

constexpr unsigned kStyle = CRectTracker::dottedLine | CRectTracker::resizeInside;  // 10

// Starts the tracker on a left press (move/resize, or a rubber band in band
// mode) and forwards everything after it; remembers how the tracking ended.
class TrackerHost : public QWidget {
public:
    TrackerHost()
    {
        resize(400, 300);
        tracker.m_nStyle = kStyle;
    }

    CRectTracker tracker;
    bool band = false;
    std::vector<TrackResult> ends;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (Forward(e) || e->button() != Qt::LeftButton)
            return;
        if (band)
            tracker.TrackRubberBand(e->position().toPoint());
        else
            tracker.Track(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override { Forward(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Forward(e); }
    void keyPressEvent(QKeyEvent* e) override { Forward(e); }

private:
    bool Forward(QEvent* e)
    {
        const TrackResult r = tracker.Event(e);
        if (r == TrackResult::Finished || r == TrackResult::Cancelled)
            ends.push_back(r);
        return r != TrackResult::Ignored;
    }
};

class Tracker : public testing::Test {
protected:
    void SetUp() override
    {
        host.tracker.m_rect = {100, 100, 200, 160};
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&host, Qt::LeftButton, {}, from);
        QTest::mouseMove(&host, (from + to) / 2);
        QTest::mouseMove(&host, to);
        QTest::mouseRelease(&host, Qt::LeftButton, {}, to);
    }
    TrackerHost host;
};

}  // namespace

TEST_F(Tracker, HitCodesOfHandlesInsideAndOutside)
{
    struct Case {
        QPoint point;
        int hit;
    } cases[] = {
        {{100, 100}, CRectTracker::hitTopLeft},     {{105, 105}, CRectTracker::hitTopLeft},
        {{199, 100}, CRectTracker::hitTopRight},    {{199, 159}, CRectTracker::hitBottomRight},
        {{100, 159}, CRectTracker::hitBottomLeft},  {{150, 101}, CRectTracker::hitTop},
        {{198, 130}, CRectTracker::hitRight},       {{150, 158}, CRectTracker::hitBottom},
        {{101, 130}, CRectTracker::hitLeft},        {{150, 130}, CRectTracker::hitMiddle},
        {{106, 101}, CRectTracker::hitMiddle},  // between a corner and a side handle
        {{99, 130}, CRectTracker::hitNothing},      {{200, 130}, CRectTracker::hitNothing},  // right edge outside
        {{150, 160}, CRectTracker::hitNothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.tracker.HitTest(c.point), c.hit) << c.point.x() << "," << c.point.y();

    // Too short for side handles: only the corners and the inside.
    host.tracker.m_rect = {100, 100, 110, 110};
    EXPECT_EQ(host.tracker.HitTest({105, 100}), CRectTracker::hitTopLeft);
    EXPECT_EQ(host.tracker.HitTest({106, 100}), CRectTracker::hitTopRight);
}

TEST_F(Tracker, DragInsideMoves)
{
    Drag({150, 130}, {170, 140});
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{120, 110, 220, 170}));
    EXPECT_EQ(host.ends, std::vector{TrackResult::Finished});
    EXPECT_FALSE(host.tracker.IsTracking());
}

TEST_F(Tracker, HandleResizesItsEdgesOnly)
{
    Drag({199, 159}, {229, 189});  // bottom-right
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{100, 100, 230, 190}));
    Drag({101, 145}, {91, 10});  // left: the vertical move does nothing
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{90, 100, 230, 190}));
}

TEST_F(Tracker, HandlePastTheOppositeEdgeIsNormalised)
{
    QTest::mousePress(&host, Qt::LeftButton, {}, {198, 130});  // right handle
    QTest::mouseMove(&host, {60, 130});
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{100, 100, 62, 160})) << "inverted while dragging";
    QTest::mouseRelease(&host, Qt::LeftButton, {}, {60, 130});
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{62, 100, 100, 160}));
}

TEST_F(Tracker, EscOrLostGrabCancels)
{
    QTest::mousePress(&host, Qt::LeftButton, {}, {150, 130});
    QTest::mouseMove(&host, {250, 230});
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{100, 100, 200, 160}));
    EXPECT_EQ(host.ends, std::vector{TrackResult::Cancelled});
    QTest::mouseMove(&host, {260, 240});
    QTest::mouseRelease(&host, Qt::LeftButton, {}, {260, 240});
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{100, 100, 200, 160})) << "nothing after the cancel";

    QTest::mousePress(&host, Qt::LeftButton, {}, {150, 130});
    QTest::mouseMove(&host, {250, 230});
    QEvent ungrab(QEvent::UngrabMouse);
    EXPECT_EQ(host.tracker.Event(&ungrab), TrackResult::Cancelled);
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{100, 100, 200, 160}));
    QTest::mouseRelease(&host, Qt::LeftButton, {}, {250, 230});
}

TEST_F(Tracker, RubberBandInAnyDirection)
{
    host.band = true;
    Drag({300, 250}, {250, 200});  // up and left
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{250, 200, 300, 250}));
    Drag({10, 250}, {40, 200});  // up and right
    EXPECT_EQ(host.tracker.m_rect, (EdgeRect{10, 200, 40, 250}));
    EXPECT_EQ(host.ends, (std::vector{TrackResult::Finished, TrackResult::Finished}));

    host.ends.clear();
    Drag({300, 250}, {300, 250});  // a click: no pixel
    Drag({300, 250}, {340, 250});  // a line: no pixel
    EXPECT_EQ(host.ends, (std::vector{TrackResult::Cancelled, TrackResult::Cancelled}));
}

TEST_F(Tracker, AClickLeavesTheRectangleAndAHandleMovesOnlyItsEdge)
{
    // An element as shown at scale 0.12 (5000 x 2500 in 600 x 300), whose
    // edges lie between display pixels: the page keeps an edge the tracker did not move.
    const ImageGeometry g(QSize(5000, 2500), imageset::FitImage({600, 300}, {5000, 2500}), {0, 0});
    const EdgeRect shown = g.ChangeSizeImageToDisplay({1003, 1001, 2007, 1504});
    auto trackFromShown = [&](QPoint from, QPoint to) {
        host.tracker.m_rect = shown;
        Drag(from, to);
        return host.tracker.m_rect;
    };
    const QPoint middle((shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2);

    EXPECT_EQ(trackFromShown(middle, middle), shown) << "click without a move";

    const QPoint rightHandle(shown.right - 2, middle.y());
    const EdgeRect resized = trackFromShown(rightHandle, rightHandle + QPoint(25, 0));
    EXPECT_EQ(resized, (EdgeRect{shown.left, shown.top, shown.right + 25, shown.bottom}));
}
