// The layout wizard sheet driven through the modal seam with its two pages:
// Next checks page 1, Back does not, the buttons follow the active page, the
// page lies on m_rctPage after each change, and the run answers Finish or
// Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <stdexcept>

#include "DialogDriver.h"
#include "TestSupport.h"
#include "textset/ChangePropertySheetFont.h"
#include "textset/SetCompCsvDlg.h"
#include "textset/SetCompExclusionDlg.h"

namespace {

// Drives CChangePropertySheetFont through DialogDriver. SetUp fills the CSV page and the exclusion
// page, and each call to run() builds a fresh sheet around these same two fixture pages, queues
// one driver action and returns what DoModal answers. The queued action runs while the sheet is
// modal, so each test's checks happen inside that run. The static helpers find buttons by id
// through item, sum up which wizard buttons are usable, and measure the active page in sheet
// coordinates for comparison with m_rctPage. AnsweringPage and the tests after the fixture use
// bare pages instead, so that each activation can be told to succeed or refuse.
class WizardSheet : public ::testing::Test {
public:
    void SetUp() override
    {
        testsupport::enableTracing();
        first.m_csFileName = QStringLiteral("/data/a.csv");
        first.m_arrSampleLines = {QStringLiteral("a,b"), QStringLiteral("1,2")};
        first.m_nDelimiterID = 2;
        // rules copies first's file name and sample lines so both pages see the same input; only
        // their type fields differ.
        rules.m_csFileName = first.m_csFileName;
        rules.m_arrSampleLines = first.m_arrSampleLines;
        rules.m_nFileType = 1;
    }

    // Runs the wizard; `during` acts on the shown sheet.
    int run(std::function<void(CChangePropertySheetFont&)> during)
    {
        CChangePropertySheetFont sheet(QStringLiteral("テキスト比較設定"));
        sheet.AddPage(&first);
        sheet.AddPage(&rules);
        // The action captures `during` by reference, which is valid only because DoModal below
        // runs the action before run returns.
        driver.actions.push_back([&](QDialog& dialog) {
            // Pending events are handled first, so the sheet's showing and first activation are
            // done before the lambda inspects them.
            QApplication::processEvents();
            // The cast holds because the dialog DoModal shows here is this sheet.
            during(static_cast<CChangePropertySheetFont&>(dialog));
        });
        return sheet.DoModal();
    }
    static QPushButton* button(const QWidget& sheet, int id) { return item<QPushButton>(sheet, id); }
    // Which wizard buttons are usable: "B" Back, "N" Next, "F" Finish.
    static QString usable(const QWidget& sheet)
    {
        QString text;
        // Back only needs to be enabled, while Next and Finish must also be visible; on page 2 the
        // result is "BF", so there Next is hidden or disabled.
        if (button(sheet, 12323)->isEnabled())
            text += u'B';
        if (button(sheet, 12324)->isVisible() && button(sheet, 12324)->isEnabled())
            text += u'N';
        if (button(sheet, 12325)->isVisible() && button(sheet, 12325)->isEnabled())
            text += u'F';
        return text;
    }
    static void click(const QWidget& sheet, int id)
    {
        button(sheet, id)->click();
        // Events are processed after the click so page switches and button updates land before the
        // next check.
        QApplication::processEvents();
    }
    // The active page's rectangle in the sheet's client coordinates.
    static QRect placed(const CChangePropertySheetFont& sheet)
    {
        const QWidget* page = sheet.GetActivePage();
        // mapTo gives the page's top-left in sheet coordinates; together with its size this
        // compares directly to m_rctPage.
        return QRect(page->mapTo(&sheet, QPoint(0, 0)), page->size());
    }

    CSetCompCsvDlg first;
    CSetCompExclusionDlg rules;
    DialogDriver driver;
};

TEST_F(WizardSheet, NextBackAndFinishFollowThePages)
{
    const int result = run([](CChangePropertySheetFont& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("テキスト比較設定"));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(usable(sheet), QStringLiteral("N"));
        EXPECT_EQ(placed(sheet), sheet.m_rctPage);
        // The page area ends 3 pixels above the top of button 12323.
        EXPECT_EQ(sheet.m_rctPage.bottom(), button(sheet, 12323)->geometry().top() - 3);

        // The SetUp values pass page 1's check, so Next moves to index 1.
        click(sheet, 12324);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(usable(sheet), QStringLiteral("BF"));
        EXPECT_EQ(placed(sheet), sheet.m_rctPage);

        // Back runs page 1's activation again: its buttons come back.
        click(sheet, 12323);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(usable(sheet), QStringLiteral("N"));
        EXPECT_EQ(placed(sheet), sheet.m_rctPage);

        click(sheet, 12324);
        // Forward again, then Finish; the run must answer ID_WIZFINISH.
        click(sheet, 12325);
    });
    EXPECT_EQ(result, ID_WIZFINISH);
}

