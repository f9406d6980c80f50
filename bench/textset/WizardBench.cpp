// wizard_bench [WIDTHS] [LINES]   "編集（固定長）" of the text settings page (314)
//                                 with a held layout of WIDTHS widths of 1
//                                 (100,000) over a sample of LINES lines
//                                 (1,000, 120 characters each), offscreen:
//   shown  from the click to the wizard shown and painted, page 1's widths
//          grid and cut sample grid filled (goal <= 1 s)
//   next   Next: page 1 checked, fitted and cut again, page 2 copying the
//          cut and greying it, painted
//   peak   the process's peak resident memory (goal <= 200 MB)
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "SetCompTxtPage.h"
#include "grid/GridControl.h"
#include "textset/ChangePropertySheetFont.h"
#include "win/modal.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's peak resident memory in MiB (VmHWM).
long peakMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10) / 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int widths = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        for (int i = 0; i < lines; ++i)
            file.write(QStringLiteral("%1 2024-01-01 12:34:56.789 東京都 ").arg(i, 6, 10, QLatin1Char('0')).toUtf8() +
                       QByteArray(80, 'x') + "\r\n");
    }

    CSetCompTxtPage page;
    page.resize(900, 800);
    page.show();
    page.findChild<QLineEdit*>(QStringLiteral("1046"))->setText(path);
    page.m_csShowFileName = path;
    page.ReadSampleFile(path);
    page.m_bWizardResult = 1;  // a layout held: the wizard starts from it
    page.m_nFileType = 0;
    page.m_arrLongs.assign(static_cast<size_t>(widths), 1);
    QApplication::processEvents();

    double shown = -1, next = -1;
    int sampleRows = 0, sampleCols = 0, widthRows = 0;
    Clock::time_point start;
    win::setModalHandler([&](const win::ModalRequest& request) {
        if (request.kind != win::ModalRequest::Kind::Dialog)
            return IDOK;  // the fitting question on Next: cut the widths
        QDialog& sheet = *request.dialog;
        sheet.show();
        QApplication::processEvents();
        shown = secondsSince(start);
        const CPropertyPage& first = *static_cast<CChangePropertySheetFont&>(sheet).GetPage(0);
        auto* sample = first.findChild<GridControl*>(QStringLiteral("1052"));
        sampleRows = sample->GetRows();
        sampleCols = sample->GetCols();
        widthRows = first.findChild<GridControl*>(QStringLiteral("1051"))->GetRows();
        const Clock::time_point nextStart = Clock::now();
        sheet.findChild<QPushButton*>(QStringLiteral("12324"))->click();
        QApplication::processEvents();
        next = secondsSince(nextStart);
        return int(IDCANCEL);
    });
    start = Clock::now();
    page.findChild<QPushButton*>(QStringLiteral("1050"))->click();
    win::setModalHandler({});

    const long peak = peakMiB();
    std::printf("shown %7.3f s  (goal <= 1 s: %s)  widths grid %d rows, sample grid %d rows x %d columns\n", shown,
                shown >= 0 && shown <= 1.0 ? "met" : "MISSED", widthRows, sampleRows, sampleCols);
    std::printf("next  %7.3f s\n", next);
    std::printf("peak  %7ld MiB (goal <= 200 MB: %s)\n", peak, peak >= 0 && peak * 1048576L <= 200000000L ? "met" : "MISSED");
    return shown >= 0 && shown <= 1.0 && peak * 1048576L <= 200000000L ? 0 : 1;
}
