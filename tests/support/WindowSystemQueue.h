// Qt's queue of window-system input, whose header is not installed here:
// events put in it arrive as a user's clicks, keys and close requests do,
// when the event loop next reads the window system; a window state changed
// by the window manager (minimised) arrives at once.
#pragma once

#include <QEvent>
#include <QPointF>
#include <QString>

class QWindow;

class QWindowSystemInterface {
public:
    struct AsynchronousDelivery;
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                               const QString& text = QString(), bool autorepeat = false, ushort count = 1);
    template <typename Delivery>
    static bool handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                 Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                 Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                                 Qt::MouseEventSource source = Qt::MouseEventNotSynthesized);
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
    struct SynchronousDelivery;
    template <typename Delivery>
    static void handleWindowStateChanged(QWindow* window, Qt::WindowStates newState, int oldState = -1);
};

namespace testsupport {

using Queue = QWindowSystemInterface;

// Queues a click of the left button at `local` in `window` (press, then release).
inline void queueClick(QWindow* window, const QPointF& local, const QPointF& global) {
    Queue::handleMouseEvent<Queue::AsynchronousDelivery>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                         QEvent::MouseButtonPress);
    Queue::handleMouseEvent<Queue::AsynchronousDelivery>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                         QEvent::MouseButtonRelease);
}

// Queues a key press and its release to `window`.
inline void queueKey(QWindow* window, int key, const QString& text = QString()) {
    Queue::handleKeyEvent<Queue::AsynchronousDelivery>(window, QEvent::KeyPress, key, Qt::NoModifier, text);
    Queue::handleKeyEvent<Queue::AsynchronousDelivery>(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
}

}  // namespace testsupport
