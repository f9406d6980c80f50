// tester_bench   times the expression tester's marking (1088, button 1086) on a
//                1 MB one-line sample, offscreen:
//                  many   "ab" x 500,000 with the expression a: 500,000 marks (goal <= 10 s)
//                  heavy  "a" x 1,048,576 with (a+)+b: ends by the engine's limit (goal <= 2 s)
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <chrono>
#include <cstdio>

#include "textset/ExclusionHelpDlg.h"

namespace {

double markSeconds(const QString& expression, const QString& sample, QString& count)
{
    CExclusionHelpDlg dlg;
    dlg.show();
    dlg.findChild<QLineEdit*>(QStringLiteral("1070"))->setText(expression);
    dlg.findChild<QTextEdit*>(QStringLiteral("1088"))->setPlainText(sample);
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    dlg.findChild<QPushButton*>(QStringLiteral("1086"))->click();
    QApplication::processEvents();  // the repaint after the marks
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    count = dlg.findChild<QLabel*>(QStringLiteral("1087"))->text();
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    struct Case {
        const char* name;
        QString expression;
        QString sample;
        double goal;
    } const cases[] = {
        {"many", QStringLiteral("a"), QStringLiteral("ab").repeated(500000), 10.0},
        {"heavy", QStringLiteral("(a+)+b"), QString(1 << 20, u'a'), 2.0},
    };
    int failed = 0;
    for (const Case& c : cases) {
        QString count;
        const double seconds = markSeconds(c.expression, c.sample, count);
        const bool met = seconds <= c.goal;
        failed += met ? 0 : 1;
        std::printf("%-6s %8.3f s  (goal <= %.0f s: %s)  %s\n", c.name, seconds, c.goal, met ? "met" : "MISSED",
                    count.toUtf8().constData());
    }
    return failed == 0 ? 0 : 1;
}
