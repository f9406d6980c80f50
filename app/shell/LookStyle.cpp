/*
 * Lets Fusion draw each complex control first. On a scroll bar it then paints over the thumb with
 * a rectangle whose outline and fill lie between the palette's button and button-text colours.
 */
#include "LookStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace {

// `share` of the way from one colour to the other.
QColor between(const QColor& from, const QColor& to, double share) {
    // Linear per channel and truncated. For example, from 240 to 0 at 0.4 gives 240 + int(-96) =
    // 144.
    const auto channel = [share](int a, int b) { return a + int((b - a) * share); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

}  // namespace

CLookStyle::CLookStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void CLookStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Other controls, bars without a slider, disabled bars and bars with nothing to scroll keep
    // Fusion's drawing.
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarSlider) ||
        !(bar->state & State_Enabled) || bar->maximum <= bar->minimum)
        return;
    const QRect thumb = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (thumb.isEmpty()) return;
    // Darker (on a dark look lighter) while the mouse is over it or drags it.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
    const QColor button = bar->palette.color(QPalette::Button);
    const QColor text = bar->palette.color(QPalette::ButtonText);
    // Save and restore keep this pen and brush out of later drawing with the same painter.
    painter->save();
    painter->setPen(between(button, text, 0.7));
    painter->setBrush(between(button, text, active ? 0.55 : 0.4));
    // The rectangle is inset so that the outline, which a one-pixel pen draws one pixel past the
    // right and bottom edges, stays inside the thumb.
    painter->drawRect(thumb.adjusted(1, 1, -2, -2));
    painter->restore();
}
