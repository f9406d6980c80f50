/*
 * While alive, it replaces the modal handler: message boxes are recorded and answered IDOK, and
 * each dialog is shown and given the next queued action. Destruction reinstates the handler it
 * replaced.
 */
#include "DialogDriver.h"

#include <QApplication>

DialogDriver::DialogDriver()
{
    m_previous = win::setModalHandler([this](const win::ModalRequest& request) {
        if (request.kind == win::ModalRequest::Kind::MessageBox) {
            boxes.push_back({request.text, request.flags});
            return IDOK;
        }
        QDialog& dialog = *request.dialog;
        // Zeroed first, so a result left from an earlier showing is not returned.
        dialog.setResult(0);
        dialog.show();
        QApplication::processEvents();
        if (!actions.empty()) {
            const auto action = std::move(actions.front());
            actions.pop_front();
            action(dialog);
        }
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    });
}

DialogDriver::~DialogDriver()
{
    win::setModalHandler(std::move(m_previous));
}
