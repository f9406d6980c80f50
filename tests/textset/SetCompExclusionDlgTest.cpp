// The exclusion-rule page: the cut sample copied from page 1, the cells
// greyed as the run removes them, the rules list and its three buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTest>

#include "DialogDriver.h"
#include "TestSupport.h"
#include "grid/GridControl.h"
#include "grid/GridModel.h"
#include "textset/SetCompCsvDlg.h"
#include "textset/SetCompExclusionDlg.h"
#include "textset/SetCompFileDlg.h"

// Lets gtest print a QString as quoted text in failure messages, so a failed EXPECT_EQ on QString
// or QStringList shows readable values instead of raw bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Builds one exclusion rule from the expression, type, start, length, column and memo. The list
// test shows how each type is read: type 0 shows start and length, type 1 shows the column, and
// type 2 applies to the whole line.
stTextExclusionSet rule(const char16_t* reg, LONG type, LONG start = 0, LONG len = 0, LONG col = 0,
                        const char16_t* memo = u"")
{
    // The brace order must follow the struct's fields: Reg, SetType, StartNo, Len, ColNo, then the
    // memo.
    return {QString::fromUtf16(reg), type, start, len, col, QString::fromUtf16(memo)};
}

// Test sheet that records the wizard-button flags. It hands out only page 1, at index 0, which is
// where the exclusion page reads the cut from.
class TwoPageSheet : public IWizardSheet {
public:
    // Each call is appended, so a test can check the latest flags with back() or the whole
    // history.
    void SetWizardButtons(DWORD flags) override { buttons.push_back(flags); }
    // Any index other than 0 gives nullptr.
    CPropertyPage* GetPage(int index) const override { return index == 0 ? first : nullptr; }
    CPropertyPage* first = nullptr;
    std::vector<DWORD> buttons;
};

// Page 1 and this page stacked in a host window on a test sheet.
class Wizard {
public:
    // Tracing is switched on before the page is built, so that later logMessages calls can see the
    // page's trace lines. The page is a child of host, which deletes it.
    Wizard()
    {
        testsupport::enableTracing();
        stack = new QStackedLayout(&host);
        page = new CSetCompExclusionDlg(&host);
        page->SetSheet(&sheet);
    }
    // Members are destroyed in reverse order, so sheet goes before host deletes the pages.
    // Clearing the sheet pointers first keeps the pages from holding a pointer to a destroyed
    // sheet while they are torn down.
    ~Wizard()
    {
        page->SetSheet(nullptr);
        if (sheet.first)
            sheet.first->SetSheet(nullptr);
    }

    // Separated by commas; page 1 cuts the lines, then this page shows them
    // with the rules.
    void ShowCsv(const QStringList& lines, const std::vector<stTextExclusionSet>& rules,
                 const QString& title = QString())
    {
        auto* csv = first<CSetCompCsvDlg>();
        csv->m_arrSampleLines = lines;
        csv->m_bLayoutPresent = true;
        csv->m_nDelimiterID = 2;
        csv->m_csTitleRow = title;
        // File type 1 is the one used with the comma-separated page.
        ShowPages(csv, lines, rules, 1);
    }
    template <class Page>
    Page* first()
    {
        // Owned by host like the exclusion page; the sheet keeps only the latest page created.
        auto* p = new Page(&host);
        p->SetSheet(&sheet);
        sheet.first = p;
        return p;
    }
    // The order matters: page 1 is activated first so that its grid holds the cut. Only then are
    // the exclusion page's fields set and the page activated, which copies that cut. A failing
    // ASSERT here returns from this helper only; the calling test carries on.
    void ShowPages(CPropertyPage* one, const QStringList& lines, const std::vector<stTextExclusionSet>& rules,
                   int fileType)
    {
        stack->addWidget(one);
        stack->addWidget(page);
        host.show();
        ASSERT_TRUE(one->Activate());
        page->m_csFileName = QStringLiteral("C:\\data\\sample.csv");
        page->m_arrSampleLines = lines;
        page->m_nFileType = fileType;
        // A held layout is reported only when rules are given, so an empty rule list looks like a
        // fresh setup.
        page->m_bLayoutPresent = !rules.empty();
        page->m_arrExclusion = rules;
        stack->setCurrentWidget(page);
        ASSERT_TRUE(page->Activate());
        // Runs pending events so the grids are laid out before the test reads them.
        QApplication::processEvents();
    }

