#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/dialogs/MessageDlg.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"
#include "engine/dialogs/TextProgressCtrl.h"

// Qt's queue of window-system input, whose header is not installed here:
// events put in it arrive as a user's clicks and keys do.
class QWindowSystemInterface {
public:
    struct AsynchronousDelivery;
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                               const QString& text = QString(), bool autorepeat = false, ushort count = 1);
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};
using Queue = QWindowSystemInterface;

namespace {

QString labelText(const QDialog* window, const char* id) { return window->findChild<QLabel*>(id)->text(); }

int bar(const CStatusDlg& dlg, int& lower, int& upper) {
    dlg.GetProgressCtrl()->GetRange(lower, upper);
    return dlg.GetProgressCtrl()->GetPos();
}

class KeyCounter : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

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

TEST(StatusDlg, EscAndCloseHideTheWindowAndTheRunGoesOn) {
    CStatusDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_nTotal = 2;
    dlg.ShowWindow();
    QDialog* window = dlg.GetWindow();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &esc);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dlg.GetWindow(), window);

    dlg.UpdateStatus(2, 1, "b.txt");
    EXPECT_EQ(labelText(window, "4007"), "b.txt");
    EXPECT_FALSE(window->isVisible());

    dlg.ShowWindow();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dlg.GetWindow(), window);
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

TEST(PumpMessages, HoldsBackTheUsersInputUntilTheRunIsOver) {
    KeyCounter main;
    main.show();
    CStatusDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.m_nTotal = 1;
    dlg.ShowWindow();
    QCoreApplication::processEvents();

    Queue::handleKeyEvent<Queue::AsynchronousDelivery>(main.windowHandle(), QEvent::KeyPress, Qt::Key_A,
                                                       Qt::NoModifier, "a");
    Queue::handleCloseEvent<Queue::AsynchronousDelivery>(main.windowHandle());
    Queue::handleCloseEvent<Queue::AsynchronousDelivery>(dlg.GetWindow()->windowHandle());
    dlg.UpdateStatus(1, 1, "a.txt");
    PumpMessages();
    EXPECT_EQ(main.keys, 0);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(dlg.GetWindow()->isVisible());

    // Held back, not lost: the next wake-up of the event loop delivers them.
    QCoreApplication::eventDispatcher()->wakeUp();
    QCoreApplication::processEvents();
    EXPECT_EQ(main.keys, 1);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(dlg.GetWindow()->isVisible());  // the progress window only hides
    EXPECT_EQ(dlg.GetProgressCtrl()->GetWindowText(), "100%");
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
