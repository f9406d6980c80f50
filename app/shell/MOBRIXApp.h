// The program's application object: brings the program up in a fixed order
// (OLE, settings file, project selection, document with frame and view, main
// window) and takes it down again (frame and document, OLE, settings file).
// It holds the log level for the next start and the main frame's look.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "com/types.h"

class QWidget;
class CMainFrame;
class CMOBRIXDoc;
class CDocumentView;

class CMOBRIXApp {
public:
    // Makes the view of the document template; the navigation view plugs in here.
    using ViewFactory = std::function<CDocumentView*(CMOBRIXDoc*, QWidget*)>;

    CMOBRIXApp();
    ~CMOBRIXApp();
    CMOBRIXApp(const CMOBRIXApp&) = delete;
    CMOBRIXApp& operator=(const CMOBRIXApp&) = delete;

    // The one application object of this process, or null.
    static CMOBRIXApp* Instance();

    // InitInstance, the event loop when it answered TRUE, the closing of
    // frame and document, then ExitInstance (also after a failed start).
    int Run();
    BOOL InitInstance();
    int ExitInstance();
    // Destroys frame, view and document: the view's references go first.
    void CloseDocument();

    void PreLoadState();
    void OnAppAbout();
    // ID_FILE_NEW after start-up: re-reads the project into a new object.
    void OnFileNew();

    // The profile of the program: HKCU\Software\<registry key>\MO-BRIX\<section>.
    UINT GetProfileInt(const QString& section, const QString& entry, UINT defaultValue) const;
    BOOL WriteProfileInt(const QString& section, const QString& entry, UINT value) const;

    CMainFrame* MainFrame() const { return m_pMainWnd; }
    CMOBRIXDoc* Document() const { return m_pDocument.get(); }
    void SetViewFactory(ViewFactory factory) { m_viewFactory = std::move(factory); }

    QString m_strLogLevel;
    UINT m_nAppLook = 0;
    BOOL m_bHiColorIcons = TRUE;

private:
    // The new-document command of start-up: document, frame with its view,
    // OnNewDocument, the view's initial update.
    BOOL ProcessShellCommand();
    QString ProfileKey(const QString& section) const;

    const QString m_strRegistryKey = QStringLiteral("アプリケーション ウィザードで生成されたローカル アプリケーション");
    ViewFactory m_viewFactory;
    std::unique_ptr<CMOBRIXDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pFrame;
    CMainFrame* m_pMainWnd = nullptr;  // the frame once start-up made it the main window
    bool m_bOleInitialized = false;
};

// The application's main window, or null (during start-up, in a test).
QWidget* AfxGetMainWnd();
