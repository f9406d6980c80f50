/*
 * Hooks the Qt application's event delivery so that an exception escaping any event handler is
 * logged and shown once, and the program keeps running.
 */
#include "ShellApplication.h"

#include "ToolkitTranslations.h"
#include "com/comdef.h"
#include "common/Log.h"
#include "win/dialogunits.h"
#include "win/strings.h"

CShellApplication::CShellApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The title comes from the application's own string resource, so the window and message-box
    // titles match the program's name.
    setApplicationName(win::LoadResourceString(AFX_IDS_APP_TITLE));
    // Menus, bars and message boxes in the Japanese system font, the
    // toolkit's standard texts in Japanese.
    setFont(win::DialogFont(QStringLiteral("MS UI Gothic"), 9));
    LoadToolkitTranslations(*this);
}

bool CShellApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // Both exception kinds end in the same report; the event is then answered false, as if no
        // handler had taken it.
        Report(ExceptionMessage(error));
    } catch (const _com_error& error) {
        Report(QString::fromUtf16(error.ErrorMessage()));
    }
    return false;
}

void CShellApplication::Report(const QString& message) {
    WriteLog(QStringLiteral("E"), QStringLiteral("CMOBRIXApp::ProcessWndProcException\t") + message);
    // The "E" line is always written first; when a box is already showing, a further failure stops
    // here, so boxes never stack.
    if (m_bReporting) return;
    m_bReporting = true;
    win::AppMessageBox(message, MB_ICONEXCLAMATION);
    m_bReporting = false;
}
