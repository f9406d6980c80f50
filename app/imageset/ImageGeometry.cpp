/*
 * Fits the image into the frame and converts between page coordinates and image pixels with
 * saturating rounding. It also provides rectangle helpers used when a tracked rectangle is stored.
 * ImageGeometry computes its scale factors once in the constructor and drops the image when they
 * are not positive. Its public conversions then give empty results.
 */
#include "imageset/ImageGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace imageset {

namespace {

// floor(v + 0.5), kept inside int (an element read from a project may hold
// any 32-bit edge).
int Round(double v)
{
    // Rounds halves up: 2.5 becomes 3, and -2.5 becomes -2.
    const double r = std::floor(v + 0.5);
    // Written negated so that a NaN, which fails every comparison, also yields INT_MIN.
    if (!(r >= double(INT_MIN)))
        return INT_MIN;
    return r > double(INT_MAX) ? INT_MAX : int(r);
}

// One axis of MoveSetRectToImg.
void ClampAxis(int A, int B, int& a, int& b)
{
    if (a > b)
        std::swap(a, b);
    // Computed in 64 bits, since b - a can exceed int (for example a = INT_MIN, b = INT_MAX).
    const qint64 width = qint64(b) - a;
    if (width > qint64(B) - A) {
        a = A;
        b = B;
    } else if (a < A) {
        // Fits in int because width is at most B - A here.
        b = int(A + width);
        a = A;
    } else if (b > B) {
        a = int(B - width);
        b = B;
    }
}

}  // namespace

EdgeRect FitImage(QSize frame, QSize image)
{
    const qint64 W = image.width();
    const qint64 H = image.height();
    if (W <= 0 || H <= 0)
        return {};
    const qint64 cw = std::max(frame.width(), 0);
    const qint64 ch = std::max(frame.height(), 0);
    qint64 w;
    qint64 h;
    // Compares cross-multiplied in 64 bits to avoid division. For a frame of 400x300 and an image
    // of 800x400, 160000 <= 240000, so w = 400 and h = 200.
    if (cw * H <= W * ch) {  // cw / ch <= W / H
        w = cw;
        h = cw * H / W;
    } else {
        h = ch;
        w = ch * W / H;
    }
    return {0, 0, int(std::max<qint64>(w, 1)), int(std::max<qint64>(h, 1))};
}

EdgeRect MoveSetRectToImg(const EdgeRect& bounds, const EdgeRect& rect)
{
    EdgeRect r = rect;
    ClampAxis(bounds.left, bounds.right, r.left, r.right);
    ClampAxis(bounds.top, bounds.bottom, r.top, r.bottom);
    return r;
}

EdgeRect KeepUnmovedEdges(const EdgeRect& stored, const EdgeRect& shown, const EdgeRect& tracked,
                          const EdgeRect& converted)
{
    // Example: stored left 101, shown at 50, tracked still at 50 keeps 101 instead of a converted
    // 100.
    return {tracked.left == shown.left ? stored.left : converted.left,
            tracked.top == shown.top ? stored.top : converted.top,
            tracked.right == shown.right ? stored.right : converted.right,
            tracked.bottom == shown.bottom ? stored.bottom : converted.bottom};
}

ImageGeometry::ImageGeometry(QSize image, const EdgeRect& display, QPoint frameOrigin)
    : m_image(image), m_display(display), m_origin(frameOrigin)
{
    if (HasImage()) {
        // Display pixels per image pixel: an 800-wide image shown 400 wide gives 0.5.
        m_sx = double(display.right - display.left) / image.width();
        m_sy = double(display.bottom - display.top) / image.height();
    }
    // Negated so that NaN, zero or a negative scale clears m_image, and HasImage then reports
    // false.
    if (!(m_sx > 0 && m_sy > 0))
        m_image = QSize();
}

EdgeRect ImageGeometry::ImageArea() const
{
    // Shifts frame coordinates to page coordinates.
    return HasImage() ? m_display.translated(m_origin.x(), m_origin.y()) : EdgeRect{};
}

// With sx 0.5 and origin x 10, page x 35 maps to image x 50.
int ImageGeometry::ToImageX(int x) const { return Round((double(x) - m_origin.x()) / m_sx); }
int ImageGeometry::ToImageY(int y) const { return Round((double(y) - m_origin.y()) / m_sy); }
// The origin is added in 64 bits and then clamped, since a rounded edge may already be INT_MAX.
int ImageGeometry::ToDisplayX(int x) const { return int(std::clamp<qint64>(qint64(Round(x * m_sx)) + m_origin.x(), INT_MIN, INT_MAX)); }
int ImageGeometry::ToDisplayY(int y) const { return int(std::clamp<qint64>(qint64(Round(y * m_sy)) + m_origin.y(), INT_MIN, INT_MAX)); }

QPoint ImageGeometry::PointToImage(QPoint page) const
{
    return HasImage() ? QPoint(ToImageX(page.x()), ToImageY(page.y())) : QPoint();
}

EdgeRect ImageGeometry::ChangeSizeDisplayToImage(const EdgeRect& r) const
{
    if (!HasImage())
        return {};
    return {ToImageX(r.left), ToImageY(r.top), ToImageX(r.right), ToImageY(r.bottom)};
}

EdgeRect ImageGeometry::ChangeSizeImageToDisplay(const EdgeRect& r) const
{
    if (!HasImage())
        return {};
    return {ToDisplayX(r.left), ToDisplayY(r.top), ToDisplayX(r.right), ToDisplayY(r.bottom)};
}

int ImageGeometry::HaniAt(const VelmoraIMAGE::HaniList& list, QPoint page) const
{
    if (!HasImage())
        return -1;
    const QPoint p = PointToImage(page);
    // The list is searched with the point converted to image pixels.
    return VelmoraIMAGE::LastHaniHolding(list, p.x(), p.y());
}

QString ImageGeometry::StatusText(QPoint page) const
{
    if (HasImage()) {
        const QPoint p = PointToImage(page);
        // The upper bounds are inclusive, so a point on the right or bottom edge shows the width
        // or height.
        if (0 <= p.x() && p.x() <= m_image.width() && 0 <= p.y() && p.y() <= m_image.height())
            return QStringLiteral(" X : %1 Y: %2").arg(p.x()).arg(p.y());
    }
    return QStringLiteral(" ");
}

}  // namespace imageset
