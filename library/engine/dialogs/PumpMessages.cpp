#include "engine/dialogs/PumpMessages.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace {

bool IsUserInput(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        return event.spontaneous();  // the window system's close request, not a close by the program
    default:
        return false;
    }
}

// Whether `window`, or a window it belongs to, is modal.
bool IsModal(const QWidget* window) {
    for (; window; window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        if (window->isModal()) return true;
    return false;
}

bool IsModal(const QWindow* window) {
    for (const QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) return IsModal(top);
    for (; window; window = window->transientParent())
        if (window->modality() != Qt::NonModal) return true;
    return false;
}

// Whether input to `receiver` may be handled during a run: it belongs to a
// modal window. An object outside any window (an action of the main
// window's menu reached by its shortcut) takes none.
bool TakesInputDuringRun(QObject* receiver) {
    for (QObject* object = receiver; object; object = object->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(object)) return IsModal(widget->window());
        if (auto* window = qobject_cast<QWindow*>(object)) return IsModal(window);
    }
    return false;
}

class RunInputGate : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!IsUserInput(*event) || TakesInputDuringRun(receiver)) return false;
        // Claimed, so that no shortcut is looked for; the key itself is dropped next.
        if (event->type() == QEvent::ShortcutOverride) event->accept();
        return true;
    }
};

bool g_bRunning = false;  // a run of this process is under way
std::unique_ptr<RunInputGate> g_pGate;

}  // namespace

void PumpMessages() {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::processEvents();
}

CRunGuard::CRunGuard() : m_bEntered(!g_bRunning) {
    if (!m_bEntered) return;
    g_bRunning = true;
    if (QCoreApplication* application = QCoreApplication::instance()) {
        g_pGate = std::make_unique<RunInputGate>();
        application->installEventFilter(g_pGate.get());
    }
}

CRunGuard::~CRunGuard() {
    if (!m_bEntered) return;
    g_bRunning = false;
    if (QCoreApplication* application = QCoreApplication::instance(); application && g_pGate)
        application->removeEventFilter(g_pGate.get());
    g_pGate.reset();
}

bool CRunGuard::IsRunning() { return g_bRunning; }
