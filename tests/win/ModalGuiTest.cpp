// The modal seam's default handler with a QApplication: a real QMessageBox
// whose caption, icon, buttons and default come from the MB_ flags, and
// QDialog::exec for dialogs; the window a request opens over; the wait
// cursor put aside while a window of the seam is up.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <map>

#include "win/modal.h"
#include "win/waitcursor.h"

namespace {

// Runs `inspect` on the modal widget once it is shown.
void whenModalShown(std::function<void(QWidget*)> inspect) {
    // Polls every 10 ms for the active modal widget. The timer has no parent and deletes itself,
    // and inspect is copied into the slot, so it survives this call's return.
    auto timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            inspect(modal);
        }
    });
    timer->start();
}

// flags go in; icon, buttons and defaultButton are what the box must show; click is the button
// pressed, and answer is the ID MessageBoxW must then return.
struct BoxCase {
    UINT flags;
    QMessageBox::Icon icon;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton click;
    int answer;
};
// QMessageBox values cannot be printed, so an instance is named by its flags in hex.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << "flags 0x" << std::hex << c.flags; }

class ModalGuiBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ModalGuiBoxTest, MessageBoxIsMappedFromTheFlags) {
    const BoxCase& c = GetParam();
    bool inspected = false;
    whenModalShown([&](QWidget* widget) {
        auto box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        inspected = true;
        EXPECT_EQ(box->windowTitle(), "Caption");
        EXPECT_EQ(box->text(), "Text");
        EXPECT_EQ(box->icon(), c.icon);
        // Comparing the count catches extra buttons that the per-button checks below would miss.
        EXPECT_EQ(box->buttons().size(), qsizetype(c.buttons.size()));
        for (auto b : c.buttons) EXPECT_NE(box->button(b), nullptr);
        EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
        // Ending the box by the button in click, rather than the default, shows that the answer
        // follows the button pressed.
        box->button(c.click)->click();
    });
    EXPECT_EQ(MessageBoxW(nullptr, QStringLiteral("Text"), QStringLiteral("Caption"), c.flags), c.answer);
    EXPECT_TRUE(inspected);
}

using B = QMessageBox;
// For example, MB_YESNO | MB_DEFBUTTON2 must make No the default, yet clicking Yes must still
// answer IDYES; MB_DEFBUTTON3 on three buttons makes Cancel the default.
INSTANTIATE_TEST_SUITE_P(
    Flags, ModalGuiBoxTest,
    ::testing::Values(
        BoxCase{MB_OK, B::NoIcon, {B::Ok}, B::Ok, B::Ok, IDOK},
        BoxCase{MB_OKCANCEL | MB_ICONHAND, B::Critical, {B::Ok, B::Cancel}, B::Ok, B::Cancel, IDCANCEL},
        BoxCase{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, B::Question, {B::Yes, B::No}, B::No, B::Yes, IDYES},
        BoxCase{MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON3, B::Warning, {B::Yes, B::No, B::Cancel},
                B::Cancel, B::No, IDNO},
        BoxCase{MB_ABORTRETRYIGNORE | MB_ICONINFORMATION, B::Information, {B::Abort, B::Retry, B::Ignore},
                B::Abort, B::Ignore, IDIGNORE},
        BoxCase{MB_RETRYCANCEL, B::NoIcon, {B::Retry, B::Cancel}, B::Retry, B::Retry, IDRETRY}));

// A box wraps long paths by marks that show nothing; assistive tools read
// its text as given, and Ctrl+C copies it as given, as a box on Windows.
TEST(ModalGuiTest, BoxTextReadsAndCopiesAsGiven) {
    // A long path without spaces inside Japanese text, so the box has to put marks within the
    // path.
    const QString text = QStringLiteral("プロジェクトファイル（/srv/share/CLSID_0123456789ABCDEF/projects/"
                                        "KORVANE_MO-BRIX_evidence_folder/sample.mbxproj）を開けません");
    bool inspected = false;
    whenModalShown([&](QWidget* widget) {
        auto box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        inspected = true;
        auto label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_NE(label->text(), text);  // it does wrap inside the path
        // Both the label's accessible name and the box's accessible description must give the text
        // without any marks.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), text);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description), text);
        // Cleared first so the comparison below can only see what this copy put there.
        QGuiApplication::clipboard()->clear();
        // Sent straight to the box, not through the window system, so it reaches the box's own key
        // handling at once.
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(box, &copy);
        const QString rule = QStringLiteral("---------------------------\n");
        // The copy frames caption, text and buttons with the same rule line; each button is
        // followed by three spaces, and the text has no marks in it.
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  rule + QStringLiteral("Caption\n") + rule + text + u'\n' + rule + QStringLiteral("OK   Cancel   \n") + rule);
        // Copying must leave the box open, so the OK click below still ends it.
        EXPECT_TRUE(box->isVisible());
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageBoxW(nullptr, text, QStringLiteral("Caption"), MB_OKCANCEL), IDOK);
    EXPECT_TRUE(inspected);
}

