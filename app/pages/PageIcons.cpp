/*
 * Both page images are painted into a new 16 x 16 transparent pixmap with antialiasing on each
 * call.
 */
#include "PageIcons.h"

#include <QPainter>

QIcon TreeGroupIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    // The outline is a folder with its tab on the top left, from y 3.5 to 5, and its body down to
    // y 13.5; half-pixel points keep the 1-pixel pen sharp.
    p.drawPolygon(QPolygonF{{1.5, 3.5}, {6.5, 3.5}, {8, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}});
    return QIcon(pixmap);
}

QPixmap RequiredMark() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QRectF(3, 3, 10, 10));
    p.setPen(QPen(Qt::white, 1.6));
    // The three white strokes all cross at the circle's centre (8, 8): one is vertical and two are
    // diagonal, so together they make an asterisk.
    p.drawLine(QPointF(8, 5), QPointF(8, 11));
    p.drawLine(QPointF(5.4, 6.5), QPointF(10.6, 9.5));
    p.drawLine(QPointF(5.4, 9.5), QPointF(10.6, 6.5));
    return pixmap;
}
