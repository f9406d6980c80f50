// Stands in for the user on the modal seam: each dialog opened is shown and
// handed to the next action queued for it; a dialog the action leaves open is
// cancelled as by Esc. Message boxes are recorded and answered OK.
#pragma once

#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "win/modal.h"

class DialogDriver {
public:
    DialogDriver();
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    std::deque<std::function<void(QDialog&)>> actions;  // one per dialog, in order of opening
    struct Box {
        QString text;
        unsigned flags;
    };
    std::vector<Box> boxes;

private:
    win::ModalHandler m_previous;
};

// The control of a dialog with that template identifier (a test failure when missing).
template <class Control>
Control* item(const QWidget& window, int id)
{
    return window.findChild<Control*>(QString::number(id));
}
