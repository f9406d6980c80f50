// The expression tester: which characters it marks and the count it shows,
// its refusals, its menu and its one-line sample text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "DialogDriver.h"
#include "TestSupport.h"
#include "textset/ExclusionHelpDlg.h"
#include "textset/SampleTextEdit.h"

namespace {

// The marked runs of the sample as "start-end" (adjacent marks form one run). The
// document itself stays plain: the marks are painted over it.
QString markedRuns(const QTextEdit& edit)
{
    // The cast throws std::bad_cast if the sample is not a CSampleTextEdit, so the marks can be
    // read.
    const auto& sample = dynamic_cast<const CSampleTextEdit&>(edit);
    const QTextBlock block = sample.document()->firstBlock();
    // No fragment of the document may be bold: a mark in the character formats would show up here.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        EXPECT_NE(it.fragment().charFormat().fontWeight(), QFont::Bold) << it.fragment().text().toStdString();
    QStringList runs;
    // start is -1 until a first mark opens a run; end holds the end of the last mark seen.
    qsizetype start = -1, end = -1;
    for (const auto& [from, to] : sample.Marks()) {
        EXPECT_LT(from, to);
        // Marks must come sorted and not overlapping, each starting at or after the previous end.
        EXPECT_GE(from, end);
        // A mark starting exactly at the previous end extends the run. For "an" on "banana", marks
        // 1-3 and 3-5 give the single run "1-5".
        if (from != end) {
            if (start >= 0)
                runs << QStringLiteral("%1-%2").arg(start).arg(end);
            start = from;
        }
        end = to;
    }
    // Closes the last open run; with no marks at all the result is the empty string.
    if (start >= 0)
        runs << QStringLiteral("%1-%2").arg(start).arg(end);
    return runs.join(u' ');
}

// Pixels of the sample's view in the marks' background colour.
int markPixels(QTextEdit& sample)
{
    // Renders what the viewport currently paints, so the dialog must be shown for marks to appear
    // in it.
    const QImage shot = sample.viewport()->grab().toImage();
    // Pixels are compared by exact RGB against the mark format's background, so only the mark
    // colour counts.
    const QRgb yellow = CSampleTextEdit::MarkFormat().background().color().rgb();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            n += shot.pixel(x, y) == yellow ? 1 : 0;
    return n;
}

// A fresh expression tester with its expression edit, sample and count label looked up by their
// identifiers.
struct Tester {
    CExclusionHelpDlg dlg;
    QLineEdit* expression = item<QLineEdit>(dlg, 1070);
    QTextEdit* sample = item<QTextEdit>(dlg, 1088);
    QLabel* count = item<QLabel>(dlg, 1087);

    // Types the expression and clicks 1086, which runs the marking.
    void mark(const QString& regex)
    {
        expression->setText(regex);
        item<QPushButton>(dlg, 1086)->click();
    }
};

}  // namespace

// Positions in the runs are UTF-16 indices: the emoji takes two units, so the "a" after it is
// marked 2-3. Empty matches such as "x*" mark nothing and are not counted, and the long run of a's
// makes the engine give up, which shows as no match.
TEST(ExpressionTester, MarkTable)
{
    struct Case {
        const char16_t* regex;
        QString sample;
        const char* runs;
        const char16_t* count;
    } const cases[] = {
        {u"a", QStringLiteral("banana"), "1-2 3-4 5-6", u"一致数：3個"},
        {u"x*", QStringLiteral("abc"), "", u"一致数：0個"},  // empty match at the start
        {u"a*", QStringLiteral("aa"), "0-2", u"一致数：1個"},
        {u"^a", QStringLiteral("aaa"), "0-3", u"一致数：3個"},  // each rest is a text of its own
        {u"a", QString::fromUtf16(u"\U0001F600a"), "2-3", u"一致数：1個"},
        {u"(a+)+b", QString(1 << 20, u'a'), "", u"一致数：0個"},  // the engine gives up: no match
    };
    for (const Case& c : cases) {
        // A new tester per case, so marks and the count from the previous case cannot carry over.
        Tester t;
        t.sample->setPlainText(c.sample);
        t.mark(QString::fromUtf16(c.regex));
        EXPECT_EQ(markedRuns(*t.sample), QString::fromLatin1(c.runs)) << QString::fromUtf16(c.regex).toStdString();
        EXPECT_EQ(t.count->text(), QString::fromUtf16(c.count)) << QString::fromUtf16(c.regex).toStdString();
        // Marking never changes the sample's text.
        EXPECT_EQ(t.sample->toPlainText(), c.sample);
    }
    // value(0) gives the first logged message with that prefix, or an empty string when nothing
    // was logged.
    EXPECT_EQ(testsupport::logMessages(QStringLiteral("CExclusionHelpDlg::")).value(0),
              QStringLiteral("F CExclusionHelpDlg::OnBnClickedSearchShow"));
}

