// The main window's first size: what the frame wants (its bars around the
// whole form of the view) where the screen's available area holds it, with
// room for the window manager's frame; otherwise the available area itself,
// less that room, and maximised, so that nothing lies beyond the screen and
// the view scrolls.
#pragma once

#include <QSize>

struct FrameSize {
    QSize size;
    bool maximized = false;
};

FrameSize FirstFrameSize(const QSize& wanted, const QSize& available);
