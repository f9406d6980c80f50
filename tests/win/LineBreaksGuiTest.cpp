// Messages read whole: break places in runs Qt keeps on one line (paths),
// the wrapping label that keeps its text as given, and a real box carrying a
// long path, all of whose text is shown within the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <functional>

#include "win/linebreaks.h"
#include "win/modal.h"

namespace {

// The mark that the expected strings place at each break; Without strips every copy of it, so any
// other change to the text still shows up.
const QChar kBreak(0x200B);

// Takes the text by value, so remove works on a copy and the caller's string is left as it was.
QString Without(QString text) { return text.remove(kBreak); }

// Paths of about 300 characters: many folders, one long name, a share.
QString ManyFolders() { return QStringLiteral("/srv/share/") + QStringLiteral("evidence-folder/").repeated(19); }
// A run of 250 'x' in one name has no place where Qt would break on its own; the whole path is 6 +
// 250 + 6 = 262 characters.
QString OneLongName() { return QStringLiteral("/data/") + QString(250, u'x') + QStringLiteral("/a.csv"); }
// Fifteen characters of share prefix plus 32 folders of nine characters each gives 303 characters,
// all joined by backslashes.
QString Share() { return QStringLiteral("\\\\server\\share\\") + QStringLiteral("abcdefgh\\").repeated(32); }

// One instance: name labels it in test output, text goes into WithLineBreaks, and broken is the
// exact string expected back.
struct BreakCase {
    const char* name;
    QString text;
    QString broken;  // empty: the text itself is expected back
};
// gtest calls this to print a parameter, so a failing instance is reported by its name rather than
// as raw bytes.
void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class WithLineBreaksTest : public ::testing::TestWithParam<BreakCase> {};

// Two checks together pin the result down: the exact expected string, and that stripping the marks
// gives the input back unchanged.
TEST_P(WithLineBreaksTest, AddsBreaksOnlyInsideLongRunsAndNothingElse) {
    const BreakCase& c = GetParam();
    const QString broken = win::WithLineBreaks(c.text);
    // An empty broken field stands for "no marks added", so short cases need not repeat their
    // text.
    EXPECT_EQ(broken, c.broken.isEmpty() ? c.text : c.broken);
    EXPECT_EQ(Without(broken), c.text);
}

// Lets expected strings be built with join(Z), which puts one mark between each pair of pieces.
const QString Z(kBreak);
// The last argument names each instance by its name field. Short words, a short path and Japanese
// text come back unchanged, while 18 'x' gain a mark between every pair of letters (17 marks).
// Surrogate pairs and letter-plus-accent pairs get marks only between whole pairs.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithLineBreaksTest,
    ::testing::Values(
        BreakCase{"ShortWords", QStringLiteral("Save Error: Permission denied"), {}},
        BreakCase{"ShortPath", QStringLiteral("/tmp/a/b.txt"), {}},
        BreakCase{"Japanese", QStringLiteral("比較元フォルダと比較先フォルダを比較しました。差異があります。"), {}},
        // Qt breaks between the two leading backslashes by itself.
        BreakCase{"BackslashPath", QStringLiteral("\\\\server\\share\\data\\x.csv"),
                  QStringLiteral("\\\\") + Z + QStringLiteral("server\\") + Z +
                      QStringLiteral("share\\") + Z + QStringLiteral("data\\") + Z + QStringLiteral("x.csv")},
        BreakCase{"LongNameBreaksAnywhere", QString(18, u'x'), QStringList(18, QStringLiteral("x")).join(Z)},
        BreakCase{"SurrogatePairsStayWhole", QStringLiteral("𝐀").repeated(9), QStringList(9, QStringLiteral("𝐀")).join(Z)},
        BreakCase{"MarksStayWithTheirLetters", QStringLiteral("x\u0301").repeated(9),
                  QStringList(9, QStringLiteral("x\u0301")).join(Z)}),
    [](const auto& info) { return std::string(info.param.name); });

