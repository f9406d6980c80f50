// The main frame: the stored look (applied and written back at every
// start), the menu, the toolbar, the status bar panes and the prompts.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

#include "FrameSize.h"
#include "Looks.h"
#include "MOBRIXApp.h"
#include "MOBRIXDoc.h"
#include "MainFrame.h"
#include "PlaceholderView.h"
#include "ShellTest.h"
#include "win/strings.h"

namespace shelltest {
namespace {

// A vertical scroll bar at the top of its range, whose thumb lies well above the track's end.
class ScrollBar : public QScrollBar {
public:
    // A page step of 10 against a range of 100 keeps the thumb short, so at value 0 a point 100
    // pixels below its bottom still falls on the track within the 300-pixel height.
    ScrollBar() : QScrollBar(Qt::Vertical) {
        setRange(0, 100);
        setPageStep(10);
        resize(17, 300);
    }
    QRect Thumb() const {
        // initStyleOption fills the option from this bar's own state, so the style reports the
        // thumb where grab() paints it under whichever look is in force.
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    }
};

class MainFrameTest : public ShellTest {
protected:
    // A frame as the start-up builds it; answers the look stored afterwards.
    UINT CreateFrameWithStoredLook(UINT stored, bool storeIt = true) {
        // With storeIt false the key is left unwritten, which tests the case where no look was
        // ever stored.
        if (storeIt) app.WriteProfileInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), stored);
        // The factory gives the frame a placeholder view, so frame tests need no real document
        // view.
        frame = std::make_unique<CMainFrame>(app, document, [](CMOBRIXDoc* doc, QWidget* parent) -> CDocumentView* {
            return new CPlaceholderView(doc, parent);
        });
        EXPECT_EQ(frame->OnCreate(), 0);
        // The read-back uses a default of 0, so a nonzero result can only come from the profile,
        // either written by this helper or by OnCreate.
        return app.GetProfileInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), 0);
    }

    CMOBRIXApp app;
    CMOBRIXDoc document;
    // Declared last, the frame is destroyed before the document and the application it was built
    // with, because members are destroyed in reverse order.
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, MissingLookIsTheDefaultAndIsWritten) {
    // The returned 210 shows that OnCreate wrote the default back; the palette check shows that
    // the same row was also applied.
    EXPECT_EQ(CreateFrameWithStoredLook(0, false), 210u);
    EXPECT_EQ(app.m_nAppLook, 210u);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), LookFor(210).window);
}

TEST_F(MainFrameTest, EveryLookPicksItsRowAndUnknownValuesAreKept) {
    // 211 to 214 and any other value: the Office 2007 row in force.
    const std::pair<UINT, UINT> cases[] = {{205, 205}, {206, 206}, {207, 207}, {208, 208}, {209, 209},
                                          {210, 210}, {211, 215}, {212, 215}, {213, 215}, {214, 215},
                                          {215, 215}, {216, 216}, {217, 217}, {218, 218}, {219, 219},
                                          {4711, 218}};
    LookFor(215);  // the Office 2007 style in force is blue, as at start
    // The cases share state and run in order: 4711 expects row 218, the last row among 215 to 218
    // applied before it, so reordering the list changes what it must expect.
    for (const auto& [stored, row] : cases) {
        EXPECT_EQ(CreateFrameWithStoredLook(stored), stored);
        EXPECT_EQ(LookFor(stored).id, row) << stored;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), LookFor(row).window) << stored;
    }
}

