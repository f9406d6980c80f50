/*
 * Builds the main window around one view and the document, and keeps its bars, title and closing
 * in step with them. The constructor reads the stored look, has the factory create the view,
 * registers it with the document and follows the document's title. OnCreate must then run once: it
 * applies the look, builds the menu bar before the toolbar (which takes its actions from
 * m_commands), enables the commands and sizes the frame. The menu, toolbar and shortcuts of a
 * command id share one QAction, so enabling it acts on all of them. Whether the frame may close is
 * left to the document's SaveModified.
 */
#include "MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

#include "DocumentView.h"
#include "FrameSize.h"
#include "Looks.h"
#include "MOBRIXDoc.h"
#include "ToolbarIcons.h"
#include "ShellLog.h"
#include "win/strings.h"
#include "win/waitcursor.h"

namespace {
const QString kWorkspace = QStringLiteral("Workspace");
const QString kApplicationLook = QStringLiteral("ApplicationLook");
constexpr UINT kDefaultLook = 210;
// The frame's size when the view has no form of its own (no size hint).
constexpr QSize kDefaultSize(1024, 720);
}  // namespace

CMainFrame::CMainFrame(CMOBRIXApp& app, CMOBRIXDoc& document, const CMOBRIXApp::ViewFactory& viewFactory)
    : m_app(app), m_document(document) {
    // The stored look, or 210 when the profile holds none; OnCreate applies it and
    // OnApplicationLook writes it back.
    m_app.m_nAppLook = m_app.GetProfileInt(kWorkspace, kApplicationLook, kDefaultLook);
    setWindowTitle(win::LoadResourceString(AFX_IDS_APP_TITLE));
    Trace("CMainFrame::PreCreateWindow");
    resize(kDefaultSize);
    // setCentralWidget below makes the frame own the view, so the view is deleted with the frame.
    m_pView = viewFactory(&m_document, this);
    setCentralWidget(m_pView);
    // Registered so the document's SaveModified can ask this view. The destructor removes it
    // again, and that body runs before QWidget deletes the frame's children, so the pointer is
    // still valid there.
    m_document.AddView(m_pView);
    connect(&m_document, &CMOBRIXDoc::titleChanged, this, &CMainFrame::OnTitleChanged);
    Trace("CMainFrame::LoadFrame_TRUE");
}

CMainFrame::~CMainFrame() { m_document.RemoveView(m_pView); }

// Order matters: the toolbar and UpdateCommands look commands up with operator[], which would
// insert null entries if BuildMenuBar had not filled m_commands first.
int CMainFrame::OnCreate() {
    OnApplicationLook(m_app.m_nAppLook);
    BuildMenuBar();
    BuildToolBar();
    BuildStatusBar();
    // The workspace is loaded: the bars restore nothing.
    m_app.PreLoadState();
    Trace("CMyMFCMenuBar::LoadState");
    Trace("CMyMFCToolBar::LoadState");
    UpdateCommands();
    // Sized last, once the bars exist, so the frame's size hint can include them.
    SizeToForm();
    Trace("CMainFrame::OnCreate");
    return 0;
}

