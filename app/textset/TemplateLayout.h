// Places the controls of a dialog template on a Qt window: the template's font
// ("MS UI Gothic" 12 point for the dialogs and pages here) and positions in
// dialog units. Each control gets its template identifier as object name, so
// handlers and tests find it by the number the template gives it.
#pragma once

#include <QRect>
#include <QWidget>

class QLabel;

#include "win/dialogunits.h"

class CTemplateLayout {
public:
    // Gives the window the template's font and its size in dialog units.
    CTemplateLayout(QWidget* window, int widthDlu, int heightDlu);

    // The rectangle (x, y, width, height in dialog units) in pixels.
    QRect Map(int x, int y, int width, int height) const { return m_units.Map(x, y, width, height); }
    // Puts a child control onto its template rectangle; id 0 names none.
    template <class Control>
    Control* Place(Control* control, int id, int x, int y, int width, int height) const
    {
        control->setGeometry(Map(x, y, width, height));
        if (id != 0)
            control->setObjectName(QString::number(id));
        return control;
    }

    // A static text (plain text) on its template rectangle.
    QLabel* Label(QWidget* parent, const QString& text, int x, int y, int width, int height = 8) const;

private:
    win::DialogUnits m_units;
};
