// The picture of the image settings page: the image with its rectangles
// drawn over it, composed at the image's own size and scaled into the frame.
//
// Drawing order is list order, common rectangles first: a compared area gets
// the image's own pixels copied back (which removes the hatching and outlines
// of earlier rectangles there) and a red outline; an excluded area a blue
// outline and blue "/" hatching over the image. Outlines lie on the columns
// Left ... Right-1 and rows Top ... Bottom-1 of the rectangle, a wider pen
// centred on them.
#pragma once

#include <QImage>
#include <QSize>
#include <optional>

#include "engine/image/ImageHani.h"
#include "imageset/EdgeRect.h"

class QPainter;

namespace imageset {

constexpr int kCommonPenWidth = 3;  // the project's common rectangles
constexpr int kOwnPenWidth = 1;     // the rectangles being edited

// Outline (and for an excluded area the hatching) of one rectangle in image
// pixels; the rectangle is drawn with its edges ordered. Nothing for an area
// that holds no pixel.
void DrawRectangle(QPainter& painter, const EdgeRect& rect, int penWidth, bool compared);

struct ComposedPicture {
    QImage Picture;            // the image's size; null without an image
    bool HasCompared = false;  // the own list holds a compared area
    bool HasExcluded = false;  // the own list holds an excluded area
};
// The image with `common` (when given, pen 3) and then `own` (pen 1) drawn over it.
ComposedPicture ComposeHaniPicture(const QImage& image, const VelmoraIMAGE::HaniList* common,
                                   const VelmoraIMAGE::HaniList& own);

// The composed picture and its scaled form, each made again only when what
// it shows changes, so that a repaint during a drag only copies pixels.
class HaniPicture {
public:
    void SetImage(const QImage& image);  // a null image: nothing is shown
    bool IsNull() const { return m_image.isNull(); }

    // Recomposes when the image or a list differs from the last call;
    // common null: the common rectangles are not drawn.
    const ComposedPicture& Update(const VelmoraIMAGE::HaniList* common, const VelmoraIMAGE::HaniList& own);
    // The last composed picture, smoothly scaled to size.
    const QImage& Scaled(QSize size);

private:
    QImage m_image;  // in the 32-bit format the picture is composed in
    bool m_composedValid = false;
    std::optional<VelmoraIMAGE::HaniList> m_common;
    VelmoraIMAGE::HaniList m_own;
    ComposedPicture m_composed;
    QImage m_scaled;
};

}  // namespace imageset
