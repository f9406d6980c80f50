// Where the image of the image settings page is shown and how page points
// map onto image pixels and back.
//
// The image is fitted into the picture frame's top-left corner keeping its
// aspect ratio; sx = w / W and sy = h / H. A page point (x, y) is the image
// pixel (floor((x - fx) / sx + 0.5), floor((y - fy) / sy + 0.5)), with (fx, fy)
// the frame's top-left corner in page coordinates, and back
// (floor(x' * sx + 0.5) + fx, floor(y' * sy + 0.5) + fy).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "imageset/EdgeRect.h"

namespace imageset {

// The display rectangle (0, 0, w, h) of a W x H image in a frame of the given
// client size: the full frame width when the frame is no wider in proportion
// than the image, else the full height; the other side truncated. w and h are
// at least 1, so that a strip image (2000 x 1) still has a scale. An empty
// image gives the empty rectangle.
EdgeRect FitImage(QSize frame, QSize image);

// Clamps rect into bounds per axis: the edges ordered; wider than the bounds
// becomes the bounds; else shifted inside keeping its size.
EdgeRect MoveSetRectToImg(const EdgeRect& bounds, const EdgeRect& rect);

// How a tracked rectangle is stored over an element stored as `stored` (image
// pixels): `converted` is the tracked rectangle `tracked` (clamped, display)
// in image pixels, `shown` the stored element as displayed. An edge whose
// display position did not change keeps its stored value, so a click or a
// blocked move does not shift it by the rounding.
EdgeRect KeepUnmovedEdges(const EdgeRect& stored, const EdgeRect& shown, const EdgeRect& tracked,
                          const EdgeRect& converted);

class ImageGeometry {
public:
    // No image loaded: every conversion gives the empty rectangle.
    ImageGeometry() = default;
    // image: W x H; display: where it is shown in frame coordinates (FitImage);
    // frameOrigin: the frame's top-left corner in page coordinates.
    ImageGeometry(QSize image, const EdgeRect& display, QPoint frameOrigin);

    bool HasImage() const { return m_image.width() > 0 && m_image.height() > 0; }
    QSize ImageSize() const { return m_image; }
    // Where the image is shown, in frame coordinates (m_rcDisplay).
    EdgeRect Display() const { return m_display; }
    // The image area in page coordinates.
    EdgeRect ImageArea() const;

    QPoint PointToImage(QPoint page) const;
    EdgeRect ChangeSizeDisplayToImage(const EdgeRect& page) const;
    EdgeRect ChangeSizeImageToDisplay(const EdgeRect& image) const;

    // Index of the last element of the list holding the page point (right and
    // bottom edges outside), -1 for none or without an image.
    int HaniAt(const VelmoraIMAGE::HaniList& list, QPoint page) const;

    // The status-bar text for the mouse at a page point: " X : x' Y: y'" over
    // the image (both bounds inclusive), else " ".
    QString StatusText(QPoint page) const;

private:
    int ToImageX(int x) const;
    int ToImageY(int y) const;
    int ToDisplayX(int x) const;
    int ToDisplayY(int y) const;

    QSize m_image;
    EdgeRect m_display;
    QPoint m_origin;
    double m_sx = 0;
    double m_sy = 0;
};

}  // namespace imageset
