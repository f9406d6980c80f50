// The rectangle tracker of the image settings page: draws the selected
// rectangle with its resize handles and follows the mouse while the user
// moves it, resizes it or draws a new one (rubber band).
//
// A state machine, not a loop: the host forwards its events to Event() from
// the press on; the tracker follows the moves and reports when the release
// finishes it or Esc (or a lost mouse grab, or a deactivated window) cancels
// it. While tracking, m_rect may be inverted (a handle dragged past the
// opposite edge); it is normalised when the tracking finishes, and set back
// to where it started when cancelled.
#pragma once

#include <QPoint>

#include "imageset/EdgeRect.h"

class QEvent;
class QPainter;

class CRectTracker {
public:
    // Hit codes: the handles, then the inside.
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };
    // Style bits this tracker honours (the page uses dottedLine | resizeInside, 10).
    enum StyleFlags {
        dottedLine = 2,    // dotted outline; else solid
        resizeInside = 8,  // handles inside the rectangle; else outside
    };
    enum class TrackResult {
        Ignored,    // not tracking, or an event the tracker does not handle
        Tracking,   // consumed; m_rect follows the mouse
        Finished,   // the button was released; m_rect is normalised
        Cancelled,  // Esc, lost grab or deactivation; m_rect is back where it started
    };

    CRectTracker() = default;
    CRectTracker(const imageset::EdgeRect& rect, unsigned style) : m_rect(rect), m_nStyle(style) {}

    imageset::EdgeRect m_rect;  // host coordinates
    unsigned m_nStyle = 0;
    int m_nHandleSize = 6;

    // Which handle or the inside of the (normalised) rectangle holds the point.
    int HitTest(QPoint point) const;
    // The outline and, unless a rubber band is drawn, the resize handles.
    void Draw(QPainter& painter) const;

    // Starts moving (inside) or resizing (a handle) from a press at point;
    // false when the point hits nothing.
    bool Track(QPoint point);
    // Starts a rubber band at point; it may be dragged in any direction and
    // finishes as Cancelled when it encloses no pixel.
    void TrackRubberBand(QPoint point);
    bool IsTracking() const { return m_hit != hitNothing; }

    // Feeds one event of the host: mouse move, left release, Esc, lost grab.
    TrackResult Event(const QEvent* event);
    // The three steps Event() dispatches to.
    void MouseMove(QPoint point);
    TrackResult Release(QPoint point);
    TrackResult Cancel();

private:
    static constexpr int kBand = 9;  // m_hit while drawing a rubber band

    imageset::EdgeRect HandleRect(int hit, const imageset::EdgeRect& r) const;
    bool HasHandle(int hit, const imageset::EdgeRect& r) const;

    int m_hit = hitNothing;       // what is being dragged
    QPoint m_start;               // the press point
    imageset::EdgeRect m_origin;  // m_rect at the press
};
