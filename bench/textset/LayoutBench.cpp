// layout_bench   times the layout pages cutting a 100,000-line sample and
//                filling the sample grid, offscreen (goal <= 2 s each):
//                  csv    ten comma-separated columns a line, some quoted ("表示" of 351)
//                  fixed  the same lines by ten widths ("表示" of 350)
//                The sample is written to a file and read as the run reads it;
//                first the text settings page reads and previews it
//                ("表示" of 314, goal <= 1 s).
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/textline/TextFile.h"
#include "SetCompTxtPage.h"
#include "grid/GridControl.h"
#include "textset/SetCompCsvDlg.h"
#include "textset/SetCompFileDlg.h"

namespace {

constexpr int kLines = 100000;

// Reads the file through TextFile::ReadTextLines and moves each line into a QStringList reserved
// to the line count.
QStringList readSample(const QString& path)
{
    std::vector<QString> lines;
    TextFile::ReadTextLines(path, lines);
    QStringList list;
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (QString& line : lines)
        list.append(std::move(line));
    return list;
}

// Shows and activates the page and processes its events before the clock starts, so only the click
// on button 1029 and the repaint it causes are timed; rows and cols then get the sample grid's
// size.
template <class Page>
double showSeconds(Page& page, int& rows, int& cols)
{
    page.show();
    page.Activate();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    // The template keyword is needed because the type of page depends on Page.
    page.template findChild<QPushButton*>(QStringLiteral("1029"))->click();
    QApplication::processEvents();  // the repaint of the filled grid
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto* grid = page.template findChild<GridControl*>(QStringLiteral("1052"));
    rows = grid->GetRows();
    cols = grid->GetCols();
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, since the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.csv"));
    {
        // The block closes the QFile, so the whole sample is on disk before anything reads it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        QByteArray bytes;
        // Lines end in CRLF and are encoded as UTF-8, gathered in one buffer and written at once;
        // i = 12 gives "000012,"山田, 太郎",東京都,84,abc,def,ghi,jkl,mno,pqr".
        for (int i = 0; i < kLines; ++i)
            bytes += QStringLiteral("%1,\"山田, 太郎\",東京都,%2,abc,def,ghi,jkl,mno,pqr\r\n")
                         .arg(i, 6, 10, QLatin1Char('0'))
                         .arg(i * 7)
                         .toUtf8();
        file.write(bytes);
    }

    {
        // The preview page lives only in this block and is destroyed before the layout pages are
        // built.
        CSetCompTxtPage page;
        page.resize(640, 480);
        page.show();
        QApplication::processEvents();
        // Only ReadSampleFile and the repaint after it are timed; the printed count is the lines
        // the page kept in m_arrSampleLines.
        const auto start = std::chrono::steady_clock::now();
        page.ReadSampleFile(path);
        QApplication::processEvents();  // the repaint of the preview
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("preview %7.3f s  (goal <= 1 s: %s)  %lld lines\n", seconds, seconds <= 1.0 ? "met" : "MISSED",
                    static_cast<long long>(page.m_arrSampleLines.size()));
    }

    // This read for the layout pages is timed on its own with no goal; each page then gets a copy
    // of the same list.
    const auto readStart = std::chrono::steady_clock::now();
    const QStringList sample = readSample(path);
    const double readSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
    std::printf("read   %8.3f s  %lld lines\n", readSeconds, static_cast<long long>(sample.size()));

    int failed = 0;
    // Only the csv and fixed cases count toward the exit code; a missed preview goal is printed
    // but not counted.
    const auto report = [&](const char* name, double seconds, int rows, int cols) {
        const bool met = seconds <= 2.0;
        failed += met ? 0 : 1;
        std::printf("%-6s %8.3f s  (goal <= 2 s: %s)  grid %d rows x %d columns\n", name, seconds,
                    met ? "met" : "MISSED", rows, cols);
    };
    int rows = 0, cols = 0;
    {
        CSetCompCsvDlg csv;
        csv.m_arrSampleLines = sample;
        csv.m_bLayoutPresent = true;
        csv.m_nDelimiterID = 2;
        csv.m_csTitleRow = QStringLiteral("1");
        const double seconds = showSeconds(csv, rows, cols);
        report("csv", seconds, rows, cols);
    }
    {
        CSetCompFileDlg fixed;
        fixed.m_arrSampleLines = sample;
        fixed.m_csSampleRow = QStringLiteral("1");
        // Ten widths summing to 47; the first, 6, spans the zero-padded number such as "000012".
        fixed.m_arrLongs = {6, 1, 8, 1, 3, 1, 3, 1, 3, 20};
        const double seconds = showSeconds(fixed, rows, cols);
        report("fixed", seconds, rows, cols);
    }
    return failed == 0 ? 0 : 1;
}
