// The modal seam in a process without QApplication: the text goes to
// stderr and the default button answers; a test handler sees everything.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "TestSupport.h"
#include "win/modal.h"

namespace {

// flags given to MessageBoxW, and the ID its default button should answer when no window can be
// shown.
struct DefaultAnswer {
    UINT flags;
    int answer;
};
void PrintTo(const DefaultAnswer& c, std::ostream* out) { *out << "flags 0x" << std::hex << c.flags; }

class ModalDefaultTest : public ::testing::TestWithParam<DefaultAnswer> {};

// Without a QApplication, MessageBoxW writes "caption: text" to stderr and returns the default
// button's ID at once, without blocking.
TEST_P(ModalDefaultTest, WithoutApplicationTheDefaultButtonAnswers) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, QStringLiteral("本文"), QStringLiteral("Caption"), GetParam().flags),
              GetParam().answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: 本文\n");
}

// MB_DEFBUTTON2 picks the second button, so Abort/Retry/Ignore answers IDRETRY and Yes/No answers
// IDNO; without a default flag the first button answers.
INSTANTIATE_TEST_SUITE_P(
    Flags, ModalDefaultTest,
    ::testing::Values(DefaultAnswer{MB_OK, IDOK}, DefaultAnswer{MB_OKCANCEL, IDOK},
                      DefaultAnswer{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                      DefaultAnswer{MB_YESNO | MB_ICONQUESTION, IDYES},
                      DefaultAnswer{MB_YESNO | MB_DEFBUTTON2, IDNO},
                      DefaultAnswer{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                      DefaultAnswer{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                      DefaultAnswer{MB_RETRYCANCEL, IDRETRY},
                      // A default beyond the buttons falls back to the first.
                      DefaultAnswer{MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
                      DefaultAnswer{MB_OK | MB_DEFBUTTON2, IDOK}));

// The recorder answers the first request with the queued IDNO; the second, with no answer left in
// the queue, comes back IDOK. Both requests are recorded in seen.
TEST(ModalTest, HandlerSeesTheRequestAndAnswers) {
    testsupport::ModalRecorder recorder;
    recorder.answers.push_back(IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, QStringLiteral("Save?"), QStringLiteral("App"), MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, QStringLiteral("Done"), QStringLiteral("App"), MB_OK), IDOK);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].kind, win::ModalRequest::Kind::MessageBox);
    EXPECT_EQ(recorder.seen[0].caption, "App");
    EXPECT_EQ(recorder.seen[0].text, "Save?");
    // flags are recorded as given, with no icon added, unlike AfxMessageBox below.
    EXPECT_EQ(recorder.seen[0].flags, MB_YESNOCANCEL);
}

// No handler is set at the start, so the first call returns an empty one; setting nullptr hands
// back the lambda, which can still be called with a default request.
TEST(ModalTest, SetModalHandlerReturnsThePreviousOne) {
    auto first = [](const win::ModalRequest&) { return 42; };
    win::ModalHandler before = win::setModalHandler(first);
    EXPECT_FALSE(before);
    EXPECT_EQ(MessageBoxW(nullptr, QStringLiteral("x"), QStringLiteral("y"), MB_OK), 42);
    win::ModalHandler previous = win::setModalHandler(nullptr);
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous({}), 42);
}

// given is what AfxMessageBox gets; shown is the flag set the handler must then see.
struct IconCase {
    UINT given;
    UINT shown;
};
void PrintTo(const IconCase& c, std::ostream* out) { *out << "flags 0x" << std::hex << c.given; }

class AfxIconTest : public ::testing::TestWithParam<IconCase> {};

// Without an icon flag the class library picks one by the button set.
TEST_P(AfxIconTest, AfxMessageBoxIconFollowsTheButtonsWhenNoneIsGiven) {
    testsupport::ModalRecorder recorder;
    AfxMessageBox(QStringLiteral("a"), GetParam().given);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].flags, GetParam().shown);
}

// OK and OK/Cancel gain an exclamation icon, Yes/No sets gain a question icon, and
// Abort/Retry/Ignore and Retry/Cancel gain none. Other bits, such as MB_DEFBUTTON2, are kept as
// they are.
INSTANTIATE_TEST_SUITE_P(
    Buttons, AfxIconTest,
    ::testing::Values(IconCase{MB_OK, MB_OK | MB_ICONEXCLAMATION},
                      IconCase{MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
                      IconCase{MB_YESNO, MB_YESNO | MB_ICONQUESTION},
                      IconCase{MB_YESNOCANCEL | MB_DEFBUTTON2, MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION},
                      IconCase{MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
                      IconCase{MB_RETRYCANCEL, MB_RETRYCANCEL},
                      // A given icon stays.
                      IconCase{MB_OKCANCEL | MB_ICONHAND, MB_OKCANCEL | MB_ICONHAND},
                      IconCase{MB_YESNO | MB_ICONEXCLAMATION, MB_YESNO | MB_ICONEXCLAMATION},
                      IconCase{MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION}));

// With an empty application name, the caption falls back to the process name "win_test"; once a
// name is set, the name is used instead.
TEST(ModalTest, AfxMessageBoxCaptionIsTheApplicationOrProcessName) {
    testsupport::ModalRecorder recorder;
    QCoreApplication::setApplicationName(QString());
    AfxMessageBox(QStringLiteral("a"));
    QCoreApplication::setApplicationName(QStringLiteral("MOBRIX"));
    AfxMessageBox(QStringLiteral("b"));
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].caption, "win_test");
    EXPECT_EQ(recorder.seen[1].caption, "MOBRIX");
}

// With no application and no handler, the call answers IDOK at once and prints the process-name
// caption with the text.
TEST(ModalTest, AfxMessageBoxWithoutApplicationDoesNotBlock) {
    QCoreApplication::setApplicationName(QString());  // the caption is the process name
    testing::internal::CaptureStderr();
    EXPECT_EQ(AfxMessageBox(QStringLiteral("ログファイル Open Error")), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "win_test: ログファイル Open Error\n");
}

}  // namespace