void CMainFrame::SizeToForm() {
    ensurePolished();
    // With a valid view hint, the frame's own hint (view plus bars) is wanted; without one, the
    // 1024×720 default is used.
    const QSize wanted = m_pView->sizeHint().isValid() ? sizeHint() : kDefaultSize;
    const FrameSize first = FirstFrameSize(wanted, screen()->availableGeometry().size());
    resize(first.size);
    if (first.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

QAction* CMainFrame::AddCommand(UINT id, const QString& text, const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    // Part 0 of the command's prompt resource shows in pane 0 while the command is pointed at (see
    // event); part 1 becomes its tooltip.
    action->setStatusTip(win::PromptPart(id, 0));
    action->setToolTip(win::PromptPart(id, 1));
    addAction(action);  // its shortcut works wherever the focus is in the frame
    // One action per id: a second call with the same id would replace the map entry, while the old
    // action stays a child of the frame.
    m_commands[id] = action;
    return action;
}

QAction* CMainFrame::Command(UINT id) const {
    const auto it = m_commands.find(id);
    // find rather than operator[], so an unknown id returns null and adds nothing to the map.
    return it == m_commands.end() ? nullptr : it->second;
}

void CMainFrame::BuildMenuBar() {
    QAction* settings = AddCommand(ID_MBX_SET, QStringLiteral("MO-BRIX設定(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* open = AddCommand(ID_FILE_OPEN, QStringLiteral("プロジェクト選択(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* exit = AddCommand(ID_APP_EXIT, QStringLiteral("アプリケーションの終了(&X)"));
    QAction* about = AddCommand(ID_APP_ABOUT, QStringLiteral("バージョン情報 MO-BRIX(&A)..."));
    // New has no text and is in no menu or bar; its Ctrl+N shortcut, live because AddCommand adds
    // it to the frame, is the only way to reach it.
    QAction* fileNew = AddCommand(ID_FILE_NEW, QString(), QKeySequence(Qt::CTRL | Qt::Key_N));
    settings->setIcon(ToolbarIcon(ID_MBX_SET));
    open->setIcon(ToolbarIcon(ID_FILE_OPEN));
    about->setIcon(ToolbarIcon(ID_APP_ABOUT));

    for (UINT id : {ID_MBX_SET, ID_FILE_OPEN})
        connect(m_commands[id], &QAction::triggered, this, [this, id] {
            // The view is asked again when the command fires, because the enabled state is
            // refreshed only at creation and when the File menu opens.
            if (m_pView->HandlesCommand(id)) m_pView->OnCommand(id);
        });
    // Closing goes through closeEvent, so the document can still keep the window open.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    connect(about, &QAction::triggered, this, [this] { m_app.OnAppAbout(); });
    connect(fileNew, &QAction::triggered, this, [this] { m_app.OnFileNew(); });

    m_wndMenuBar = menuBar();
    QMenu* file = m_wndMenuBar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(settings);
    file->addAction(open);
    file->addSeparator();
    file->addAction(exit);
    QMenu* help = m_wndMenuBar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addAction(about);
    // Refreshes the enabled state just before the File menu is shown.
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
}

void CMainFrame::BuildToolBar() {
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("129"));
    m_wndToolBar->setIconSize(QSize(24, 24));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->setContentsMargins(1, 1, 1, 1);
    // These are the menu's QAction objects, so the shortcut, menu item and button are enabled
    // together.
    m_wndToolBar->addAction(m_commands[ID_MBX_SET]);
    m_wndToolBar->addAction(m_commands[ID_FILE_OPEN]);
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(m_commands[ID_APP_ABOUT]);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
}

void CMainFrame::BuildStatusBar() {
    m_wndStatusBar = statusBar();
    m_pPane0 = new QLabel(QStringLiteral("test"), m_wndStatusBar);
    m_pPane0->setObjectName(QStringLiteral("pane0"));
    m_pPane0->setTextFormat(Qt::PlainText);
    // Stretch 1 gives pane 0 all the width the indicators leave. It reads "test" until the first
    // status tip or ResetStatusbar.
    m_wndStatusBar->addWidget(m_pPane0, 1);
    // The lock state of the keyboard is not known to Qt: the indicators show
    // their names dimmed, as an indicator that is off.
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(QString::fromLatin1(indicator), m_wndStatusBar);
        pane->setObjectName(QString::fromLatin1(indicator));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // Sized to "SCRL", the widest of the three names, plus 12 pixels, so all three panes get
        // the same width.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        pane->setEnabled(false);
        m_wndStatusBar->addPermanentWidget(pane);
    }
}

void CMainFrame::UpdateCommands() {
    for (UINT id : {ID_MBX_SET, ID_FILE_OPEN}) m_commands[id]->setEnabled(m_pView->HandlesCommand(id));
}

void CMainFrame::OnApplicationLook(UINT id) {
    CWaitCursor wait;
    m_app.m_nAppLook = id;
    ApplyLook(LookFor(id));
    update();
    m_app.WriteProfileInt(kWorkspace, kApplicationLook, m_app.m_nAppLook);
    Trace("CMainFrame::OnApplicationLook");
}

void CMainFrame::ResetStatusbar(const QString& text) {
    m_pPane0->setText(text);
    // repaint paints at once instead of scheduling an update, so the text shows even while the
    // caller keeps the event loop busy.
    m_pPane0->repaint();
    Trace("CMainFrame::ResetStatusbar");
}

// Empty before BuildStatusBar has made pane 0.
QString CMainFrame::PaneText() const { return m_pPane0 ? m_pPane0->text() : QString(); }

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip && m_pPane0) {
        // A command's prompt while it is pointed at; the idle text after.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        m_pPane0->setText(tip.isEmpty() ? win::LoadResourceString(AFX_IDS_IDLEMESSAGE) : tip);
        // Consumed, so QMainWindow does not also show the tip as a temporary status-bar message
        // over pane 0.
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_document.SaveModified()) {
        // Ignoring the event keeps the frame open when a view cancels.
        event->ignore();
        return;
    }
    Trace("CMyMFCMenuBar::SaveState");
    Trace("CMyMFCToolBar::SaveState");
    event->accept();
}

void CMainFrame::OnTitleChanged(const QString& title) {
    // For example, the title "A" gives "A - " followed by the application title.
    setWindowTitle(title + QStringLiteral(" - ") + win::LoadResourceString(AFX_IDS_APP_TITLE));
}
