// The progress window of a run: the step, the status line, the current file
// and a bar with its percentage. No owner and no loop of its own; the run drives
// it: Create, set m_nTotal, ShowWindow, UpdateStatus per item (PumpMessages
// lets it repaint), DestroyWindow at the end. In a process without a
// QApplication no window is made and the updates only keep the texts.
//
// Here the window is modal while it is shown (Qt's modality, without a loop):
// the other windows of the process take no input, and boxes opened during the
// run open above it (win/modal.h). Its caption is blank: Qt would put the
// application's name on an empty one. Its caption bar has no buttons under
// any window manager: the window draws the bar itself, without the window
// manager's frame (CaptionFrame.h). It ignores Esc and every close request
// while it is up, and shows itself again at once when it is minimised.
#pragma once

#include <QString>
#include <memory>

#include "com/types.h"

class CTextProgressCtrl;
class QDialog;
class QLabel;

class CStatusDlg {
public:
    CStatusDlg();
    ~CStatusDlg();
    CStatusDlg(const CStatusDlg&) = delete;
    CStatusDlg& operator=(const CStatusDlg&) = delete;

    // Makes the window, hidden; FALSE when this process cannot show windows.
    BOOL Create();
    // Shows the window with an empty bar of range 0 .. m_nTotal, on top, and
    // returns once it is on the screen (at most a second later).
    void ShowWindow();
    // Destroys the window; the texts stay.
    void DestroyWindow();

    // Shows n of m_nTotal done for step 1 (comparison), 2 (workbook) or 3
    // (other), with the file name. The first update of step 2 empties the bar.
    void UpdateStatus(int n, int step, const QString& file);

    int m_nTotal = 0;  // the count that stands for a full bar; set by the creator

    QString m_strPercent;  // the text on the bar, e.g. "33%"
    QString m_strStep;
    QString m_strStatus;
    QString m_strFile;

    // The window, or nullptr when there is none.
    QDialog* GetWindow() const;
    CTextProgressCtrl* GetProgressCtrl() const;

private:
    class Window;
    void ResetBar();
    void UpdateData();
    void WaitUntilOnScreen();
    std::unique_ptr<Window> m_pWindow;
};
