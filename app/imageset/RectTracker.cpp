/*
 * Draws a selection rectangle with its resize handles and turns a mouse drag into a move, a resize
 * or a new rubber band. Track or TrackRubberBand records in m_hit what is dragged, along with the
 * press point and the starting rectangle. Event then passes moves to MouseMove and ends the drag
 * through Release or Cancel. MouseMove works from m_origin and the offset from m_start on every
 * call, so positions never accumulate.
 */
#include "imageset/RectTracker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using imageset::EdgeRect;

bool CRectTracker::HasHandle(int hit, const EdgeRect& r) const
{
    // A side handle needs room beside the two corner handles of its side.
    switch (hit) {
    case hitTop:
    case hitBottom:
        // With the default handle size of 6, the top and bottom handles appear only from a width
        // of 18; the 64-bit difference cannot overflow.
        return qint64(r.right) - r.left >= 3 * m_nHandleSize;
    case hitLeft:
    case hitRight:
        return qint64(r.bottom) - r.top >= 3 * m_nHandleSize;
    default:
        // Corners always have handles; every other code has none.
        return hit >= hitTopLeft && hit <= hitBottomLeft;
    }
}

EdgeRect CRectTracker::HandleRect(int hit, const EdgeRect& r) const
{
    const int s = m_nHandleSize;
    // Side handles sit centred on the edge: for r = {10,10,40,30} and s = 6, cx = 25 - 3 = 22, so
    // the top handle spans x 22 to 28.
    const int cx = int((qint64(r.left) + r.right) / 2) - s / 2;
    const int cy = int((qint64(r.top) + r.bottom) / 2) - s / 2;
    // Inside: the handles' outer sides lie on the edges; outside: their inner sides.
    const bool in = m_nStyle & resizeInside;
    // With resizeInside the top-left handle of that rectangle is {10,10,16,16}; without it, it is
    // {4,4,10,10}.
    const int x0 = in ? r.left : EdgeRect::Add(r.left, -s);
    const int x1 = in ? EdgeRect::Add(r.right, -s) : r.right;
    const int y0 = in ? r.top : EdgeRect::Add(r.top, -s);
    const int y1 = in ? EdgeRect::Add(r.bottom, -s) : r.bottom;
    int x = cx;
    int y = cy;
    switch (hit) {
    case hitTopLeft: x = x0; y = y0; break;
    case hitTopRight: x = x1; y = y0; break;
    case hitBottomRight: x = x1; y = y1; break;
    case hitBottomLeft: x = x0; y = y1; break;
    case hitTop: y = y0; break;
    case hitRight: x = x1; break;
    case hitBottom: y = y1; break;
    case hitLeft: x = x0; break;
    default: break;
    }
    return {x, y, EdgeRect::Add(x, s), EdgeRect::Add(y, s)};
}

int CRectTracker::HitTest(QPoint point) const
{
    const EdgeRect r = m_rect.normalized();
    // Handles are tried before the inside and corners before sides, so an overlap goes to the
    // corner, and a handle lying inside the rectangle wins over hitMiddle.
    for (int hit = hitTopLeft; hit <= hitLeft; ++hit) {
        if (HasHandle(hit, r) && HandleRect(hit, r).contains(point))
            return hit;
    }
    return r.contains(point) ? hitMiddle : hitNothing;
}

void CRectTracker::Draw(QPainter& painter) const
{
    EdgeRect r = m_rect.normalized();
    if (r.isEmpty())
        return;
    // Edges far outside the surface are drawn just outside it.
    if (const QPaintDevice* device = painter.device())
        r = r.clampedTo(EdgeRect{0, 0, device->width(), device->height()}.adjusted(m_nHandleSize + 2));
    painter.save();
    // Black dots on white, as a dotted pen over an opaque background.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    painter.setPen(QPen(Qt::black, 1, (m_nStyle & dottedLine) ? Qt::DotLine : Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // An aliased 1-pixel outline of width w covers w + 1 pixels, so subtracting 1 keeps it to the
    // columns from left to right - 1.
    painter.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    if (m_hit != kBand) {
        for (int hit = hitTopLeft; hit <= hitLeft; ++hit) {
            if (HasHandle(hit, r))
                painter.fillRect(HandleRect(hit, r).toQRect(), Qt::black);
        }
    }
    painter.restore();
}

bool CRectTracker::Track(QPoint point)
{
    const int hit = HitTest(point);
    if (hit == hitNothing)
        return false;
    m_hit = hit;
    m_start = point;
    // Starting from the normalised form makes the hit code, found on that form, name the same
    // edges MouseMove shifts.
    m_origin = m_rect.normalized();
    m_rect = m_origin;
    return true;
}

void CRectTracker::TrackRubberBand(QPoint point)
{
    m_hit = kBand;
    m_start = point;
    m_origin = {point.x(), point.y(), point.x(), point.y()};
    m_rect = m_origin;
}

void CRectTracker::MouseMove(QPoint point)
{
    if (!IsTracking())
        return;
    // Dragging the right handle of {10,10,100,60} 100 pixels left gives right 0, an inverted
    // rectangle that Release normalises to {0,10,10,60}.
    const int dx = point.x() - m_start.x();
    const int dy = point.y() - m_start.y();
    EdgeRect r = m_origin;
    auto add = [](int& edge, int d) { edge = EdgeRect::Add(edge, d); };
    switch (m_hit) {
    case hitTopLeft: add(r.left, dx); add(r.top, dy); break;
    case hitTopRight: add(r.right, dx); add(r.top, dy); break;
    case hitBottomRight: add(r.right, dx); add(r.bottom, dy); break;
    case hitBottomLeft: add(r.left, dx); add(r.bottom, dy); break;
    case hitTop: add(r.top, dy); break;
    case hitRight: add(r.right, dx); break;
    case hitBottom: add(r.bottom, dy); break;
    case hitLeft: add(r.left, dx); break;
    case hitMiddle: r = r.translated(dx, dy); break;
    case kBand: r.right = point.x(); r.bottom = point.y(); break;
    }
    m_rect = r;
}

CRectTracker::TrackResult CRectTracker::Release(QPoint point)
{
    if (!IsTracking())
        return TrackResult::Ignored;
    MouseMove(point);
    m_rect = m_rect.normalized();
    const bool emptyBand = m_hit == kBand && m_rect.isEmpty();
    // A band with no area, as from a click without a drag, is cancelled, which leaves m_rect empty
    // at the press point.
    if (emptyBand)
        return Cancel();
    m_hit = hitNothing;
    return TrackResult::Finished;
}

CRectTracker::TrackResult CRectTracker::Cancel()
{
    if (!IsTracking())
        return TrackResult::Ignored;
    m_rect = m_origin;
    m_hit = hitNothing;
    return TrackResult::Cancelled;
}

CRectTracker::TrackResult CRectTracker::Event(const QEvent* event)
{
    if (!IsTracking())
        return TrackResult::Ignored;
    switch (event->type()) {
    case QEvent::MouseMove:
        MouseMove(static_cast<const QMouseEvent*>(event)->position().toPoint());
        return TrackResult::Tracking;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // Releasing any other button keeps the drag going.
        if (mouse->button() != Qt::LeftButton)
            return TrackResult::Tracking;
        return Release(mouse->position().toPoint());
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return TrackResult::Tracking;  // other buttons during a drag do nothing
    case QEvent::KeyPress:
        if (static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return Cancel();
        return TrackResult::Ignored;
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
        // Once the grab or the window is lost, no release may arrive, so the drag is undone
        // instead of left open.
        return Cancel();
    default:
        return TrackResult::Ignored;
    }
}
