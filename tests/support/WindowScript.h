// Plays the user at windows that run their own modal loops: each step waits
// until its condition holds (say, its window is the active one), then acts,
// typically through the window system's queue (WindowSystemQueue.h), so the
// clicks and keys arrive as a user's do. A script that has not ended in time
// fails and cancels the modal windows still up, so the test ends.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

#include "WindowSystemQueue.h"

namespace testsupport {

class WindowScript {
public:
    explicit WindowScript(int timeoutMs = 60000) : m_timeoutMs(timeoutMs) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    }

    // Adds a step: `act` runs once `ready` answers true (and the earlier steps have run).
    void then(std::function<bool()> ready, std::function<void()> act) {
        m_steps.push_back({std::move(ready), std::move(act)});
    }
    // Starts watching; the steps run from inside whatever loop is running.
    void start() {
        m_started.start();
        m_timer.start();
    }
    bool finished() const { return m_steps.empty(); }

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void Poll() {
        if (m_steps.empty()) {
            m_timer.stop();
            return;
        }
        if (m_started.elapsed() > m_timeoutMs) {
            ADD_FAILURE() << "the window script stopped with " << m_steps.size() << " steps left";
            m_steps.clear();
            while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->done(0);
            return;
        }
        if (!m_steps.front().ready()) return;
        const Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step.act();
    }

    int m_timeoutMs;
    QTimer m_timer;
    QElapsedTimer m_started;
    std::deque<Step> m_steps;
};

// Whether `window` is the modal window on top (the one that takes input) and on the screen.
inline bool isTopModal(const QWidget* window) {
    return window && QApplication::activeModalWidget() == window && window->windowHandle() &&
           window->windowHandle()->isExposed();
}

// The modal window on top when it is a dialog titled `title` and on the screen, else null.
inline QDialog* topDialogTitled(const QString& title) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->windowTitle() == title && isTopModal(dialog) ? dialog : nullptr;
}

// Queues a click at `local` (the widget's centre when not given) of a shown widget.
inline void queueClickOn(const QWidget* widget, QPoint local = QPoint(-1, -1)) {
    if (local == QPoint(-1, -1)) local = widget->rect().center();
    const QWidget* window = widget->window();
    queueClick(window->windowHandle(), widget->mapTo(window, local), widget->mapToGlobal(local));
}

}  // namespace testsupport
