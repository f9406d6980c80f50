#include "textset/TemplateLayout.h"

#include <QFont>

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