// Ctrl+C copies the buttons in the order they stand on the screen, left to
// right, whatever order the box lists them in (by role).
TEST(ModalGuiTest, CopyListsTheButtonsInTheirOrderOnTheScreen) {
    for (UINT flags : {MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL}) {
        // Tags each failure with the flag set it came from, since all six run in one test.
        SCOPED_TRACE(flags);
        QString copied, shown;
        whenModalShown([&](QWidget* widget) {
            auto box = qobject_cast<QMessageBox*>(widget);
            ASSERT_NE(box, nullptr);
            // Keyed by each button's left edge in screen coordinates, so the map runs left to
            // right; '&' is removed because the copied text has no mnemonic markers.
            std::map<int, QString> byPlace;
            for (const QAbstractButton* button : box->buttons())
                byPlace[button->mapToGlobal(QPoint(0, 0)).x()] = QString(button->text()).remove(u'&');
            for (const auto& [x, text] : byPlace) shown += text + QStringLiteral("   ");
            QGuiApplication::clipboard()->clear();
            QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
            QApplication::sendEvent(box, &copy);
            copied = QGuiApplication::clipboard()->text();
            // Ends the box without checking its answer; only the copied text matters here.
            box->reject();
        });
        MessageBoxW(nullptr, QStringLiteral("Text"), QStringLiteral("Caption"), flags);
        const QString rule = QStringLiteral("---------------------------\n");
        // Compared as std::string so that a failure prints both texts readably.
        EXPECT_EQ(copied.toStdString(),
                  (rule + QStringLiteral("Caption\n") + rule + QStringLiteral("Text\n") + rule + shown + u'\n' + rule)
                      .toStdString());
    }
}

// Escape on Yes/No/Cancel answers IDCANCEL, Escape on a lone OK answers IDOK (even with a
// second-button default), and done(0) on Retry/Cancel, as a window closed, answers IDCANCEL.
TEST(ModalGuiTest, EscapeAndCloseAnswerCancel) {
    auto pressEscape = [](QWidget* widget) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(widget, &escape);
    };
    whenModalShown(pressEscape);
    EXPECT_EQ(MessageBoxW(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_YESNOCANCEL), IDCANCEL);
    whenModalShown(pressEscape);
    EXPECT_EQ(MessageBoxW(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_OK | MB_DEFBUTTON2), IDOK);
    // The cast relies on the modal widget being the message box that MessageBoxW opened.
    whenModalShown([](QWidget* widget) { static_cast<QMessageBox*>(widget)->done(0); });
    EXPECT_EQ(MessageBoxW(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_RETRYCANCEL), IDCANCEL);
}

TEST(ModalGuiTest, DialogRunsItsOwnLoop) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Settings"));
    whenModalShown([](QWidget* widget) { static_cast<QDialog*>(widget)->accept(); });
    // With the default handler, execModal runs the dialog's own exec, and accept inside that loop
    // gives Accepted.
    EXPECT_EQ(win::execModal(dialog), QDialog::Accepted);
}

TEST(ModalGuiTest, HandlerAnswerBecomesTheDialogsResult) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Settings"));
    QString seenCaption;
    // Replaces the default handler; whatever it returns becomes both execModal's return and the
    // dialog's result. The caption comes from the dialog's window title.
    win::ModalHandler previous = win::setModalHandler([&](const win::ModalRequest& r) {
        seenCaption = r.caption;
        EXPECT_EQ(r.dialog, &dialog);
        return int(QDialog::Rejected);
    });
    // Preset to Accepted, so the check below shows that the handler's Rejected overwrote it.
    dialog.setResult(QDialog::Accepted);
    EXPECT_EQ(win::execModal(dialog), QDialog::Rejected);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(seenCaption, "Settings");
    // Puts back the handler in place before, so later tests again get real windows.
    win::setModalHandler(previous);
}

TEST(ModalGuiTest, RequestOpensOverTheActiveModalWindowElseTheActiveWindow) {
    QWidget main;
    main.show();
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    std::vector<QWidget*> owners;
    win::ModalHandler previous = win::setModalHandler([&](const win::ModalRequest& r) {
        owners.push_back(r.owner);
        return IDOK;
    });
    QApplication::setActiveWindow(&main);
    MessageBoxW(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_OK);
    modal.show();  // shown without a loop of its own, as a run's progress window
    MessageBoxW(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_OK);
    win::setModalHandler(previous);
    // With only main active, the request opens over main; once the application-modal window is
    // shown without its own loop, the request opens over that window.
    EXPECT_EQ(owners, (std::vector<QWidget*>{&main, &modal}));
}

// CWaitCursor pushes a wait cursor and the test pushes a cross on top. While the box is up no
// override cursor is in effect; afterwards both return in order: the cross first, then the wait
// cursor once the cross is popped.
TEST(ModalGuiTest, WaitCursorsArePutAsideWhileABoxIsUpAndComeBackInOrder) {
    std::vector<const QCursor*> during;
    win::ModalHandler previous = win::setModalHandler([&](const win::ModalRequest&) {
        during.push_back(QGuiApplication::overrideCursor());
        return IDOK;
    });
    {
        CWaitCursor wait;
        QGuiApplication::setOverrideCursor(Qt::CrossCursor);
        MessageBoxW(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_OK);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
        QGuiApplication::restoreOverrideCursor();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    win::setModalHandler(previous);
    // One entry, null: the handler ran once, and with no override cursor set at that time.
    EXPECT_EQ(during, std::vector<const QCursor*>{nullptr});
    // Leaving the CWaitCursor scope empties the override stack.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
