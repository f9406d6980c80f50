#include "imageset/HaniPicture.h"

#include <QPainter>
#include <algorithm>

#include "picture/ImageMemory.h"

namespace imageset {

namespace {

const QColor kCompared(255, 0, 0);
const QColor kExcluded(0, 0, 255);

bool SameHani(const VelmoraIMAGE::HaniList& a, const VelmoraIMAGE::HaniList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.Taisyo == y.Taisyo && EdgesOf(x) == EdgesOf(y);
    });
}

// The image in a 32-bit format QPainter draws on directly.
QImage WorkingCopy(const QImage& image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// Outline of width w centred on the columns left and right - 1 and the rows
// top and bottom - 1, as four filled bands.
void DrawOutline(QPainter& painter, const EdgeRect& r, int w, const QColor& colour)
{
    const int a = w / 2;
    const int x0 = r.left - a;
    const int y0 = r.top - a;
    const int x1 = r.right - 1 - a;   // first column of the right line
    const int y1 = r.bottom - 1 - a;  // first row of the bottom line
    painter.fillRect(QRect(x0, y0, x1 + w - x0, w), colour);
    painter.fillRect(QRect(x0, y1, x1 + w - x0, w), colour);
    painter.fillRect(QRect(x0, y0, w, y1 + w - y0), colour);
    painter.fillRect(QRect(x1, y0, w, y1 + w - y0), colour);
}

void DrawList(QPainter& painter, const QImage& image, const VelmoraIMAGE::HaniList& list, int penWidth,
              ComposedPicture* seen)
{
    for (const VelmoraIMAGE::stSetHani& h : list) {
        const bool compared = VelmoraIMAGE::IsTaisyo(h);
        if (compared) {
            const QRect area = EdgesOf(h).normalized().clampedTo({0, 0, image.width(), image.height()}).toQRect();
            if (!area.isEmpty()) {
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(area.topLeft(), image, area);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
        }
        DrawRectangle(painter, EdgesOf(h), penWidth, compared);
        if (seen)
            (compared ? seen->HasCompared : seen->HasExcluded) = true;
    }
}

}  // namespace

void DrawRectangle(QPainter& painter, const EdgeRect& rect, int penWidth, bool compared)
{
    EdgeRect r = rect.normalized();
    if (r.isEmpty())
        return;
    // Edges far outside the picture (a project may hold any 32-bit value) are
    // drawn just outside it, where their outline stays invisible.
    if (const QPaintDevice* device = painter.device())
        r = r.clampedTo(EdgeRect{0, 0, device->width(), device->height()}.adjusted(penWidth + 1));
    if (!compared)
        painter.fillRect(r.toQRect(), QBrush(kExcluded, Qt::BDiagPattern));
    DrawOutline(painter, r, penWidth, compared ? kCompared : kExcluded);
}

namespace {

// Draws the lists over a copy of source in out, reusing out's pixel memory
// when it has the size and format: a fresh picture of a large image costs
// more in page faults than all the drawing.
void ComposeInto(ComposedPicture& out, const QImage& source, const VelmoraIMAGE::HaniList* common,
                 const VelmoraIMAGE::HaniList& own)
{
    out.HasCompared = out.HasExcluded = false;
    if (source.isNull()) {
        out.Picture = QImage();
        return;
    }
    if (out.Picture.size() != source.size() || out.Picture.format() != source.format())
        out.Picture = picture::AllocateImage(source.width(), source.height(), source.format());
    if (out.Picture.isNull())  // no memory for it: nothing is shown
        return;
    QPainter painter(&out.Picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrushOrigin(0, 0);
    if (common)
        DrawList(painter, source, *common, kCommonPenWidth, nullptr);
    DrawList(painter, source, own, kOwnPenWidth, &out);
}

}  // namespace

ComposedPicture ComposeHaniPicture(const QImage& image, const VelmoraIMAGE::HaniList* common,
                                   const VelmoraIMAGE::HaniList& own)
{
    ComposedPicture out;
    ComposeInto(out, image.isNull() ? QImage() : WorkingCopy(image), common, own);
    return out;
}

void HaniPicture::SetImage(const QImage& image)
{
    m_image = image.isNull() ? QImage() : WorkingCopy(image);
    m_composedValid = false;
    m_scaled = QImage();
    if (m_image.isNull())
        m_composed = {};  // else its memory serves the next picture of the same size
}

const ComposedPicture& HaniPicture::Update(const VelmoraIMAGE::HaniList* common,
                                           const VelmoraIMAGE::HaniList& own)
{
    const bool sameCommon = common ? (m_common && SameHani(*m_common, *common)) : !m_common;
    if (m_composedValid && sameCommon && SameHani(m_own, own))
        return m_composed;
    m_common = common ? std::optional(*common) : std::nullopt;
    m_own = own;
    m_scaled = QImage();  // may share the picture's pixels
    ComposeInto(m_composed, m_image, common, own);
    m_composedValid = true;
    return m_composed;
}

const QImage& HaniPicture::Scaled(QSize size)
{
    const QImage& picture = m_composed.Picture;
    if (picture.isNull() || size.isEmpty()) {
        m_scaled = QImage();
    } else if (m_scaled.size() != size) {
        m_scaled = picture.size() == size
                       ? picture
                       : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return m_scaled;
}

}  // namespace imageset