TEST_F(MainFrameTest, EveryLookDrawsDisabledFieldsApartFromEnabledOnes) {
    // An empty field and one with text, enabled and disabled, drawn alike but for that.
    auto drawn = [](const QString& text, bool enabled) {
        QLineEdit field(text);
        field.resize(120, 24);
        field.setEnabled(enabled);
        return field.grab().toImage();
    };
    // 211 to 214 are left out because they use row 215, which is already in the list.
    for (UINT look : {205u, 206u, 207u, 208u, 209u, 210u, 215u, 216u, 217u, 218u, 219u, 4711u}) {
        SCOPED_TRACE(look);
        CreateFrameWithStoredLook(look);
        const QPalette palette = QApplication::palette();
        // Text, base, window text and button text must each differ between the disabled and active
        // colour groups for every look.
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::WindowText, QPalette::ButtonText})
            EXPECT_NE(palette.color(QPalette::Disabled, role), palette.color(QPalette::Active, role)) << role;
        EXPECT_NE(drawn(QString(), false), drawn(QString(), true));
        EXPECT_NE(drawn(u"abc"_qs, false), drawn(u"abc"_qs, true));
    }
}

TEST_F(MainFrameTest, EveryLookDrawsTheScrollBarThumbApartFromItsTrack) {
    for (UINT look : {205u, 206u, 207u, 208u, 209u, 210u, 215u, 216u, 217u, 218u, 219u, 4711u}) {
        SCOPED_TRACE(look);
        CreateFrameWithStoredLook(look);
        ScrollBar bar;
        const QImage drawn = bar.grab().toImage();
        const QRect thumb = bar.Thumb();
        // One sample is taken at the thumb's centre and one 100 pixels below the thumb on the
        // track; the lightness gap must be at least 40 on Qt's 0 to 255 scale.
        const QColor inThumb = drawn.pixelColor(thumb.center());
        const QColor onTrack = drawn.pixelColor(thumb.center().x(), thumb.bottom() + 100);
        EXPECT_GE(std::abs(inThumb.lightness() - onTrack.lightness()), 40)
            << inThumb.name().toStdString() << " on " << onTrack.name().toStdString();
    }
}

// The cases imply an allowance of 16 pixels wide and 48 high for the frame: 1176x1038 exactly fits
// 1160x990. On 1366x738 the height becomes 738-48=690 and the width stays 1160. On 1024x768 the
// width becomes 1024-16=1008. A 10x10 screen clamps to 0x0.
TEST(FrameSizeTest, TheWholeFormWhereTheScreenHoldsItElseTheScreenMaximised) {
    const struct {
        QSize wanted, available, size;
        bool maximized;
    } cases[] = {
        {{1160, 990}, {1920, 1040}, {1160, 990}, false},  // room to spare
        {{1160, 990}, {1176, 1038}, {1160, 990}, false},  // just room for the window manager's frame
        {{1160, 990}, {1366, 738}, {1160, 690}, true},    // too high
        {{1160, 700}, {1024, 768}, {1008, 700}, true},    // too wide
        {{1160, 990}, {10, 10}, {0, 0}, true},
    };
    for (const auto& c : cases) {
        const FrameSize first = FirstFrameSize(c.wanted, c.available);
        EXPECT_EQ(first.size, c.size) << c.available.width() << "x" << c.available.height();
        EXPECT_EQ(first.maximized, c.maximized) << c.available.width() << "x" << c.available.height();
    }
}