// Each long path is set inside Japanese text, and the result is walked by Qt's own line-break
// boundaries. Every stretch between two break places must be at most 18 UTF-16 units.
TEST(WithLineBreaksTest, LeavesNoLongRunInAPath) {
    for (const QString& path : {ManyFolders(), OneLongName(), Share()}) {
        const QString broken = win::WithLineBreaks(QStringLiteral("比較元フォルダ(") + path + QStringLiteral(")を読み込めません"));
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, broken);
        qsizetype from = 0;
        // toNextBoundary returns -1 once the end is passed, which ends the loop.
        for (qsizetype to = breaks.toNextBoundary(); to > 0; to = breaks.toNextBoundary()) {
            EXPECT_LE(to - from, 18) << broken.sliced(from, to - from).toStdString();
            from = to;
        }
    }
}

// Whether `label` shows all of `shown` (its text as laid out): every line
// within its width, and the height the label needs for them within its own.
void ExpectWhole(const QLabel& label, const QString& shown) {
    // Room excludes the label's margins and frame, since text is only drawn inside that area.
    const QRect room = label.contentsRect();
    // Lays shown out as a word-wrapped label would, within the room's width and with unlimited
    // height; a piece that cannot be broken makes the needed width exceed the room.
    const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX),
                                                          int(label.alignment()) | Qt::TextWordWrap, shown);
    EXPECT_LE(needed.width(), room.width()) << shown.toStdString();
    // The height the label asks for at its current width must fit in the height it actually has,
    // or its last lines are cut off.
    EXPECT_LE(label.heightForWidth(label.width()), label.height()) << shown.toStdString();
}

TEST(WrappingLabelTest, KeepsItsTextAndNeedsTheHeightOfEveryLine) {
    for (const QString& path : {ManyFolders(), OneLongName(), Share()}) {
        // The label is given the path without marks; text() must return it as given, while the
        // layout is checked against WithLineBreaks(path).
        win::WrappingLabel label(path);
        EXPECT_EQ(label.text(), path);
        // At a width of 100000 every path fits on one line, so this is the height of a single
        // line.
        const int oneLine = label.heightForWidth(100000);
        label.resize(300, label.heightForWidth(300));
        // Sized at 300 wide, the label must be taller than three single lines, so the path is
        // spread over at least four.
        EXPECT_GT(label.height(), 3 * oneLine);
        ExpectWhole(label, win::WithLineBreaks(path));
    }
}

// Runs `inspect` on the modal widget once it is shown.
void whenModalShown(std::function<void(QWidget*)> inspect) {
    // Parentless and on the heap so it outlives this call; it polls every 10 ms and deletes itself
    // once a modal widget turns up.
    auto timer = new QTimer;
    timer->setInterval(10);
    // inspect is captured by value, because this function returns long before the timer first
    // fires inside the modal loop.
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        // Null until the box's loop has shown it. Stopping the timer before inspect runs means a
        // later timeout cannot inspect the same box twice.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            inspect(modal);
        }
    });
    timer->start();
}

TEST(LongPathInABox, IsShownWholeWithinTheScreen) {
    for (const QString& path : {ManyFolders(), OneLongName(), Share()}) {
        // The path stands on its own line between two short lines, as in a save error.
        const QString text = QStringLiteral("Save Error\n") + path + QStringLiteral("\nPermission denied");
        bool inspected = false;
        whenModalShown([&](QWidget* widget) {
            inspected = true;
            auto* box = qobject_cast<QMessageBox*>(widget);
            // A failed ASSERT here returns only from the lambda; inspected was set first, so the
            // outer check still shows that the box appeared.
            ASSERT_TRUE(box);
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_TRUE(label);
            // The label holds the text with marks added; removing them must give back exactly the
            // text that was passed in.
            EXPECT_EQ(Without(label->text()), text);
            EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
            EXPECT_TRUE(box->rect().contains(label->geometry()));
            ExpectWhole(*label, label->text());
            // The whole frame, title bar included, must fit in the screen area left free for
            // windows.
            EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()))
                << box->frameGeometry().width() << "x" << box->frameGeometry().height();
            box->button(QMessageBox::Ok)->click();
        });
        // Blocks in the real box's loop until the inspecting lambda clicks OK.
        EXPECT_EQ(MessageBoxW(nullptr, text, QStringLiteral("MO-BRIX"), MB_OK | MB_ICONEXCLAMATION), IDOK);
        EXPECT_TRUE(inspected);
    }
}

}  // namespace
