// The looks' style: Fusion, but for the scroll bars' thumb, which Fusion
// draws a shade lighter than its track, both from the button colour (nearly
// white on nearly white in the light looks). Here the thumb takes a colour
// between the button and the text colour, apart from the track in every look.
#pragma once

#include <QProxyStyle>

class CLookStyle : public QProxyStyle {
public:
    CLookStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
