#include <QAccessible>
#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WindowSystemQueue.h"
#include "engine/dialogs/CaptionFrame.h"
#include "engine/dialogs/MessageDlg.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"
#include "engine/dialogs/TextProgressCtrl.h"
#include "win/dialogunits.h"
#include "win/linebreaks.h"
#include "win/waitcursor.h"

namespace {

using testsupport::Queue;

QString labelText(const QDialog* window, const char* id) { return window->findChild<QLabel*>(id)->text(); }

int bar(const CStatusDlg& dlg, int& lower, int& upper) {
    dlg.GetProgressCtrl()->GetRange(lower, upper);
    return dlg.GetProgressCtrl()->GetPos();
}

// A window that counts the input it gets and its paints.
class InputCounter : public QWidget {
public:
    int keys = 0;
    int clicks = 0;
    int paints = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Shows a window and handles events until the window system has put it on the screen.
void showExposed(QWidget& widget) {
    widget.show();
    for (int i = 0; i < 100 && !widget.windowHandle()->isExposed(); ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(widget.windowHandle()->isExposed());
}

// The event loop's next turn: what the window system queued is read and handled.
void deliverQueuedInput() {
    QCoreApplication::eventDispatcher()->wakeUp();
    QCoreApplication::processEvents();
}

// Runs `inspect` on the first modal window of type Window once it is the
// active window, from inside its own loop.
template <class Window>
void whenActive(std::function<void(Window*)> inspect) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window || QApplication::activeWindow() != window) return;
        timer->stop();
        timer->deleteLater();
        inspect(window);
    });
    timer->start();
}

}  // namespace

TEST(StatusDlg, ShowsTheTextsOnItsControls) {
    CStatusDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_nTotal = 3;
    dlg.ShowWindow();
    const QDialog* window = dlg.GetWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "");
    EXPECT_EQ(labelText(window, "4005"), "");  // the template texts are never seen
    EXPECT_EQ(labelText(window, "4006"), "");

    dlg.UpdateStatus(1, 1, "a.txt");
    EXPECT_EQ(labelText(window, "4005"), "ステップ １／２：　比較処理");
    EXPECT_EQ(labelText(window, "4006"), "処理状況　1／3　（処理済み／比較元対象ファイル数）");
    EXPECT_EQ(labelText(window, "4007"), "a.txt");
    EXPECT_EQ(dlg.GetProgressCtrl()->GetWindowText(), "33%");
    const QStringList texts = [&] {
        QStringList t;
        for (const QLabel* l : window->findChildren<QLabel*>()) t << l->text();
        return t;
    }();
    EXPECT_TRUE(texts.contains("現在処理中のファイル　："));
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.GetWindow(), nullptr);
}

TEST(StatusDlg, FirstUpdateOfStepTwoRestartsTheBar) {
    CStatusDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_nTotal = 3;
    dlg.ShowWindow();
    int lower, upper;
    dlg.UpdateStatus(3, 1, "c.txt");
    EXPECT_EQ(bar(dlg, lower, upper), 3);

    dlg.m_nTotal = 5;  // the workbook step counts other items
    dlg.UpdateStatus(2, 1, "b.txt");
    EXPECT_EQ(bar(dlg, lower, upper), 2);
    EXPECT_EQ(upper, 3);  // step 1 never resets the range
    dlg.UpdateStatus(1, 2, "a.txt");
    EXPECT_EQ(bar(dlg, lower, upper), 1);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 5);
    dlg.UpdateStatus(2, 2, "b.txt");
    EXPECT_EQ(bar(dlg, lower, upper), 2);
}

TEST(StatusDlg, TotalAbove65535KeepsACorrectBar) {
    CStatusDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_nTotal = 70000;
    dlg.ShowWindow();
    CTextProgressCtrl* ctrl = dlg.GetProgressCtrl();
    ctrl->SetBarColor(Qt::red);
    EXPECT_EQ(ctrl->SetBkColor(Qt::white).isValid(), true);
    dlg.UpdateStatus(17500, 1, "x.txt");
    int lower, upper;
    EXPECT_EQ(bar(dlg, lower, upper), 17500);
    EXPECT_EQ(upper, 70000);

    // A quarter of the bar is drawn: red at 15 % of the width, white at 85 %.
    const QImage image = ctrl->grab().toImage();
    const int y = image.height() / 2;
    EXPECT_EQ(image.pixelColor(image.width() * 15 / 100, y), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(image.width() * 85 / 100, y), QColor(Qt::white));
    EXPECT_NEAR(ctrl->BarEnd(), ctrl->contentsRect().width() / 4, 2);
}