TEST(ExpressionTester, MarkingAgainClearsTheOldMarks)
{
    Tester t;
    t.sample->setPlainText(QStringLiteral("banana"));
    t.mark(QStringLiteral("a"));
    // The second marking replaces the first: only the two n's of "banana" remain marked.
    t.mark(QStringLiteral("n"));
    EXPECT_EQ(markedRuns(*t.sample), QStringLiteral("2-3 4-5"));
    EXPECT_EQ(t.count->text(), QStringLiteral("一致数：2個"));
    // "b*" matches only empty strings here apart from the leading "b"? No: the check shows no
    // marks and a zero count after it.
    t.mark(QStringLiteral("b*"));
    EXPECT_EQ(markedRuns(*t.sample), QString());
    EXPECT_EQ(t.count->text(), QStringLiteral("一致数：0個"));
}

// A mark looks bold, red on light yellow, and is painted where it is in view.
TEST(ExpressionTester, MarksArePaintedInTheirColours)
{
    const QTextCharFormat mark = CSampleTextEdit::MarkFormat();
    EXPECT_EQ(mark.fontWeight(), QFont::Bold);
    EXPECT_EQ(mark.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(mark.background().color(), QColor(255, 255, 153));

    Tester t;
    // Shown, so that grab paints real pixels for markPixels to count.
    t.dlg.show();
    t.sample->setPlainText(QStringLiteral("banana"));
    EXPECT_EQ(markPixels(*t.sample), 0);
    t.mark(QStringLiteral("a"));
    const int marked = markPixels(*t.sample);
    EXPECT_GT(marked, 0);
    t.mark(QStringLiteral("an"));
    // Two marks of two characters each cover more pixels than three one-character marks.
    EXPECT_GT(markPixels(*t.sample), marked);  // two marks of two characters
    t.mark(QStringLiteral("x*"));
    EXPECT_EQ(markPixels(*t.sample), 0);
}

// Marks stay on their characters while the text is edited around them; the part of a
// mark that is removed or replaced goes, text typed into a mark is not marked.
TEST(ExpressionTester, MarksFollowTheirCharactersThroughEdits)
{
    Tester t;
    t.sample->setPlainText(QStringLiteral("banana"));
    t.mark(QStringLiteral("an"));  // 1-3 3-5
    QTextCursor cursor(t.sample->document());
    cursor.insertText(QStringLiteral("XX"));  // at 0
    // Inserting two characters at 0 shifts 1-3 and 3-5 to 3-5 and 5-7, which still touch and so
    // form one run.
    EXPECT_EQ(markedRuns(*t.sample), QStringLiteral("3-7"));
    cursor.setPosition(4);
    cursor.insertText(QStringLiteral("-"));  // into the first mark
    // The "-" at 4 splits the first mark into 3-4 and 5-6, and the second mark 6-8 touches the
    // latter, giving runs 3-4 and 5-8.
    EXPECT_EQ(markedRuns(*t.sample), QStringLiteral("3-4 5-8"));
    cursor.setPosition(6);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    // Removes 6-8, which holds the whole of the second mark, leaving runs 3-4 and 5-6.
    cursor.removeSelectedText();  // the end of the second mark
    EXPECT_EQ(t.sample->toPlainText(), QStringLiteral("XXba-na"));
    EXPECT_EQ(markedRuns(*t.sample), QStringLiteral("3-4 5-6"));
    t.sample->setPlainText(QStringLiteral("banana"));
    // Replacing the whole text drops every mark.
    EXPECT_EQ(markedRuns(*t.sample), QString());
}

TEST(ExpressionTester, RefusedExpressionClearsTheMarksAndTheCount)
{
    struct Case {
        const char16_t* regex;
        const char16_t* message;
    } const cases[] = {
        {u"", u"正規表現を入力してください。"},
        {u"(", u"不正な正規表現です。(5)"},
    };
    for (const Case& c : cases) {
        // Created before the tester, so the tester's message box goes through this driver and is
        // recorded.
        DialogDriver driver;
        Tester t;
        t.dlg.show();
        // Activated, so that focusWidget shows where the dialog puts the focus after refusing.
        t.dlg.activateWindow();
        t.sample->setPlainText(QStringLiteral("banana"));
        t.mark(QStringLiteral("a"));
        t.mark(QString::fromUtf16(c.regex));
        ASSERT_EQ(driver.boxes.size(), 1u);
        EXPECT_EQ(driver.boxes[0].text, QString::fromUtf16(c.message));
        EXPECT_EQ(driver.boxes[0].flags, MB_OK);
        // After a refusal the focus goes back to the expression edit.
        EXPECT_EQ(t.dlg.focusWidget(), t.expression);
        EXPECT_EQ(markedRuns(*t.sample), QString());
        EXPECT_EQ(markPixels(*t.sample), 0);
        // The count label keeps only its prefix, without a number.
        EXPECT_EQ(t.count->text(), QStringLiteral("一致数："));
        EXPECT_EQ(t.sample->toPlainText(), QStringLiteral("banana"));
    }
}

TEST(ExpressionTester, OkHandsTheExpressionBackOnlyWhenItIsValid)
{
    DialogDriver driver;
    CExclusionHelpDlg dlg;
    dlg.m_strRegex = QStringLiteral("old");
    // The action runs while DoModal is waiting, with the dialog already showing the members set
    // before it.
    driver.actions.push_back([](QDialog& d) {
        EXPECT_EQ(item<QLineEdit>(d, 1070)->text(), QStringLiteral("old"));
        EXPECT_EQ(item<QLabel>(d, 1087)->text(), QStringLiteral("一致数："));
        item<QLineEdit>(d, 1070)->clear();
        // The empty expression is refused with a message box and the dialog stays open; the second
        // OK with a valid expression closes it.
        item<QPushButton>(d, IDOK)->click();
        EXPECT_TRUE(d.isVisible());
        item<QLineEdit>(d, 1070)->setText(QStringLiteral("new\\d"));
        item<QPushButton>(d, IDOK)->click();
    });
    // IDOK comes from the second OK, and only the accepted text is handed back to m_strRegex.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strRegex, QStringLiteral("new\\d"));
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, QStringLiteral("正規表現を入力してください。"));
}

