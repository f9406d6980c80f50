// The result dialog of a run: three lines of text beside the information
// icon, and OK. Shown modally through the modal seam; in a process without
// a QApplication the seam gets the three lines as a message box instead.
#pragma once

#include <QString>

class CMessageDlg {
public:
    // Stores the three lines shown by DoModal.
    void SetMessages(const QString& line1, const QString& line2, const QString& line3);
    // Shows the dialog until OK, Esc or the close box; returns its result code.
    int DoModal();

    QString m_strMessage1;
    QString m_strMessage2;
    QString m_strMessage3;
};