    GridControl* grid(int id) const { return item<GridControl>(*page, id); }
    void click(int id) const { item<QAbstractButton>(*page, id)->click(); }
    // Per grid row from 1: "G" for a grey cell, "." for any other.
    QStringList grey() const
    {
        // Reads the back colour of every cell in the sample grid; only an exact match with
        // 0xDCDCDC counts as grey.
        const GridControl& g = *grid(1052);
        QStringList rows;
        // Row 0 is skipped, so the first entry in the result is grid row 1, the title line.
        for (int r = 1; r < g.GetRows(); ++r) {
            QString row;
            for (int c = 0; c < g.GetCols(); ++c)
                row += g.gridModel()->cells().at(r, c).backColor == 0xDCDCDCu ? u'G' : u'.';
            rows << row;
        }
        return rows;
    }

    QWidget host;
    QStackedLayout* stack = nullptr;
    CSetCompExclusionDlg* page = nullptr;
    TwoPageSheet sheet;
};

// Texts of every column in one grid row, used to compare rows cell by cell.
QStringList rowTexts(const GridControl& g, int row)
{
    QStringList texts;
    for (int c = 0; c < g.GetCols(); ++c)
        texts << g.GetTextMatrix(row, c);
    return texts;
}

QString u16(const char16_t* text) { return QString::fromUtf16(text); }

// Three two-field lines; the first and the last begin with '#'. With title row "1", grid row 1 is
// the title "#h,1" and rows 2 to 4 repeat all three lines.
const QStringList kLines = {QStringLiteral("#h,1"), QStringLiteral("x,2"), QStringLiteral("#y,3")};

