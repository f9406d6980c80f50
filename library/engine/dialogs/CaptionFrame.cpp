/*
 * Draws a caption bar and a one-pixel outline around a client widget inside a frameless window.
 * The constructor sizes both the frame and the window from the client size, the style's title-bar
 * height and the outline. CaptionBar is derived from where the client sits. paintEvent draws the
 * bar from CaptionOption and repaints it when activation changes. A left press inside the bar
 * hands the move over to the window system.
 */
#include "engine/dialogs/CaptionFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWindow>

namespace {
constexpr int kOutline = 1;  // the outline's width in pixels
}  // namespace

CCaptionFrame::CCaptionFrame(QWidget& window, const QSize& clientSize)
    : QWidget(&window), m_pClient(new QWidget(this)) {
    const int barHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    m_pClient->setGeometry(QRect(QPoint(kOutline, kOutline + barHeight), clientSize));
    // For example, a 300×200 client area with a 20-pixel bar gives a frame and fixed window size
    // of 302×223.
    const QSize whole = clientSize + QSize(2 * kOutline, 2 * kOutline + barHeight);
    setGeometry(QRect(QPoint(0, 0), whole));
    window.setFixedSize(whole);
}

QRect CCaptionFrame::CaptionBar() const {
    // The bar's height is derived from the client's top edge, so it follows the layout set by the
    // constructor.
    return QRect(kOutline, kOutline, width() - 2 * kOutline, m_pClient->y() - kOutline);
}

QStyleOptionTitleBar CCaptionFrame::CaptionOption() const {
    QStyleOptionTitleBar option;
    option.initFrom(this);
    option.rect = CaptionBar();
    option.text = window()->windowTitle();
    option.subControls = QStyle::SC_TitleBarLabel;
    option.titleBarFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    option.titleBarState = isActiveWindow() ? int(QStyle::State_Active) : 0;
    return option;
}

void CCaptionFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QStyleOptionTitleBar option = CaptionOption();
    style()->drawComplexControl(QStyle::CC_TitleBar, &option, &painter, this);
    painter.setPen(palette().color(QPalette::Shadow));
    // The rect is shrunk by one pixel because a one-pixel pen draws the right and bottom edges one
    // pixel outside the rect, past the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CCaptionFrame::mousePressEvent(QMouseEvent* event) {
    // Presses the client area leaves come here too: only the bar moves the window.
    if (event->button() != Qt::LeftButton || !CaptionBar().contains(event->position().toPoint())) return;
    if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
}

bool CCaptionFrame::event(QEvent* event) {
    // The window passes its activation on to its children by these two.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) update(CaptionBar());
    return QWidget::event(event);
}
