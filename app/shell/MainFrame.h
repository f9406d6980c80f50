// The main window: hosts the view, carries the menu bar (menu 128), the
// toolbar (129) and the status bar (pane 0 and the Caps, Num and Scroll Lock
// indicators), applies the stored look at creation and writes it back.
// The view fills the client area and scrolls what does not fit itself; the
// frame's first size shows the view's whole form (its size hint) where the
// screen allows (FrameSize).
// The bars' layout is never stored or restored: they come up in their
// built-in places at every start.
#pragma once

#include <QMainWindow>
#include <map>

#include "MOBRIXApp.h"
#include "com/types.h"

class QAction;
class QLabel;
class QMenuBar;
class QStatusBar;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CMOBRIXApp& app, CMOBRIXDoc& document, const CMOBRIXApp::ViewFactory& viewFactory);
    ~CMainFrame() override;

    // -1 when a bar cannot be built (the frame is then unusable), else 0.
    int OnCreate();
    // Applies a look identifier and writes it to the profile ("ApplicationLook").
    void OnApplicationLook(UINT id);
    // Sets the text of pane 0.
    void ResetStatusbar(const QString& text);

    CDocumentView* View() const { return m_pView; }
    QAction* Command(UINT id) const;
    QString PaneText() const;
    // Enables the view's commands as the view answers.
    void UpdateCommands();

    QMenuBar* m_wndMenuBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QStatusBar* m_wndStatusBar = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddCommand(UINT id, const QString& text, const QKeySequence& shortcut = {});
    void BuildMenuBar();
    void BuildToolBar();
    void BuildStatusBar();
    void SizeToForm();
    void OnTitleChanged(const QString& title);

    CMOBRIXApp& m_app;
    CMOBRIXDoc& m_document;
    CDocumentView* m_pView = nullptr;
    std::map<UINT, QAction*> m_commands;
    QLabel* m_pPane0 = nullptr;
};