TEST_F(MainFrameTest, MenuToolbarAndStatusBarAsBuilt) {
    CreateFrameWithStoredLook(210);
    QStringList menus;
    // The menus are flattened into one list, with items indented by two spaces and separators
    // shown as "-", so a single comparison checks both the order and the nesting.
    for (QAction* top : frame->m_wndMenuBar->actions()) {
        menus << top->text();
        for (QAction* item : top->menu()->actions()) menus << u"  "_qs + (item->isSeparator() ? u"-"_qs : item->text());
    }
    EXPECT_EQ(menus, (QStringList{u"ファイル(&F)"_qs, u"  MO-BRIX設定(&R)"_qs, u"  プロジェクト選択(&O)..."_qs,
                                  u"  -"_qs, u"  アプリケーションの終了(&X)"_qs, u"ヘルプ(&H)"_qs,
                                  u"  バージョン情報 MO-BRIX(&A)..."_qs}));

    const QList<QAction*> buttons = frame->m_wndToolBar->actions();
    // ASSERT stops the test here, so the indexing below never reads past a shorter toolbar.
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0], frame->Command(ID_MBX_SET));
    EXPECT_EQ(buttons[1], frame->Command(ID_FILE_OPEN));
    EXPECT_TRUE(buttons[2]->isSeparator());
    EXPECT_EQ(buttons[3], frame->Command(ID_APP_ABOUT));
    EXPECT_EQ(frame->m_wndToolBar->iconSize(), QSize(24, 24));
    // Only the three command buttons need icons; the separator has none.
    for (QAction* button : {buttons[0], buttons[1], buttons[3]}) EXPECT_FALSE(button->icon().isNull());

    // The placeholder view handles neither of its commands.
    EXPECT_FALSE(frame->Command(ID_MBX_SET)->isEnabled());
    EXPECT_FALSE(frame->Command(ID_FILE_OPEN)->isEnabled());
    // About stays enabled because the frame handles it itself rather than the view.
    EXPECT_TRUE(frame->Command(ID_APP_ABOUT)->isEnabled());

    // Shortcuts: Ctrl+R, Ctrl+O, Ctrl+N and nothing else.
    QStringList shortcuts;
    // The shortcuts are collected from the frame's own actions and sorted, so the order in which
    // they were added does not matter; Ctrl+N counts even though no menu item shows it.
    for (QAction* action : frame->actions())
        if (!action->shortcut().isEmpty()) shortcuts << action->shortcut().toString();
    shortcuts.sort();
    EXPECT_EQ(shortcuts, (QStringList{u"Ctrl+N"_qs, u"Ctrl+O"_qs, u"Ctrl+R"_qs}));

    EXPECT_EQ(frame->Command(ID_FILE_OPEN)->statusTip(), u"プロジェクト選択"_qs);
    EXPECT_EQ(frame->Command(ID_FILE_OPEN)->toolTip(), u"選択"_qs);
    EXPECT_EQ(frame->Command(ID_APP_EXIT)->statusTip(), u"アプリケーションを終了し、ファイルの保存を指示"_qs);

    QStringList panes;
    // The status bar's labels are read in child order, with the idle text first and then the three
    // key indicators.
    for (QLabel* label : frame->m_wndStatusBar->findChildren<QLabel*>()) panes << label->text();
    EXPECT_EQ(panes, (QStringList{u"test"_qs, u"CAP"_qs, u"NUM"_qs, u"SCRL"_qs}));
}

TEST_F(MainFrameTest, PaneZeroShowsPromptsThenTheIdleText) {
    CreateFrameWithStoredLook(210);
    EXPECT_EQ(frame->PaneText(), u"test"_qs);
    QStatusTipEvent prompt(u"プロジェクト選択"_qs);
    QApplication::sendEvent(frame.get(), &prompt);
    EXPECT_EQ(frame->PaneText(), u"プロジェクト選択"_qs);
    QStatusTipEvent idle{QString()};
    QApplication::sendEvent(frame.get(), &idle);
    // An empty status tip leaves a single space in the pane, not empty text.
    EXPECT_EQ(frame->PaneText(), u" "_qs);
    // ResetStatusbar writes the pane directly, without a status tip event.
    frame->ResetStatusbar(u"(10, 20)"_qs);
    EXPECT_EQ(frame->PaneText(), u"(10, 20)"_qs);
}

TEST_F(MainFrameTest, CaptionFollowsTheDocumentTitle) {
    CreateFrameWithStoredLook(210);
    document.SetTitle(u"案件A"_qs);
    // The caption is the document title followed by " - MO-BRIX" and follows SetTitle with no
    // further call.
    EXPECT_EQ(frame->windowTitle(), u"案件A - MO-BRIX"_qs);
}

}  // namespace
}  // namespace shelltest
