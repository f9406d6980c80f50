// The frame of a window that the window manager leaves without one
// (Qt::FramelessWindowHint): a caption bar with the window's title and no
// buttons at all, a one-pixel outline, and the client area below the bar.
// Window managers differ in which caption buttons they leave out when asked
// (openbox keeps minimise, maximise and close whatever a window asks), so a
// window that must show none draws its caption bar itself. The bar is the
// style's title bar, drawn active while the window is active; a press on it
// lets the window system move the window.
#pragma once

#include <QWidget>

class QStyleOptionTitleBar;

class CCaptionFrame : public QWidget {
public:
    // Fills `window` and gives it the fixed size of the frame around a client
    // area of `clientSize`.
    CCaptionFrame(QWidget& window, const QSize& clientSize);

    // The client area: the window's controls go here, placed as in its template.
    QWidget* Client() const { return m_pClient; }
    // The caption bar, in the frame's (and the window's) coordinates.
    QRect CaptionBar() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QStyleOptionTitleBar CaptionOption() const;

    QWidget* m_pClient;
};
