// The navigation view in its frame: where the client area is smaller than the
// form, only the page area scrolls (scroll bars, the mouse wheel) and the tree
// stays where it is, wholly in view; a larger area is filled; the frame's
// first size within the screen.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTreeWidget>
#include <QWheelEvent>
#include <vector>

#include "MOBRIXApp.h"
#include "MOBRIXView.h"
#include "MainFrame.h"
#include "PagesTest.h"
#include "ParentPage.h"
#include "win/dialogunits.h"

namespace pagestest {
namespace {

class ViewScrollTest : public PagesTest {
protected:
    // Starts the program and shows its frame at `size` (not maximised).
    void StartAt(const QSize& size) {
        view = Start(QStringLiteral("p"));
        ASSERT_NE(view, nullptr);
        frame = app_->MainFrame();
        ASSERT_EQ(frame->centralWidget(), view);
        frame->setWindowState(Qt::WindowNoState);
        frame->resize(size);
        frame->show();
        QApplication::processEvents();
        area = view->m_pageArea;
    }
    void ShowNode(int node) {
        view->m_ctrlTree->setCurrentItem(view->NodeItem(node));
        QApplication::processEvents();
    }
    // `widget`'s rectangle in the page area's visible part.
    QRect InView(const QWidget* widget) const {
        return QRect(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    }
    // Where the tree stands in the frame, and each node's row there.
    std::vector<QRect> TreePlaces() const {
        QTreeWidget* tree = view->m_ctrlTree;
        std::vector<QRect> places{QRect(tree->mapTo(frame, QPoint(0, 0)), tree->size())};
        for (int node = 0; node < 11; ++node) {
            const QRect row = tree->visualItemRect(view->NodeItem(node));
            places.emplace_back(tree->viewport()->mapTo(frame, row.topLeft()), row.size());
        }
        return places;
    }
    // The tree is wholly in view: within the client area, beside the page
    // area, every row within its viewport's height.
    void ExpectTreeWhollyShown() const {
        QTreeWidget* tree = view->m_ctrlTree;
        EXPECT_TRUE(view->rect().contains(tree->geometry()));
        EXPECT_FALSE(area->geometry().intersects(tree->geometry()));
        for (int node = 0; node < 11; ++node) {
            const QRect row = tree->visualItemRect(view->NodeItem(node));
            EXPECT_GE(row.top(), 0) << node;
            EXPECT_LE(row.bottom(), tree->viewport()->rect().bottom()) << node;
        }
    }
    // A turn of the mouse wheel (downwards) over `widget`, as the window
    // system delivers it (sendEvent would not): what the widget leaves goes
    // to its parents.
    static void WheelDown(QWidget* widget) {
        const QPointF at(2, 2);
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QCoreApplication::instance()->notify(widget, &wheel);
        QApplication::processEvents();
    }

    CMOBRIXView* view = nullptr;
    CMainFrame* frame = nullptr;
    QScrollArea* area = nullptr;
};

// Each settings page's lowest button (on the row of 保存, or below it) is
// brought into view; where that scrolls the pages, the tree stands still: a
// click where a node was seen still hits that node. A page is shown from its
// top left.
TEST_F(ViewScrollTest, EverySettingsPagesLowestButtonIsReachedWhileTheTreeStays) {
    StartAt(QSize(1024, 720));
    ASSERT_LT(view->height(), view->sizeHint().height());  // the form does not fit
    ExpectTreeWhollyShown();
    const std::vector<QRect> before = TreePlaces();
    const struct {
        int node;
        int button;
        bool scrolls;
    } cases[] = {{0, 1015, false}, {2, 1035, true}, {4, 1014, true}, {5, 1014, true}, {6, 1015, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        ShowNode(c.node);
        CParentPage* page = view->PageOfNode(c.node);
        ASSERT_TRUE(page->isVisible());
        auto* button = page->findChild<QPushButton*>(QString::number(c.button));
        ASSERT_NE(button, nullptr);
        // Another page shows from its top left, wherever the last one was scrolled to.
        EXPECT_EQ(area->verticalScrollBar()->value(), 0);
        EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
        const int viewHeight = area->viewport()->height();
        for (int turn = 0; turn < 50 && InView(button).bottom() >= viewHeight; ++turn) WheelDown(page);
        EXPECT_EQ(area->verticalScrollBar()->value() > 0, c.scrolls);
        EXPECT_LT(InView(button).bottom(), viewHeight);
        EXPECT_GE(InView(button).top(), 0);
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        EXPECT_TRUE(area->viewport()->rect().contains(InView(button)));

        EXPECT_EQ(TreePlaces(), before);
        ExpectTreeWhollyShown();
        // The tree's wheel scrolls the tree's rows at most, never the page area.
        const int pageScroll = area->verticalScrollBar()->value();
        WheelDown(view->m_ctrlTree->viewport());
        EXPECT_EQ(area->verticalScrollBar()->value(), pageScroll);
    }
}

TEST_F(ViewScrollTest, ALargerClientAreaIsFilledWithoutScrollBars) {
    StartAt(QSize(1600, 1300));
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_EQ(area->geometry().right(), view->rect().right());
    EXPECT_EQ(area->height(), view->height());
    // The tree grows with the height, keeping the form's margins above and below it.
    const win::DialogUnits units(view->font());
    const int margins = units.Map(0, 0, 0, 368).height() - units.Map(0, 0, 0, 356).height();
    EXPECT_EQ(view->m_ctrlTree->height(), view->height() - margins);
    frame->resize(900, 500);
    QApplication::processEvents();
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(view->m_ctrlTree->height(), view->height() - margins);
    ExpectTreeWhollyShown();
}

TEST_F(ViewScrollTest, TheFirstSizeStaysWithinTheScreenAndShowsTheFormWhereItCan) {
    view = Start(QStringLiteral("p"));
    ASSERT_NE(view, nullptr);
    frame = app_->MainFrame();
    const QSize available = frame->screen()->availableGeometry().size();
    EXPECT_LE(frame->width(), available.width());
    EXPECT_LE(frame->height(), available.height());
    EXPECT_EQ(view->sizeHint(), win::DialogUnits(view->font()).Map(0, 0, 453, 368).size());
    // Either the whole form shows, or the frame fills the screen and the pages scroll.
    QApplication::processEvents();
    EXPECT_TRUE(frame->isMaximized() || view->size() == view->sizeHint())
        << available.width() << "x" << available.height();
}

}  // namespace
}  // namespace pagestest