TEST(ExclusionPage, GreyTable)
{
    // Each case lists its rules and the grey pattern they give. For example, "column 2 and a
    // character rule" greys only row 3, column 2: the column rule matches "x,2" in its second
    // field, and the character rule greys nothing. The title row is never greyed, even when a rule
    // such as ^# matches it.
    struct Case {
        const char* name;
        std::vector<stTextExclusionSet> rules;
        QStringList grey;  // grid rows 1 (title) .. 4
    } const cases[] = {
        {"line rule ^#", {rule(u"^#", 2)}, {"..", "GG", "..", "GG"}},
        {"column 3 on 2 columns", {rule(u"", 1, 0, 0, 3)}, {"..", "..", "..", ".."}},
        {"column 2 and a character rule",
         {rule(u"x", 0, 1, 2), rule(u"x", 1, 0, 0, 2)},
         {"..", "..", ".G", ".."}},
        {"line and column rules", {rule(u"x", 1, 0, 0, 1), rule(u"x", 2)}, {"..", "..", "GG", ".."}},
        {"empty expression, whole line", {rule(u"", 2)}, {"..", "GG", "GG", "GG"}},
        {"column 0", {rule(u"", 1, 0, 0, 0)}, {"..", "..", "..", ".."}},
        {"column -1", {rule(u"", 1, 0, 0, -1)}, {"..", "..", "..", ".."}},
        {"unknown type", {rule(u"", 3, 1, 1, 1)}, {"..", "..", "..", ".."}},
        {"a rule that does not compile beside one that does",
         {rule(u"(", 2), rule(u"y", 1, 0, 0, 1)},
         {"..", "..", "..", "G."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Wizard per case, so that no rule or colour carries over from the case before.
        Wizard w;
        w.ShowCsv(kLines, c.rules, QStringLiteral("1"));
        EXPECT_EQ(w.grey(), c.grey);
        // The title row keeps its texts whatever the rules do.
        EXPECT_EQ(rowTexts(*w.grid(1052), 1), (QStringList{QStringLiteral("#h"), QStringLiteral("1")}));
        // No cell outside the grid is addressed (a column below 1 included).
        EXPECT_EQ(testsupport::logMessages(QStringLiteral("GridControl::")), QStringList());
    }
}

// Fixed-width page 1 with sample row 1, title row 2 and widths 3 and 4. The title line
// "0123456789" is cut into "012" and "3456789": the last column takes the rest of the line.
TEST(ExclusionPage, CopiesPageOnesCutAndWidths)
{
    Wizard w;
    auto* fixed = w.first<CSetCompFileDlg>();
    fixed->m_arrSampleLines = {QStringLiteral("abcdefghij"), QStringLiteral("0123456789")};
    fixed->m_csSampleRow = QStringLiteral("1");
    fixed->m_csTitleRow = QStringLiteral("2");
    fixed->m_arrLongs = {3, 4};
    fixed->m_bLayoutPresent = true;
    w.ShowPages(fixed, fixed->m_arrSampleLines, {}, 0);
    // The width is changed after the first activation, so the second OnSetActive must copy the
    // widths again rather than keep the old ones.
    fixed->m_pGridSample->PutColWidth(1, 97);
    ASSERT_TRUE(w.page->OnSetActive());

    const GridControl& from = *fixed->m_pGridSample;
    const GridControl& to = *w.grid(1052);
    ASSERT_EQ(to.GetRows(), from.GetRows());
    ASSERT_EQ(to.GetCols(), from.GetCols());
    // The header and the title line are the two fixed rows.
    EXPECT_EQ(to.GetFixedRows(), 2);
    EXPECT_EQ(to.GetFixedCols(), 0);
    EXPECT_EQ(rowTexts(to, 0), (QStringList{u16(u"1列目"), u16(u"2列目")}));
    EXPECT_EQ(rowTexts(to, 1), (QStringList{u16(u"012"), u16(u"3456789")}));
    for (int r = 2; r < to.GetRows(); ++r)
        EXPECT_EQ(rowTexts(to, r), rowTexts(from, r)) << r;
    for (int c = 0; c < to.GetCols(); ++c)
        EXPECT_EQ(to.GetColWidth(c), from.GetColWidth(c)) << c;
    // As the last page, it offers Back and Finish.
    EXPECT_EQ(w.sheet.buttons.back(), PSWIZB_BACK | PSWIZB_FINISH);
    EXPECT_EQ(item<QLineEdit>(*w.page, 1046)->text(), QStringLiteral("C:\\data\\sample.csv"));

    // Page 1 drops its title line: the next activation shows none either.
    item<QLineEdit>(*fixed, 1048)->clear();
    // The show button reads the fields again, so the cleared title field empties m_csTitleRow.
    fixed->OnBnClickedBtnShowFile();
    ASSERT_EQ(fixed->m_csTitleRow, QString());
    ASSERT_TRUE(w.page->OnSetActive());
    // Row 1 is still there, but every cell in it is empty.
    EXPECT_EQ(rowTexts(to, 1).join(QString()), QString());
}

// Page 1 is activated without a layout, so it produces no cut. The sample grid then stays at zero
// rows and columns even though a rule is given.
TEST(ExclusionPage, PageOneWithoutRowsLeavesTheSampleEmpty)
{
    Wizard w;
    auto* csv = w.first<CSetCompCsvDlg>();
    csv->m_arrSampleLines = kLines;  // no layout: page 1 shows no cut
    w.ShowPages(csv, kLines, {rule(u"", 2)}, 1);
    EXPECT_EQ(w.grid(1052)->GetRows(), 0);
    EXPECT_EQ(w.grid(1052)->GetCols(), 0);
    // Checks only that the no-data trace line appears among this method's messages.
    EXPECT_TRUE(testsupport::logMessages(QStringLiteral("CSetCompExclusionDlg::SetGridDataToCtrlCsv"))
                    .contains(QStringLiteral("F CSetCompExclusionDlg::SetGridDataToCtrlCsv_NOData")));
}

// Type 0 shows its start and length and ignores column 9. Type 1 shows its column and ignores 7
// and 8. Type 2 shows the whole-line text. Types 3 and -1 get an empty description. "a%2b" appears
// verbatim, so '%' is not treated as a format argument.
TEST(ExclusionPage, RulesListAndDescriptions)
{
    Wizard w;
    w.ShowCsv(kLines, {rule(u"a%2b", 0, 5, 3, 9, u"memo 1"), rule(u"^x", 1, 7, 8, 2), rule(u"", 2),
                     rule(u"z", 3), rule(u"z", -1)});
    const GridControl& rules = *w.grid(58113);
    // The header cells of the rules grid, given by its format string.
    EXPECT_EQ(rules.GetFormatString(),
              QStringLiteral("   |^  行の指定<正規表現>  |^     　　位置・列指定  　　  　|^ 　設定メモ 　"));
    EXPECT_EQ(rules.GetFixedRows(), 1);
    EXPECT_EQ(rules.GetFixedCols(), 1);
    const QStringList expected[] = {
        {"", "a%2b", u16(u"位置指定 5文字目から3文字"), "memo 1"},
        {"", "^x", u16(u"列指定 2列目"), ""},
        {"", "", u16(u"すべて"), ""},
        {"", "z", "", ""},
        {"", "z", "", ""},
    };
    // One header row plus one row per rule.
    ASSERT_EQ(rules.GetRows(), 6);
    for (int r = 1; r < rules.GetRows(); ++r)
        EXPECT_EQ(rowTexts(rules, r), expected[r - 1]) << r;
}

TEST(ExclusionPage, EditAndDeleteNeedASelectedRule)
{
    Wizard w;
    // Records the message boxes instead of showing them.
    testsupport::ModalRecorder boxes;
    w.ShowCsv(kLines, {});
    w.click(1031);
    w.click(1032);
    // Exactly two boxes are recorded, so with no row selected neither edit nor delete opened
    // anything else.
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("編集行を選択してください"));
    EXPECT_EQ(boxes.seen[1].text, QStringLiteral("削除行を選択してください"));
    for (const auto& box : boxes.seen)
        EXPECT_EQ(box.flags, MB_OK);
}

TEST(ExclusionPage, DeleteRuleTwoOfThree)
{
    Wizard w;
    testsupport::ModalRecorder boxes;
    w.ShowCsv(kLines, {rule(u"a", 2), rule(u"b", 2), rule(u"c", 2)});
    GridControl& rules = *w.grid(58113);
    // Grid row 2 holds the second rule, "b", because row 1 holds the first rule.
    rules.Select(2, 1);
    // The first confirmation is answered with Cancel, so the rule list and the grid stay
    // unchanged.
    boxes.answers = {IDCANCEL};
    w.click(1032);
    EXPECT_EQ(w.page->m_arrExclusion.size(), 3u);
    EXPECT_EQ(rules.GetRows(), 4);

    rules.Select(2, 1);
    w.click(1032);
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].text, QStringLiteral("2行目を削除します。"));
    EXPECT_EQ(boxes.seen[1].flags, MB_OKCANCEL);
    ASSERT_EQ(w.page->m_arrExclusion.size(), 2u);
    // After "b" is removed, "c" moves up to index 1, and the grid drops one row.
    EXPECT_EQ(w.page->m_arrExclusion[1].Reg, QStringLiteral("c"));
    EXPECT_EQ(rules.GetRows(), 3);
    EXPECT_EQ(rules.GetTextMatrix(2, 1), QStringLiteral("c"));
}