TEST(ExpressionTester, MenuHasNoTesterItem)
{
    CExclusionHelpDlg dlg;
    dlg.show();
    // Clicking 1083 opens the token menu that TokenMenu returns.
    item<QPushButton>(dlg, 1083)->click();
    ASSERT_NE(dlg.TokenMenu(), nullptr);
    const QList<QAction*> actions = dlg.TokenMenu()->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions.back()->isSeparator());  // the separator before the removed item stays
    // 32819 is the last command, directly before the trailing separator, and 32821 appears
    // nowhere.
    EXPECT_EQ(actions[actions.size() - 2]->data().toInt(), 32819);
    for (const QAction* action : actions)
        EXPECT_NE(action->data().toInt(), 32821);
    // Hidden, so the popup does not stay open past the test.
    dlg.TokenMenu()->hide();
}

TEST(ExpressionTester, SampleIsOneLineOfPlainText)
{
    DialogDriver driver;  // Enter goes on to the dialog's OK, which refuses the empty expression
    Tester t;
    t.dlg.show();
    t.sample->setFocus();
    QTest::keyClicks(t.sample, QStringLiteral("ab"));
    // Neither Return nor keypad Enter adds a line to the sample.
    QTest::keyClick(t.sample, Qt::Key_Return);
    QTest::keyClick(t.sample, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(t.sample->toPlainText(), QStringLiteral("ab"));

    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>xy</b>"));
    data->setText(QStringLiteral("xy\nsecond line"));
    QApplication::clipboard()->setMimeData(data);
    t.sample->paste();
    // Only plain text is pasted, and only its first line: the HTML bold is dropped and "second
    // line" never arrives.
    EXPECT_EQ(t.sample->toPlainText(), QStringLiteral("abxy"));
    EXPECT_EQ(markedRuns(*t.sample), QString());
    EXPECT_EQ(t.sample->lineWrapMode(), QTextEdit::NoWrap);
}
