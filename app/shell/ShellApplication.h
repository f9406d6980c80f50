// The Qt application of the program: the Japanese system font and the
// toolkit's texts in Japanese (ToolkitTranslations). An exception that
// escapes an event handler becomes an "E" line and one message box; the
// program goes on.
#pragma once

#include <QApplication>

class CShellApplication : public QApplication {
    Q_OBJECT
public:
    CShellApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Report(const QString& message);
    bool m_bReporting = false;  // a box is up: further exceptions are only logged
};
