/*
 * The template font is built twice: once for the dialog-unit conversion and once for the window.
 * The window's fixed size is the whole template rectangle mapped to pixels.
 */
#include "textset/TemplateLayout.h"

#include <QFont>
#include <QLabel>

namespace {
QFont templateFont()
{
    return win::DialogFont(QStringLiteral("MS UI Gothic"), 12);
}
}  // namespace

CTemplateLayout::CTemplateLayout(QWidget* window, int widthDlu, int heightDlu)
    : m_units(templateFont())
{
    window->setFont(templateFont());
    window->setFixedSize(Map(0, 0, widthDlu, heightDlu).size());
}

QLabel* CTemplateLayout::Label(QWidget* parent, const QString& text, int x, int y, int width, int height) const
{
    auto* label = Place(new QLabel(text, parent), 0, x, y, width, height);
    // Plain text keeps a caption containing characters such as < from being read as rich-text
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}
