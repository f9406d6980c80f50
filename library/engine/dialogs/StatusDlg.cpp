#include "engine/dialogs/StatusDlg.h"

#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "win/dialogunits.h"
#include "engine/dialogs/CaptionFrame.h"
#include "engine/dialogs/TextProgressCtrl.h"

namespace {

// How long ShowWindow waits for the window system to put the window on the screen.
constexpr int kExposeWaitMs = 1000;

// Ends `loop` once `window` is on the screen.
class ExposeWatcher : public QObject {
public:
    ExposeWatcher(QWindow& window, QEventLoop& loop) : m_window(window), m_loop(loop) {
        m_window.installEventFilter(this);
    }
    ~ExposeWatcher() override { m_window.removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && m_window.isExposed()) m_loop.quit();
        return false;
    }

private:
    QWindow& m_window;
    QEventLoop& m_loop;
};

// A static of the template: its text at the top left, as given.
QLabel* label(QWidget* client, int id, const QRect& rect) {
    auto* l = new QLabel(client);
    if (id) l->setObjectName(QString::number(id));
    l->setGeometry(rect);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

// The window of template 4003: a caption bar without system menu and without
// buttons, drawn by the window itself (CaptionFrame.h), on top of the other
// windows. While it is shown it is modal: during a run it alone of the
// program's windows takes input, and boxes open above it (see PumpMessages.h
// and win/modal.h). It cannot be closed while the run goes on: Esc and the
// window manager's close requests (by its keys or menus) are ignored, and a
// minimised window is shown again; the run destroys it at its end.
class CStatusDlg::Window : public QDialog {
public:
    Window() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setFont(win::DialogFont(QStringLiteral("MS Shell Dlg"), 8));
        setWindowTitle(QString());
        setWindowModality(Qt::ApplicationModal);
        // Qt gives a window without title the application's name as caption;
        // a blank one keeps the caption empty.
        winId();
        windowHandle()->setTitle(QStringLiteral(" "));
        const win::DialogUnits units(font());
        QWidget* client = (new CCaptionFrame(*this, units.Map(0, 0, 324, 151).size()))->Client();

        m_pProgress = new CTextProgressCtrl(client);
        m_pProgress->setObjectName(QStringLiteral("4003"));
        m_pProgress->setGeometry(units.Map(27, 78, 269, 23));
        // The template texts of the step and status are replaced by empty texts at once.
        m_pStep = label(client, 4005, units.Map(33, 36, 204, 14));
        m_pStatus = label(client, 4006, units.Map(32, 57, 265, 15));
        QLabel* caption = label(client, 0, units.Map(29, 111, 89, 14));
        caption->setText(QStringLiteral("現在処理中のファイル　："));
        m_pFile = label(client, 4007, units.Map(126, 111, 166, 14));
    }

    // Esc, and a close request too: QDialog's closeEvent rejects and keeps
    // the window open while it stays visible.
    void reject() override {}

    CTextProgressCtrl* m_pProgress;
    QLabel* m_pStep;
    QLabel* m_pStatus;
    QLabel* m_pFile;

protected:
    // Minimised by the window manager (by its keys or menus): shown again at
    // once, as nothing else would bring it back while the run holds the
    // program's other windows.
    void changeEvent(QEvent* event) override {
        QDialog::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isMinimized()) return;
                setWindowState(windowState() & ~Qt::WindowMinimized);
                show();
                raise();
                activateWindow();
            },
            Qt::QueuedConnection);
    }
};

CStatusDlg::CStatusDlg() = default;
CStatusDlg::~CStatusDlg() = default;

BOOL CStatusDlg::Create() {
    if (!win::HaveWidgets()) return FALSE;
    m_pWindow = std::make_unique<Window>();
    UpdateData();
    return TRUE;
}

void CStatusDlg::ShowWindow() {
    if (!m_pWindow) return;
    ResetBar();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_pWindow->move(screen->availableGeometry().center() - m_pWindow->rect().center());
    m_pWindow->show();
    m_pWindow->raise();
    m_pWindow->activateWindow();
    WaitUntilOnScreen();
}

void CStatusDlg::WaitUntilOnScreen() {
    // The run holds the thread from here on: a window the window system has
    // not put on the screen yet would stand empty until the first pair is
    // compared. Painting follows the exposure at once.
    QWindow* window = m_pWindow->windowHandle();
    if (!window || window->isExposed()) return;
    QEventLoop loop;
    const ExposeWatcher watcher(*window, loop);
    QTimer::singleShot(kExposeWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void CStatusDlg::DestroyWindow() { m_pWindow.reset(); }

void CStatusDlg::UpdateStatus(int n, int step, const QString& file) {
    if (n == 1 && step == 2) ResetBar();
    m_strStatus = QStringLiteral("処理状況　") + QString::number(n) + QStringLiteral("／") + QString::number(m_nTotal) +
                  (step == 1 ? QStringLiteral("　（処理済み／比較元対象ファイル数）")
                             : QStringLiteral("　（処理済み／対象ファイル数）"));
    if (step == 1) m_strStep = QStringLiteral("ステップ １／２：　比較処理");
    if (step == 2) m_strStep = QStringLiteral("ステップ ２／２：　結果ファイル出力");
    // Truncated toward zero: 29 of 100 gives 28, as 29.0 / 100 * 100 lies just below 29.
    const double percent = m_nTotal > 0 ? double(n) / double(m_nTotal) * 100.0 : 0.0;
    m_strPercent = QString::number(static_cast<long long>(percent)) + u'%';
    m_strFile = file;
    if (m_pWindow) {
        m_pWindow->m_pProgress->SetPos(n);
        m_pWindow->m_pProgress->SetWindowText(m_strPercent);
    }
    UpdateData();
}

QDialog* CStatusDlg::GetWindow() const { return m_pWindow.get(); }

CTextProgressCtrl* CStatusDlg::GetProgressCtrl() const { return m_pWindow ? m_pWindow->m_pProgress : nullptr; }

void CStatusDlg::ResetBar() {
    if (!m_pWindow) return;
    m_pWindow->m_pProgress->SetRange(0, m_nTotal);
    m_pWindow->m_pProgress->SetPos(0);
}

void CStatusDlg::UpdateData() {
    if (!m_pWindow) return;
    m_pWindow->m_pStep->setText(m_strStep);
    m_pWindow->m_pStatus->setText(m_strStatus);
    m_pWindow->m_pFile->setText(m_strFile);
}