TEST_F(WizardSheet, FailingNextKeepsPageOne)
{
    const int result = run([this](CChangePropertySheetFont& sheet) {
        // Text "x" in field 1048 of the CSV page makes page 1's check fail, so Next stays at index
        // 0 and one message box is raised.
        item<QLineEdit>(first, 1048)->setText(QStringLiteral("x"));
        click(sheet, 12324);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(usable(sheet), QStringLiteral("N"));
        // Button 2 then ends the run, which answers IDCANCEL.
        click(sheet, 2);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The driver records the box instead of blocking on it; exactly one must appear, holding the
    // page's message.
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, QStringLiteral("見出し行は1以上の正数値を入力してください"));
}

TEST_F(WizardSheet, CancelAndEscEndWithoutFinish)
{
    EXPECT_EQ(run([](CChangePropertySheetFont& sheet) {
                  // Cancelling from page 2 still answers IDCANCEL rather than Finish.
                  click(sheet, 12324);
                  click(sheet, 2);
              }),
              IDCANCEL);
    EXPECT_EQ(run([](CChangePropertySheetFont& sheet) {
                  // The second run reuses the same fixture pages after the first sheet is gone.
                  QTest::keyClick(&sheet, Qt::Key_Escape);
              }),
              IDCANCEL);
}

TEST_F(WizardSheet, PagesStayTheCallersAndTheFontIsThePagesOwn)
{
    run([this](CChangePropertySheetFont& sheet) {
        ASSERT_TRUE(sheet.m_fntPage.has_value());
        // The sheet takes its stored font from the first page and uses it as its own.
        EXPECT_EQ(*sheet.m_fntPage, first.font());
        EXPECT_EQ(sheet.font(), first.font());
        EXPECT_TRUE(rules.IsInitialized());  // every page is made before the first shows
    });
    // Both pages end with no parent once the sheet is destroyed, so they stay owned by the
    // fixture.
    EXPECT_EQ(first.parent(), nullptr);
    EXPECT_EQ(rules.parent(), nullptr);
}

TEST_F(WizardSheet, OpensCentredOverItsOwnersWindowWithinTheScreen)
{
    QWidget owner;
    // The sheet's parent is a child of owner, yet the expectation centres it on owner's whole
    // frame.
    QWidget* page = new QWidget(&owner);  // the text settings page
    const QRect area = owner.screen()->availableGeometry();
    for (const QRect& where : {QRect(area.center() - QPoint(200, 150), QSize(400, 300)),   // in the middle
                               QRect(area.topLeft(), QSize(60, 40)),                      // at a corner
                               QRect(area.bottomRight() - QPoint(60, 40), QSize(60, 40))}) {
        owner.setGeometry(where);
        owner.show();
        QApplication::processEvents();
        CChangePropertySheetFont sheet(QStringLiteral("テキスト比較設定"), page);
        sheet.AddPage(&first);
        sheet.AddPage(&rules);
        QRect seen;
        // The frame is captured while the sheet is shown, when its real size is known.
        driver.actions.push_back([&](QDialog& dialog) { seen = dialog.frameGeometry(); });
        sheet.DoModal();
        QRect expected(QPoint(0, 0), seen.size());
        // A rectangle of the seen size is centred on owner's frame.
        expected.moveCenter(owner.frameGeometry().center());
        // It is then clamped into the available area; with owner 60x40 at the top-left corner, the
        // centred sheet would stick out and its left and top clamp to the area's. The max keeps
        // the range valid when the sheet is wider than the area.
        expected.moveLeft(std::clamp(expected.left(), area.left(), std::max(area.left(), area.right() + 1 - expected.width())));
        expected.moveTop(std::clamp(expected.top(), area.top(), std::max(area.top(), area.bottom() + 1 - expected.height())));
        // Placed before its frame is known: off by the frame's width at most.
        EXPECT_LE((seen.topLeft() - expected.topLeft()).manhattanLength(), 8) << where.x() << "," << where.y();
        // Whatever the frame offset, the top-left must lie inside the area.
        EXPECT_TRUE(area.contains(seen.topLeft()));
    }
}

// A page whose activation answers as it is told.
class AnsweringPage : public CPropertyPage {
public:
    AnsweringPage() : CPropertyPage(QStringLiteral("page"), 100, 60) {}
    bool OnSetActive() override
    {
        // The base activation always runs; only the answer follows accept.
        CPropertyPage::OnSetActive();
        return accept;
    }
    // Set by the tests before each switch; false makes activation refuse.
    bool accept = true;
};

TEST(WizardSheetActivation, ARefusingPageIsNotShownAndTheActivePageStays)
{
    DialogDriver driver;
    AnsweringPage one, two;
    CChangePropertySheetFont sheet(QStringLiteral("テキスト比較設定"));
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    driver.actions.push_back([&](QDialog&) {
        // With two refusing, Next stays at index 0 and two stays hidden.
        two.accept = false;
        sheet.OnWizardNext();
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_TRUE(one.isVisible());
        EXPECT_FALSE(two.isVisible());

        two.accept = true;
        sheet.OnWizardNext();
        // Once on page two, one refusing makes Back keep index 1.
        one.accept = false;
        sheet.OnWizardBack();
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_TRUE(two.isVisible());
        EXPECT_FALSE(one.isVisible());
        // Calling Finish directly ends the run with ID_WIZFINISH.
        sheet.OnWizardFinish();
    });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
}

TEST(WizardSheetActivation, AFirstPageThatRefusesEndsTheWizardUnshown)
{
    DialogDriver driver;
    AnsweringPage one, two;
    // The first page refuses its first activation, so DoModal answers IDCANCEL without showing the
    // sheet.
    one.accept = false;
    CChangePropertySheetFont sheet(QStringLiteral("テキスト比較設定"));
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    // This action fails the test if it runs, that is, if the sheet is shown.
    driver.actions.push_back([](QDialog&) { ADD_FAILURE() << "the wizard was shown"; });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST(WizardSheetWithoutPages, BuildingThrows)
{
    CChangePropertySheetFont sheet(QStringLiteral("テキスト比較設定"));
    // A sheet with no pages throws std::invalid_argument when building its page array.
    EXPECT_THROW(sheet.BuildPropPageArray(), std::invalid_argument);
}

}  // namespace