// A minimised window included: nothing would bring it back while the run
// holds the program's other windows.
TEST(StatusDlg, EscCloseRequestsAndMinimisingLeaveTheWindowUpWhileTheRunGoesOn) {
    CStatusDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_nTotal = 2;
    dlg.ShowWindow();
    QDialog* window = dlg.GetWindow();
    testsupport::queueKey(window->windowHandle(), Qt::Key_Escape);
    Queue::handleCloseEvent<Queue::AsynchronousDelivery>(window->windowHandle());
    deliverQueuedInput();
    EXPECT_TRUE(window->isVisible());
    window->close();
    window->reject();
    EXPECT_TRUE(window->isVisible());

    Queue::handleWindowStateChanged<Queue::SynchronousDelivery>(window->windowHandle(), Qt::WindowMinimized);
    ASSERT_TRUE(window->isMinimized());
    PumpMessages();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->windowHandle()->windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(window->isVisible());

    dlg.UpdateStatus(2, 1, "b.txt");
    EXPECT_EQ(dlg.GetWindow(), window);
    EXPECT_EQ(labelText(window, "4007"), "b.txt");
    EXPECT_TRUE(window->isVisible());
}

// The window manager draws no frame (openbox would put minimise, maximise
// and close on it whatever the window asks): the window's own caption bar,
// blank and without buttons, lies above the template's client area.
TEST(StatusDlg, HasABlankCaptionBarWithoutButtonsAndIsOnScreenWhenShown) {
    CStatusDlg dlg;
    ASSERT_TRUE(dlg.Create());
    QDialog* window = dlg.GetWindow();
    PaintCounter painted;
    window->installEventFilter(&painted);
    dlg.m_nTotal = 3;
    dlg.ShowWindow();
    // Drawn before the run goes on to its first (perhaps long) pair.
    EXPECT_TRUE(window->windowHandle()->isExposed());
    EXPECT_GT(painted.paints, 0);
    window->removeEventFilter(&painted);

    EXPECT_EQ(window->windowTitle(), "");
    EXPECT_EQ(window->windowHandle()->title().trimmed(), "");  // not the application's name either
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_FALSE(flags & button) << std::hex << button;

    auto* frame = window->findChild<CCaptionFrame*>();
    ASSERT_NE(frame, nullptr);
    const QRect bar = frame->CaptionBar();
    const QRect client = frame->Client()->geometry();
    EXPECT_EQ(frame->geometry(), window->rect());
    EXPECT_EQ(client.size(), win::DialogUnits(window->font()).Map(0, 0, 324, 151).size());
    EXPECT_GE(bar.height(), window->fontMetrics().height());
    EXPECT_EQ(bar.width(), client.width());
    EXPECT_LT(bar.bottom(), client.top());
    for (const QWidget* control : frame->Client()->findChildren<QWidget*>())
        EXPECT_TRUE(frame->Client()->rect().contains(control->geometry())) << control->objectName().toStdString();

    // Drawn, and blank from end to end: no button, no text on it.
    const QImage drawn = window->grab().toImage();
    const int y = bar.center().y();
    const QColor colour = drawn.pixelColor(bar.center().x(), y);
    for (int x = bar.left() + 2; x < bar.right() - 2; ++x) ASSERT_EQ(drawn.pixelColor(x, y), colour) << x;
    EXPECT_NE(colour, drawn.pixelColor(client.center()));
}

// The caption bar is drawn as the window manager draws an active or an
// inactive window's (a box above the window takes the activation), and is
// drawn again when that changes.
TEST(StatusDlg, CaptionBarFollowsTheWindowsActivation) {
    CStatusDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_nTotal = 3;
    dlg.ShowWindow();
    QDialog* window = dlg.GetWindow();
    auto* frame = window->findChild<CCaptionFrame*>();
    ASSERT_NE(frame, nullptr);
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    const QPoint inBar = frame->CaptionBar().center();
    const QColor active = window->grab().toImage().pixelColor(inBar);

    PaintCounter painted;
    frame->installEventFilter(&painted);
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
    EXPECT_GT(painted.paints, 0);
    const QColor inactive = window->grab().toImage().pixelColor(inBar);
    EXPECT_NE(inactive, active);

    painted.paints = 0;
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    EXPECT_GT(painted.paints, 0);
    EXPECT_EQ(window->grab().toImage().pixelColor(inBar), active);
    frame->removeEventFilter(&painted);
}

