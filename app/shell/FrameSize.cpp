#include "FrameSize.h"

namespace {
// Room for the window manager's title bar and borders, which a window does
// not know before it is first shown.
const QSize kDecoration(16, 48);
}  // namespace

FrameSize FirstFrameSize(const QSize& wanted, const QSize& available) {
    const QSize room = (available - kDecoration).expandedTo(QSize(0, 0));
    if (wanted.width() <= room.width() && wanted.height() <= room.height()) return {wanted, false};
    return {wanted.boundedTo(room), true};
}
