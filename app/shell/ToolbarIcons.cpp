/*
 * Paints the toolbar's images in code, each on its own transparent 24 x 24 pixmap with
 * antialiasing, and turns the pixmap into an icon; a command without a drawing gets an empty icon.
 */
#include "ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include "win/strings.h"

namespace {

constexpr int kSize = 24;

// A gear: a toothed ring around a hole.
void drawSettings(QPainter& p) {
    p.setPen(QPen(QColor(70, 80, 95), 1));
    p.setBrush(QColor(130, 145, 165));
    QPainterPath gear;
    // Eight teeth, one every 45 degrees: each 5 x 5 square spans radius 6 to 11 above the centre
    // and is rotated about (12, 12).
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        QTransform t;
        t.translate(12, 12);
        t.rotateRadians(a);
        QPainterPath tooth;
        tooth.addRect(-2.5, -11, 5, 5);
        gear = gear.united(t.map(tooth));
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 7.5, 7.5);
    // The ring (radius 7.5) overlaps the inner part of every tooth (from radius 6), so the union
    // is one connected outline.
    gear = gear.united(ring);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 3, 3);
    p.drawPath(gear.subtracted(hole));
}

// An open folder.
void drawFolder(QPainter& p) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawPolygon(QPolygonF{{2, 5}, {9, 5}, {11, 7}, {20, 7}, {20, 19}, {2, 19}});
    p.setBrush(QColor(252, 225, 120));
    // The lighter front flap is wider at the top (5 to 23) than at the bottom (2 to 20), which
    // tilts it open over the back.
    p.drawPolygon(QPolygonF{{5, 10}, {23, 10}, {20, 19}, {2, 19}});
}

// A question mark in a blue disc.
void drawAbout(QPainter& p) {
    p.setPen(QPen(QColor(20, 70, 150), 1));
    p.setBrush(QColor(50, 120, 210));
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
    QFont font = p.font();
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace

QIcon ToolbarIcon(UINT command) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (command) {
    case ID_MBX_SET: drawSettings(painter); break;
    case ID_FILE_OPEN: drawFolder(painter); break;
    case ID_APP_ABOUT: drawAbout(painter); break;
    // Leaving here ends the painter as it is destroyed; the pixmap is dropped.
    default: return QIcon();
    }
    // Painting must be finished before the pixmap goes into the icon.
    painter.end();
    return QIcon(pixmap);
}