TEST(ExclusionPage, CharacterRuleEditedIntoAColumnRuleKeepsItsRange)
{
    Wizard w;
    // Character rule: start 5, length 3, column 0.
    w.ShowCsv(kLines, {rule(u"a", 0, 5, 3, 0, u"m")});
    w.grid(58113)->Select(1, 1);
    DialogDriver driver;
    // The queued action drives the edit dialog once it opens.
    driver.actions.push_back([](QDialog& d) {
        EXPECT_EQ(item<QLineEdit>(d, 1071)->text(), QStringLiteral("5"));
        EXPECT_EQ(item<QLineEdit>(d, 1072)->text(), QStringLiteral("3"));
        // Column 0 is shown as an empty field.
        EXPECT_EQ(item<QLineEdit>(d, 1073)->text(), QString());
        item<QRadioButton>(d, 1068)->click();
        item<QLineEdit>(d, 1073)->setText(QStringLiteral("2"));
        item<QAbstractButton>(d, IDOK)->click();
    });
    w.click(1031);
    // The dialog's checks raised no message box.
    EXPECT_TRUE(driver.boxes.empty());
    const stTextExclusionSet& r = w.page->m_arrExclusion.at(0);
    // Switching to a column rule keeps start 5 and length 3 and adds column 2.
    EXPECT_EQ((std::tuple{r.SetType, r.StartNo, r.Len, r.ColNo}), (std::tuple{1, 5, 3, 2}));
    EXPECT_EQ(w.grid(58113)->GetTextMatrix(1, 2), QStringLiteral("列指定 2列目"));
}