TEST(MessageDlg, ShowsTheThreeLinesThroughTheSeam) {
    testsupport::ModalRecorder recorder;
    CMessageDlg dlg;
    dlg.SetMessages("Normally Terminated", "Some Difference", "  2/ 10");
    dlg.DoModal();
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].kind, win::ModalRequest::Kind::Dialog);
    EXPECT_EQ(recorder.seen[0].caption, "Message");
    EXPECT_EQ(recorder.seen[0].text, "Normally Terminated\nSome Difference\n  2/ 10");
}

TEST(MessageDlg, SecondLineInTheWiderStaticOkEndsIt) {
    bool seen = false;
    const win::ModalHandler previous = win::setModalHandler([&](const win::ModalRequest& request) {
        QDialog* dialog = request.dialog;
        seen = true;
        EXPECT_GT(dialog->findChild<QLabel*>("9002")->width(), dialog->findChild<QLabel*>("9001")->width());
        QPushButton* ok = dialog->findChild<QPushButton*>();
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_TRUE(ok->isDefault());
        ok->click();
        return dialog->result();
    });
    CMessageDlg dlg;
    dlg.SetMessages("a", "b", "c");
    EXPECT_EQ(dlg.DoModal(), int(QDialog::Accepted));
    EXPECT_TRUE(seen);
    win::setModalHandler(previous);
}

TEST(MessageDlg, OpensCentredOverTheMainWindowWithTheArrowCursor) {
    QMainWindow main;
    main.resize(400, 300);
    for (const QPoint& at : {QPoint(0, 0), QPoint(380, 280)}) {  // on the 800 x 600 screen
        main.move(at);
        showExposed(main);
        CWaitCursor wait;  // the run's caller waits
        {
            // As at the end of a run: the progress window, the active one, is gone.
            CStatusDlg progress;
            ASSERT_TRUE(progress.Create());
            progress.ShowWindow();
            progress.DestroyWindow();
        }
        EXPECT_EQ(QApplication::activeWindow(), nullptr);
        bool seen = false;
        whenActive<QDialog>([&](QDialog* dialog) {
            seen = true;
            EXPECT_EQ(dialog->windowHandle()->transientParent(), main.windowHandle());
            EXPECT_LE((dialog->geometry().center() - main.geometry().center()).manhattanLength(), 2);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            dialog->findChild<QPushButton*>()->click();
        });
        CMessageDlg dlg;
        dlg.SetMessages("Normally Terminated", "No Differnece", "  0/  0");
        dlg.DoModal();
        EXPECT_TRUE(seen);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);  // back until the caller ends it
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
}

struct ResultLinesCase {
    const char* name;
    QString line1;
    QString line2;
    QString line3;
    bool templateSize;  // all three fit their statics
};
void PrintTo(const ResultLinesCase& c, std::ostream* out) { *out << c.name; }

class ResultDialogLines : public ::testing::TestWithParam<ResultLinesCase> {};

// About 300 characters, as network paths run.
QString LongFolder() { return QStringLiteral("/srv/share/") + QStringLiteral("evidence-folder/").repeated(18) + "data/"; }
QString LongName() { return QStringLiteral("/data/") + QString(280, u'x') + QStringLiteral("/Defer/"); }

