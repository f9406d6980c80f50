// exclusion_bench  times the exclusion-rule page (352) on a 100,000-line
//                  sample of ten comma-separated columns cut by page 1 (351),
//                  offscreen, repaint included:
//                    copy  page 1's cut copied into the page's sample grid
//                          (goal <= 1 s)
//                    grey  "表示" greying with ten rules, six distinct
//                          expressions, line, column and character rules
//                          (goal <= 2 s)
#include <QApplication>
#include <QPushButton>
#include <QStackedLayout>
#include <chrono>
#include <cstdio>

#include "grid/GridControl.h"
#include "textset/SetCompCsvDlg.h"
#include "textset/SetCompExclusionDlg.h"

namespace {

constexpr int kLines = 100000;

// The wizard sheet both pages are given: button changes are ignored and only index 0 is served,
// the CSV page set through first.
class BenchSheet : public IWizardSheet {
public:
    void SetWizardButtons(DWORD) override {}
    CPropertyPage* GetPage(int index) const override { return index == 0 ? first : nullptr; }
    CPropertyPage* first = nullptr;
};

// Runs the step, then processes pending events, so the time includes the repaint the step
// triggers.
template <class Step>
double seconds(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    QApplication::processEvents();  // the repaint
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds a rule from its expression, type, start, length and column, with an empty last string.
stTextExclusionSet rule(const char16_t* reg, LONG type, LONG start, LONG len, LONG col)
{
    return {QString::fromUtf16(reg), type, start, len, col, QString()};
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, since the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QStringList sample;
    sample.reserve(kLines);
    // Each line has ten columns, the second a quoted field holding a comma; i = 12 gives
    // "000012,"山田, 太郎",東京都,84,abc,def,ghi,jkl,mno,pqr".
    for (int i = 0; i < kLines; ++i)
        sample.append(QStringLiteral("%1,\"山田, 太郎\",東京都,%2,abc,def,ghi,jkl,mno,pqr")
                          .arg(i, 6, 10, QLatin1Char('0'))
                          .arg(i * 7));

    QWidget host;
    host.resize(1000, 800);
    auto* stack = new QStackedLayout(&host);
    BenchSheet sheet;
    auto* csv = new CSetCompCsvDlg(&host);
    // Both pages are children of host, which deletes them; the stacked layout shows one at a time.
    auto* page = new CSetCompExclusionDlg(&host);
    sheet.first = csv;
    csv->SetSheet(&sheet);
    page->SetSheet(&sheet);
    stack->addWidget(csv);
    stack->addWidget(page);
    host.show();

    csv->m_arrSampleLines = sample;
    csv->m_bLayoutPresent = true;
    csv->m_nDelimiterID = 2;
    csv->m_csTitleRow = QStringLiteral("1");
    // The CSV page is activated and its events processed first, so its cut is made before the
    // exclusion page is filled and shown.
    csv->Activate();
    QApplication::processEvents();

    page->m_arrSampleLines = sample;
    page->m_nFileType = 1;
    page->m_bLayoutPresent = true;
    page->m_arrExclusion = {
        rule(u"^0000", 2, 0, 0, 0),       rule(u"東京", 1, 0, 0, 3),     rule(u"東京", 1, 0, 0, 5),
        rule(u"", 1, 0, 0, 10),           rule(u"", 0, 1, 3, 0),         rule(u"[13579],", 1, 0, 0, 4),
        rule(u"[13579],", 0, 2, 2, 0),    rule(u"abc,def", 1, 0, 0, 6),  rule(u"9\"", 2, 0, 0, 0),
        rule(u"(jkl|xyz),mno", 1, 0, 0, 8),
    };
    stack->setCurrentWidget(page);
    page->Activate();
    QApplication::processEvents();

    int failed = 0;
    const auto report = [&](const char* name, double time, double goal) {
        const bool met = time <= goal;
        failed += met ? 0 : 1;
        std::printf("%-5s %8.3f s  (goal <= %g s: %s)\n", name, time, goal, met ? "met" : "MISSED");
    };
    // The copy runs and is timed before the grey click on the same page.
    report("copy", seconds([&] { page->SetGridDataToCtrlCsv(); }), 1.0);
    report("grey", seconds([&] { page->findChild<QPushButton*>(QStringLiteral("1029"))->click(); }), 2.0);
    const GridControl& grid = *page->findChild<GridControl*>(QStringLiteral("1052"));
    std::printf("grid %d rows x %d columns, %zu rules\n", grid.GetRows(), grid.GetCols(),
                page->m_arrExclusion.size());

    // Clears the pages' pointer to sheet, which is destroyed before host and its child pages at
    // the end of main.
    csv->SetSheet(nullptr);
    page->SetSheet(nullptr);
    return failed == 0 ? 0 : 1;
}
