/*
 * Shows the wait cursor for as long as a CWaitCursor lives, but only when a GUI application
 * exists; the destructor restores the cursor only if such an application still exists.
 */
#include "win/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
bool haveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

CWaitCursor::CWaitCursor() : m_bSet(haveGui()) {
    if (m_bSet) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
    if (m_bSet && haveGui()) QGuiApplication::restoreOverrideCursor();
}