TEST(ExclusionPage, AddedRuleShowsOnlyAfterShow)
{
    Wizard w;
    // One whole-line ^# rule; its grey pattern is saved so it can be compared after the add.
    w.ShowCsv(kLines, {rule(u"^#", 2)});
    const QStringList before = w.grey();
    DialogDriver driver;
    driver.actions.push_back([](QDialog& d) {
        // The add dialog opens with radio button 1067 selected.
        EXPECT_TRUE(item<QRadioButton>(d, 1067)->isChecked());
        item<QLineEdit>(d, 1070)->setText(QStringLiteral("x"));
        item<QRadioButton>(d, 1068)->click();
        item<QLineEdit>(d, 1073)->setText(QStringLiteral("2"));
        item<QAbstractButton>(d, IDOK)->click();
    });
    w.click(1030);
    ASSERT_EQ(w.page->m_arrExclusion.size(), 2u);
    const stTextExclusionSet& added = w.page->m_arrExclusion.at(1);
    // A new column rule gets start 0 and length 0.
    EXPECT_EQ((std::tuple{added.Reg, added.SetType, added.StartNo, added.Len, added.ColNo}),
              (std::tuple{QStringLiteral("x"), 1, 0, 0, 2}));
    EXPECT_EQ(rowTexts(*w.grid(58113), 2), (QStringList{"", "x", u16(u"列指定 2列目"), ""}));
    // Adding a rule lists it but does not recolour the sample.
    EXPECT_EQ(w.grey(), before);

    // After the show button, "x,2" in row 3 is greyed in column 2, on top of the ^# rows.
    w.click(1029);
    EXPECT_EQ(w.grey(), (QStringList{"..", "GG", ".G", "GG"}));
}

TEST(ExclusionPage, CancelledAddChangesNothing)
{
    Wizard w;
    w.ShowCsv(kLines, {rule(u"^#", 2)});
    DialogDriver driver;
    driver.actions.push_back([](QDialog& d) { item<QAbstractButton>(d, IDCANCEL)->click(); });
    w.click(1030);
    EXPECT_EQ(w.page->m_arrExclusion.size(), 1u);
    // Header plus the single rule that was already there.
    EXPECT_EQ(w.grid(58113)->GetRows(), 2);
}

}  // namespace
