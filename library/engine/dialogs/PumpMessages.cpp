#include "engine/dialogs/PumpMessages.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {
bool g_bRunning = false;  // a run of this process is under way
}  // namespace

void PumpMessages() {
    if (!QCoreApplication::instance()) return;
    // Window-system input (keys, clicks, close requests) stays queued until
    // the run is over; paints, timers and posted events are handled now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CRunGuard::CRunGuard() : m_bEntered(!g_bRunning) { g_bRunning = true; }

CRunGuard::~CRunGuard() {
    if (m_bEntered) g_bRunning = false;
}

bool CRunGuard::IsRunning() { return g_bRunning; }
