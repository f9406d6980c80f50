/*
 * Holds the table of look rows and turns one row into the application's palette. LookFor finds a
 * row by identifier. It also remembers the last row from 215 to 218 that it was asked for, and any
 * identifier without a row falls back to that one. ApplyLook installs CLookStyle once and then
 * sets a palette derived from the row, including the disabled colours.
 */
#include "Looks.h"

#include "LookStyle.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <iterator>

namespace {

// One row per look identifier; 211 to 214 have none.
const LookRow kLooks[] = {
    {205, "Windows 2000", QColor(212, 208, 200), QColor(212, 208, 200), Qt::white, QColor(10, 36, 106), Qt::black},
    {206, "Office XP", QColor(246, 246, 246), QColor(219, 216, 209), Qt::white, QColor(182, 189, 210), Qt::black},
    {207, "Windows XP", QColor(236, 233, 216), QColor(236, 233, 216), Qt::white, QColor(49, 106, 197), Qt::black},
    {208, "Office 2003", QColor(195, 218, 249), QColor(221, 236, 254), Qt::white, QColor(255, 238, 194), Qt::black},
    {209, "Visual Studio 2005", QColor(236, 233, 216), QColor(243, 241, 230), Qt::white, QColor(193, 210, 238), Qt::black},
    {210, "Visual Studio 2008", QColor(233, 236, 250), QColor(240, 242, 252), Qt::white, QColor(199, 212, 242), Qt::black},
    {215, "Office 2007 blue", QColor(191, 219, 255), QColor(221, 234, 252), Qt::white, QColor(255, 222, 141), QColor(21, 66, 139)},
    {216, "Office 2007 black", QColor(83, 83, 83), QColor(110, 110, 110), QColor(235, 235, 235), QColor(255, 213, 99), Qt::white},
    {217, "Office 2007 silver", QColor(208, 212, 221), QColor(228, 231, 237), Qt::white, QColor(255, 222, 141), QColor(76, 83, 92)},
    {218, "Office 2007 aqua", QColor(196, 215, 222), QColor(220, 234, 238), Qt::white, QColor(255, 222, 141), QColor(40, 70, 90)},
    {219, "Windows 7", QColor(240, 240, 240), QColor(233, 238, 246), Qt::white, QColor(51, 153, 255), Qt::black},
};

constexpr UINT kOffice2007Blue = 215;
// Starts at 215 and changes only in LookFor, and only to 215 to 218. All four of these are in the
// table, so the fallback lookup always finds a row.
UINT officeStyleInForce = kOffice2007Blue;

// Half of one colour, half of the other.
QColor mixed(const QColor& a, const QColor& b) {
    // Integer mean that truncates. For example, black with (212, 208, 200) gives (106, 104, 100).
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// A linear search that gives null for any identifier without a row, such as 211 to 214.
const LookRow* find(UINT id) {
    const auto it = std::find_if(std::begin(kLooks), std::end(kLooks), [id](const LookRow& r) { return r.id == id; });
    return it == std::end(kLooks) ? nullptr : &*it;
}

}  // namespace

const LookRow& LookFor(UINT id) {
    if (const LookRow* row = find(id)) {
        // Looking up a row from 215 to 218 is itself what changes the fallback for later unknown
        // identifiers.
        if (id >= 215 && id <= 218) officeStyleInForce = id;
        return *row;
    }
    return *find(officeStyleInForce);
}

void ApplyLook(const LookRow& row) {
    // The check keeps repeated calls from creating a new style each time. QApplication takes
    // ownership of the style it is given.
    if (!dynamic_cast<CLookStyle*>(QApplication::style())) QApplication::setStyle(new CLookStyle);
    // Bevels (light, mid, dark, shadow) from the row's button and window colours.
    QPalette palette(row.button, row.window);
    palette.setColor(QPalette::Base, row.base);
    palette.setColor(QPalette::AlternateBase, row.button);
    palette.setColor(QPalette::Highlight, row.highlight);
    // Compares the HSL lightness, (max + min) / 2, against 160. (255, 222, 141) gives 198, so its
    // selected text is black. (10, 36, 106) gives 58, so it is white.
    const QColor highlighted = row.highlight.lightness() > 160 ? QColor(Qt::black) : QColor(Qt::white);
    palette.setColor(QPalette::HighlightedText, highlighted);
    palette.setColor(QPalette::WindowText, row.text);
    palette.setColor(QPalette::ButtonText, row.text);
    // Field text depends on the base colour rather than on row.text. A light base such as (235,
    // 235, 235) gives black text.
    palette.setColor(QPalette::Text, row.base.lightness() > 128 ? QColor(Qt::black) : QColor(Qt::white));
    // Disabled looks disabled: dimmed texts, and fields on the window's colour
    // instead of their own, so that an empty disabled field shows it too.
    const QColor dimmed = mixed(row.text, row.window);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::Base, row.window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, mixed(row.highlight, row.window));
    // Tooltips keep the same pale yellow with black text in every look.
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    QApplication::setPalette(palette);
}
