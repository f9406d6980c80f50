/*
 * Implements the application object and registers it in a file-scope pointer, so that free
 * functions such as AfxGetMainWnd can reach it. Run drives InitInstance, the Qt event loop and
 * then teardown. ProcessShellCommand creates the document and frame in that order and only then
 * publishes the frame as the main window. Profile integers are DWORD values under the current
 * user's registry key, built from m_strRegistryKey.
 */
#include "MOBRIXApp.h"

#include <QApplication>

#include "AboutDlg.h"
#include "MOBRIXDoc.h"
#include "MainFrame.h"
#include "PlaceholderView.h"
#include "SelectProjectDlg.h"
#include "com/objbase.h"
#include "com/registry.h"
#include "common/InitData.h"
#include "ShellLog.h"
#include "win/modal.h"
#include "win/strings.h"

namespace {
// Set by the constructor and cleared only by the destructor of the same object.
CMOBRIXApp* theApp = nullptr;

// Points into the string's UTF-16 buffer, so it is valid only while that string lives. The
// temporaries passed here last to the end of each registry call.
LPCWSTR W(const QString& text) { return reinterpret_cast<LPCWSTR>(text.utf16()); }
}  // namespace

CMOBRIXApp::CMOBRIXApp()
    : m_viewFactory([](CMOBRIXDoc* document, QWidget* parent) -> CDocumentView* {
          // The default view; SetViewFactory can replace it before start-up creates the frame.
          return new CPlaceholderView(document, parent);
      }) {
    theApp = this;
}

CMOBRIXApp::~CMOBRIXApp() {
    // Also tears down frame and document when Run was never used.
    CloseDocument();
    if (theApp == this) theApp = nullptr;
}

CMOBRIXApp* CMOBRIXApp::Instance() { return theApp; }

QWidget* AfxGetMainWnd() {
    CMOBRIXApp* app = CMOBRIXApp::Instance();
    return app ? app->MainFrame() : nullptr;
}

int CMOBRIXApp::Run() {
    int result = 0;
    if (InitInstance()) result = QApplication::exec();
    // Frame and document go before ExitInstance, which uninitialises OLE.
    CloseDocument();
    const int exitCode = ExitInstance();
    // A nonzero event-loop result wins; ExitInstance here always answers 0.
    return result ? result : exitCode;
}

BOOL CMOBRIXApp::InitInstance() {
    try {
        // Common controls: Qt's widgets need no initialisation.
        Trace("CMOBRIXApp::InitInstance_InitCommonControlsEx");
        if (FAILED(OleInitialize(nullptr))) {
            win::AppMessageBox(100, MB_OK);
            return FALSE;
        }
        // Set only after success, so ExitInstance uninitialises OLE only when it was initialised.
        m_bOleInitialized = true;
        // Control hosting, taskbar interaction and rich edit have no counterpart here.
        Trace("CMOBRIXApp::InitInstance_AfxEnableControlContainer");
        // The profile lies under the registry key (m_strRegistryKey). The recent-file list and the context-menu, keyboard and tooltip managers
        // have no counterpart; no menu shows a recent-file list.
        Trace("CMOBRIXApp::InitInstance_LoadStdProfileSettings");
        // Command-line arguments are ignored: the program always starts
        // through the project selection.
        CMBXInitData::LoadFile();
        // Kept for ExitInstance, which writes it back into the settings before saving the file.
        m_strLogLevel = GetLogLevel();

        CSelectProjectDlg dialog;
        dialog.m_strProjectDirectory = CMBXInitData::GetProjectDirectory();
        dialog.m_strProjectName = CMBXInitData::GetProjectName();
        // Cancelling the project selection ends start-up; the chosen folder and name are stored
        // only on IDOK. Run still calls ExitInstance, so the settings file is written either way.
        if (win::execModal(dialog) != IDOK) return FALSE;
        CMBXInitData::SetProjectDirectory(dialog.m_strProjectDirectory);
        CMBXInitData::SetProjectName(dialog.m_strProjectName);

        if (!ProcessShellCommand()) return FALSE;
        m_pMainWnd->show();
        Trace("CMOBRIXApp::InitInstance");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CMOBRIXApp::InitInstance", error);
    }
    return FALSE;
}

BOOL CMOBRIXApp::ProcessShellCommand() {
    m_pDocument = std::make_unique<CMOBRIXDoc>();
    m_pFrame = std::make_unique<CMainFrame>(*this, *m_pDocument, m_viewFactory);
    // A nonzero OnCreate means the frame failed. Either failure destroys both objects.
    if (m_pFrame->OnCreate() != 0 || !m_pDocument->OnNewDocument()) {
        CloseDocument();
        return FALSE;
    }
    // The view binds to the project before UpdateCommands, so command states reflect the view's
    // HandlesCommand.
    m_pFrame->View()->OnInitialUpdate();
    m_pFrame->UpdateCommands();
    // Published last, so AfxGetMainWnd is null throughout start-up. A failed OnNewDocument
    // therefore closes no window here and simply makes start-up fail.
    m_pMainWnd = m_pFrame.get();
    return TRUE;
}

void CMOBRIXApp::OnFileNew() {
    if (!m_pDocument || !m_pFrame) return;
    // A view answering IDCANCEL leaves the current project and page untouched.
    if (!m_pDocument->SaveModified()) return;
    if (!m_pDocument->OnNewDocument()) return;
    m_pFrame->View()->OnInitialUpdate();
    m_pFrame->UpdateCommands();
}

void CMOBRIXApp::CloseDocument() {
    // The pointer is cleared first so that it never refers to a destroyed frame. The frame goes
    // before the document because the frame's view refers to the document.
    m_pMainWnd = nullptr;
    m_pFrame.reset();
    m_pDocument.reset();
}

int CMOBRIXApp::ExitInstance() {
    if (m_bOleInitialized) OleUninitialize();
    m_bOleInitialized = false;
    theInitData.m_strLogLevel = m_strLogLevel;
    CMBXInitData::SaveFile();
    return 0;
}

void CMOBRIXApp::PreLoadState() {
    try {
        // The edit popup (menu 119, named by string 306) is shown by no window.
        Trace("CMOBRIXApp::PreLoadState");
    } catch (const std::exception& error) {
        LogCaught("CMOBRIXApp::PreLoadState", error);
    }
}

void CMOBRIXApp::OnAppAbout() {
    try {
        CAboutDlg dialog(AfxGetMainWnd());
        win::execModal(dialog);
        Trace("CMOBRIXApp::OnAppAbout");
    } catch (const std::exception& error) {
        LogCaught("CMOBRIXApp::OnAppAbout", error);
    }
}

QString CMOBRIXApp::ProfileKey(const QString& section) const {
    return QStringLiteral("Software\\") + m_strRegistryKey + QStringLiteral("\\MO-BRIX\\") + section;
}

UINT CMOBRIXApp::GetProfileInt(const QString& section, const QString& entry, UINT defaultValue) const {
    HKEY key = nullptr;
    // A missing key gives the default.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, W(ProfileKey(section)), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return defaultValue;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG rc = RegQueryValueExW(key, W(entry), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Any failed read, including a value too large for a DWORD, or a type other than REG_DWORD
    // gives the default.
    return rc == ERROR_SUCCESS && type == REG_DWORD ? value : defaultValue;
}

BOOL CMOBRIXApp::WriteProfileInt(const QString& section, const QString& entry, UINT value) const {
    HKEY key = nullptr;
    // Creates any missing keys along the path; a non-volatile key keeps the value across restarts.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, W(ProfileKey(section)), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    const DWORD data = value;
    const LONG rc = RegSetValueExW(key, W(entry), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}