TEST_P(ResultDialogLines, AreShownWholeWithinTheScreen) {
    const ResultLinesCase& c = GetParam();
    QMainWindow main;
    main.resize(400, 300);
    showExposed(main);
    bool seen = false;
    whenActive<QDialog>([&](QDialog* dialog) {
        seen = true;
        const QRect screen = dialog->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(dialog->frameGeometry()));
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());  // not resizable
        const QString lines[] = {c.line1, c.line2, c.line3};
        const char* ids[] = {"9001", "9002", "9003"};
        int bottom = 0;
        for (int i = 0; i < 3; ++i) {
            auto* label = dialog->findChild<QLabel*>(ids[i]);
            EXPECT_EQ(label->text(), lines[i]);  // as worded
            // Assistive tools read it as worded too, without the break marks.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), lines[i]) << ids[i];
            EXPECT_TRUE(dialog->rect().contains(label->geometry())) << ids[i];
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << ids[i];
            // Every line of it within the label's width.
            EXPECT_LE(label->fontMetrics()
                          .boundingRect(QRect(0, 0, label->width(), QWIDGETSIZE_MAX), Qt::TextWordWrap,
                                        win::WithLineBreaks(lines[i]))
                          .width(),
                      label->width())
                << ids[i];
            EXPECT_GE(label->y(), bottom) << ids[i];  // below the line before
            bottom = label->geometry().bottom();
        }
        auto* ok = dialog->findChild<QPushButton*>();
        EXPECT_GT(ok->y(), bottom);
        EXPECT_TRUE(dialog->rect().contains(ok->geometry()));
        if (c.templateSize) {
            const win::DialogUnits units(dialog->font());
            EXPECT_EQ(dialog->size(), units.Map(0, 0, 172, 74).size());
        }
        ok->click();
    });
    CMessageDlg dlg;
    dlg.SetMessages(c.line1, c.line2, c.line3);
    EXPECT_EQ(dlg.DoModal(), int(QDialog::Accepted));
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultDialogLines,
    ::testing::Values(
        ResultLinesCase{"Short", "Normally Terminated", "No Differnece", "  0/  0", true},
        ResultLinesCase{"LongFolders", "Abnormally Terminated",
                        QStringLiteral("比較元フォルダ(") + LongFolder() + QStringLiteral(")を読み込めません(アクセス権がありません)"),
                        "  0/  0", false},
        ResultLinesCase{"LongNameInTheThirdLine", "Normally Terminated", "Some Difference",
                        QStringLiteral("結果フォルダ(") + LongName() + QStringLiteral(")を確認してください"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunGuard, InputToTheProgramsWindowsDuringARunIsDroppedNotReplayed) {
    InputCounter main;
    main.resize(200, 100);
    showExposed(main);
    const QPointF inMain(10, 10);
    {
        CRunGuard run;
        CStatusDlg dlg;
        ASSERT_TRUE(dlg.Create());
        dlg.m_nTotal = 2;
        dlg.ShowWindow();
        testsupport::queueKey(main.windowHandle(), Qt::Key_A, "a");
        testsupport::queueClick(main.windowHandle(), inMain, main.mapToGlobal(inMain));
        Queue::handleCloseEvent<Queue::AsynchronousDelivery>(main.windowHandle());
        main.update();
        const int paints = main.paints;
        dlg.UpdateStatus(1, 1, "a.txt");
        PumpMessages();
        EXPECT_EQ(main.keys, 0);
        EXPECT_EQ(main.clicks, 0);
        EXPECT_TRUE(main.isVisible());
        EXPECT_GT(main.paints, paints);  // windows still repaint

        // The progress window takes its own keys, but Esc does not close it and the
        // run goes on; the other windows still take nothing.
        testsupport::queueKey(dlg.GetWindow()->windowHandle(), Qt::Key_Escape);
        PumpMessages();
        EXPECT_TRUE(dlg.GetWindow()->isVisible());
        testsupport::queueKey(main.windowHandle(), Qt::Key_B, "b");
        testsupport::queueClick(main.windowHandle(), inMain, main.mapToGlobal(inMain));
        dlg.UpdateStatus(2, 1, "b.txt");
        PumpMessages();
        EXPECT_EQ(main.keys, 0);
        EXPECT_EQ(main.clicks, 0);
        EXPECT_EQ(dlg.GetProgressCtrl()->GetWindowText(), "100%");
    }
    deliverQueuedInput();
    EXPECT_EQ(main.keys, 0);  // nothing of the run's time comes back
    EXPECT_EQ(main.clicks, 0);
    EXPECT_TRUE(main.isVisible());

    testsupport::queueKey(main.windowHandle(), Qt::Key_C, "c");
    deliverQueuedInput();
    EXPECT_EQ(main.keys, 1);  // after the run the window takes input again
}

TEST(RunGuard, ABoxDuringARunOpensAboveTheProgressWindowWithTheKeyboard) {
    CRunGuard run;
    CStatusDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_nTotal = 1;
    dlg.ShowWindow();
    dlg.UpdateStatus(1, 1, "a.png");
    QWindow* progress = dlg.GetWindow()->windowHandle();
    bool seen = false;
    whenActive<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->windowHandle()->transientParent(), progress);  // owned by the progress window
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);    // so above it
        EXPECT_EQ(QApplication::activeModalWidget(), box);
        testsupport::queueKey(box->windowHandle(), Qt::Key_Return);  // the keyboard answers it
    });
    EXPECT_EQ(MessageBoxW(nullptr, "Workbookの追加に失敗しました", "MO-BRIX", MB_OK | MB_ICONHAND), IDOK);
    EXPECT_TRUE(seen);
}

TEST(RunGuard, OnlyTheOuterRunIsEntered) {
    EXPECT_FALSE(CRunGuard::IsRunning());
    {
        CRunGuard outer;
        EXPECT_TRUE(outer.IsEntered());
        CRunGuard inner;
        EXPECT_FALSE(inner.IsEntered());
        EXPECT_TRUE(CRunGuard::IsRunning());
    }
    EXPECT_FALSE(CRunGuard::IsRunning());
    CRunGuard next;
    EXPECT_TRUE(next.IsEntered());
}
