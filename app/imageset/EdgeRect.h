// A rectangle by its four edges, as the system's RECT: it holds the points
// left <= x < right and top <= y < bottom. The edges are kept as given, so a
// rectangle being dragged may be inverted until it is normalised.
#pragma once

#include <QPoint>
#include <QRect>
#include <algorithm>
#include <climits>
#include <utility>

#include "engine/image/ImageHani.h"

namespace imageset {

struct EdgeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const EdgeRect&, const EdgeRect&) = default;

    bool isEmpty() const { return left >= right || top >= bottom; }
    bool contains(QPoint p) const { return left <= p.x() && p.x() < right && top <= p.y() && p.y() < bottom; }
    EdgeRect normalized() const
    {
        EdgeRect r = *this;
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        return r;
    }
    // Moved or grown, each edge kept inside int.
    EdgeRect translated(int dx, int dy) const { return {Add(left, dx), Add(top, dy), Add(right, dx), Add(bottom, dy)}; }
    EdgeRect adjusted(int d) const { return {Add(left, -d), Add(top, -d), Add(right, d), Add(bottom, d)}; }
    // Each edge moved into [bounds.left, bounds.right] or [bounds.top, bounds.bottom].
    EdgeRect clampedTo(const EdgeRect& b) const
    {
        return {std::clamp(left, b.left, b.right), std::clamp(top, b.top, b.bottom),
                std::clamp(right, b.left, b.right), std::clamp(bottom, b.top, b.bottom)};
    }
    // The same pixels as a QRect (width right - left); for edges clamped to a
    // drawing surface, so the width fits in int.
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }

    // v + d kept inside int.
    static int Add(int v, int d) { return int(std::clamp<qint64>(qint64(v) + d, INT_MIN, INT_MAX)); }
};

inline EdgeRect EdgesOf(const VelmoraIMAGE::stSetHani& h)
{
    return {h.Left, h.Top, h.Right, h.Bottom};
}

inline void SetEdges(VelmoraIMAGE::stSetHani& h, const EdgeRect& r)
{
    h.Left = r.left;
    h.Top = r.top;
    h.Right = r.right;
    h.Bottom = r.bottom;
}

}  // namespace imageset
