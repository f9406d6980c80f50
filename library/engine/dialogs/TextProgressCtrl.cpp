/*
 * Draws a framed progress bar with its text centred on it. The setters only store a value and ask
 * for a repaint, and paintEvent does all the drawing. paintEvent paints the client area twice
 * through complementary clip regions: once over the bar, in the bar colour with the
 * highlighted-text pen, and once over the rest, in the background colour with the window-text pen.
 * The text therefore changes colour exactly where BarEnd puts the end of the bar.
 */
#include "engine/dialogs/TextProgressCtrl.h"

#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <algorithm>

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent)
    : QFrame(parent),
      m_crBar(palette().color(QPalette::Highlight)),
      m_crBk(palette().color(QPalette::Button)),
      m_crText(palette().color(QPalette::WindowText)),
      m_crTextOnBar(palette().color(QPalette::HighlightedText)),
      m_nTextFormat(Qt::AlignCenter | Qt::TextSingleLine) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers the whole client area
}

void CTextProgressCtrl::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    // The range may be given in either order. Clamping to its min and max keeps the position
    // inside it, and pulls the position in when the range shrinks.
    m_nPos = std::clamp(m_nPos, std::min(lower, upper), std::max(lower, upper));
    update();
}

void CTextProgressCtrl::GetRange(int& lower, int& upper) const {
    lower = m_nLower;
    upper = m_nUpper;
}

int CTextProgressCtrl::SetPos(int position) {
    const int previous = m_nPos;
    m_nPos = std::clamp(position, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    update();
    return previous;
}

void CTextProgressCtrl::SetWindowText(const QString& text) {
    m_strText = text;
    update();
}

QColor CTextProgressCtrl::SetBarColor(const QColor& color) {
    const QColor previous = m_crBar;
    m_crBar = color;
    update();
    return previous;
}

QColor CTextProgressCtrl::SetBkColor(const QColor& color) {
    const QColor previous = m_crBk;
    m_crBk = color;
    update();
    return previous;
}

int CTextProgressCtrl::BarEnd() const {
    // The text rectangle is the client area less one pixel on every side;
    // an empty range draws no bar instead of dividing by zero.
    const int textRight = contentsRect().width() - 1;
    const double span = double(m_nUpper) - double(m_nLower);
    if (span <= 0) return 0;
    // For example, a contents width of 100 gives textRight 99 and a scale of 98, so position 50 in
    // 0..100 gives 0.5 * 98 + 0.5 = 49.5, which becomes 49. A range with upper at or below lower
    // gives 0.
    return int((double(m_nPos) - double(m_nLower)) / span * double(textRight - 1) + 0.5);
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect contents = contentsRect();
    painter.translate(contents.topLeft());
    const QRect client(0, 0, contents.width(), contents.height());
    const QRect textRect = client.adjusted(1, 1, -1, -1);
    // The bar starts at x = 1, inside the one-pixel margin of the text rectangle, and spans BarEnd
    // pixels.
    const QRegion bar(QRect(1, 1, BarEnd(), client.height() - 2));
    painter.setFont(font());

    painter.setClipRegion(bar);
    painter.fillRect(client, m_crBar);
    painter.setPen(m_crTextOnBar);
    painter.drawText(textRect, m_nTextFormat, m_strText);

    // XOR with the bar leaves the rest of the client area. The same text is drawn again here, so
    // the two halves meet at the bar's end.
    painter.setClipRegion(QRegion(client).xored(bar));
    painter.fillRect(client, m_crBk);
    painter.setPen(m_crText);
    painter.drawText(textRect, m_nTextFormat, m_strText);

    painter.setClipping(false);
    // The frame is drawn in widget coordinates, outside the translated and clipped contents, so
    // the clip and the translation are removed first.
    painter.resetTransform();
    drawFrame(&painter);
}
