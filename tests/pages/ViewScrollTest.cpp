// The navigation view in its frame: a form that scrolls (scroll bars, the
// mouse wheel) where the frame's client area is smaller than the form, fills
// a larger one, and the frame's first size within the screen.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTreeWidget>
#include <QWheelEvent>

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
        frame->setWindowState(Qt::WindowNoState);
        frame->resize(size);
        frame->show();
        QApplication::processEvents();
        scroller = qobject_cast<QScrollArea*>(frame->centralWidget());
        ASSERT_NE(scroller, nullptr);
        ASSERT_EQ(scroller->widget(), view);
    }
    void ShowNode(int node) {
        view->m_ctrlTree->setCurrentItem(view->NodeItem(node));
        QApplication::processEvents();
    }
    // `widget`'s rectangle in the client area's visible part.
    QRect InView(const QWidget* widget) const {
        return QRect(widget->mapTo(scroller->viewport(), QPoint(0, 0)), widget->size());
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
    QScrollArea* scroller = nullptr;
};

TEST_F(ViewScrollTest, EverySettingsPagesLowestButtonIsReachedByWheelAndScrollBars) {
    StartAt(QSize(1024, 720));
    EXPECT_EQ(view->minimumSize(), win::DialogUnits(view->font()).Map(0, 0, 453, 368).size());
    const struct {
        int node;
        int button;
    } cases[] = {{0, 1015}, {2, 1035}, {4, 1014}, {5, 1014}, {6, 1015}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        ShowNode(c.node);
        CParentPage* page = view->PageOfNode(c.node);
        ASSERT_TRUE(page->isVisible());
        auto* button = page->findChild<QPushButton*>(QString::number(c.button));
        ASSERT_NE(button, nullptr);
        scroller->verticalScrollBar()->setValue(0);
        scroller->horizontalScrollBar()->setValue(0);
        const int viewHeight = scroller->viewport()->height();
        for (int turn = 0; turn < 50 && InView(button).bottom() >= viewHeight; ++turn) WheelDown(page);
        EXPECT_LT(InView(button).bottom(), viewHeight);
        EXPECT_GE(InView(button).top(), 0);
        scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
        EXPECT_TRUE(scroller->viewport()->rect().contains(InView(button)));
    }
}

TEST_F(ViewScrollTest, ALargerClientAreaIsFilledWithoutScrollBars) {
    StartAt(QSize(1600, 1300));
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_EQ(view->size(), scroller->viewport()->size());
    // The tree grows with the height, never below the form's.
    EXPECT_EQ(view->m_ctrlTree->height(), view->height());
    frame->resize(900, 500);
    QApplication::processEvents();
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    EXPECT_EQ(view->size(), view->minimumSize());
    EXPECT_EQ(view->m_ctrlTree->height(), view->minimumHeight());
}

TEST_F(ViewScrollTest, TheFirstSizeStaysWithinTheScreenAndShowsTheFormWhereItCan) {
    view = Start(QStringLiteral("p"));
    ASSERT_NE(view, nullptr);
    frame = app_->MainFrame();
    const QSize available = frame->screen()->availableGeometry().size();
    EXPECT_LE(frame->width(), available.width());
    EXPECT_LE(frame->height(), available.height());
    // Either the whole form shows, or the frame fills the screen and scrolls.
    QApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(frame->centralWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(frame->isMaximized() || area->viewport()->size() == view->minimumSize())
        << available.width() << "x" << available.height();
}

}  // namespace
}  // namespace pagestest
