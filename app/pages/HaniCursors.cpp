/*
 * Draws the three crosshair cursors once and hands each out by id.
 */
#include "HaniCursors.h"

#include <QPainter>
#include <QPixmap>

namespace {

QCursor Make(int id) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // A black cross with a white edge, so it shows on any picture.
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), 3}, std::pair{QColor(Qt::black), 1}}) {
        p.setPen(QPen(color, width));
        p.drawLine(15, 2, 15, 28);
        p.drawLine(2, 15, 28, 15);
    }
    if (id == 105 || id == 373) {
        // The square spans 19 to 28, clear of both cross lines.
        const QRect square(19, 19, 10, 10);
        const QColor color = id == 105 ? QColor(255, 0, 0) : QColor(0, 0, 255);
        p.fillRect(square, Qt::white);
        if (id == 373) p.fillRect(square, QBrush(color, Qt::BDiagPattern));
        p.setPen(QPen(color, 1));
        p.drawRect(square.adjusted(0, 0, -1, -1));
    }
    p.end();
    // The hot spot is the crossing of the lines.
    return QCursor(pixmap, 15, 15);
}

}  // namespace

QCursor HaniCursor(int id) {
    // Built on first call; any other id gets the plain cross.
    static const QCursor compared = Make(105), excluded = Make(373), select = Make(371);
    return id == 105 ? compared : id == 373 ? excluded : select;
}
