// The separated-columns page: its defaults, checks, cut and grid layout, on a
// test sheet in a host window.
#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "LayoutPageFixture.h"
#include "engine/textline/TextFile.h"
#include "textset/SetCompCsvDlg.h"

namespace {

// Each test gets a new CSetCompCsvDlg page in the host window, with the test sheet and a box
// recorder.
class CsvPage : public LayoutPageFixture<CSetCompCsvDlg> {
public:
    void click(int id) { control<QAbstractButton>(id)->click(); }
    // The texts of a cut sample line, read from m_arrRows rather than from the grid.
    QStringList cells(int row) const { return page->m_arrRows.GetAt(row)->Texts(); }
};

}  // namespace

TEST_F(CsvPage, WithoutLayoutTabAndDoubleQuoteAndAnEmptyGrid)
{
    page->m_csFileName = QStringLiteral("C:\\data\\a.csv");
    page->m_arrSampleLines = {QStringLiteral("a\tb")};
    // Values set before activation with no stored layout are reset to 0 by it, as the checks below
    // show.
    page->m_nDelimiterID = 2;
    page->m_nQuotationMK = 1;
    ASSERT_TRUE(Activate());
    EXPECT_EQ(edit(1046)->text(), QStringLiteral("C:\\data\\a.csv"));
    EXPECT_TRUE(edit(1046)->isReadOnly());
    EXPECT_TRUE(control<QRadioButton>(1054)->isChecked());
    EXPECT_EQ(control<QComboBox>(1066)->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>(1066)->currentText(), QStringLiteral("\""));
    EXPECT_FALSE(edit(1050)->isEnabled());
    EXPECT_EQ(page->m_nDelimiterID, 0);
    EXPECT_EQ(page->m_nQuotationMK, 0);
    // The grid stays empty until the sample is cut.
    EXPECT_EQ(grid(1052)->GetRows(), 0);
    EXPECT_FALSE(grid(1052)->GetTabStop());
    // Activate has processed events, so the posted wizard buttons have reached the sheet by now.
    EXPECT_EQ(sheet.buttons, std::vector<DWORD>{PSWIZB_NEXT});

    // "その他" alone enables its edit; a click makes the choice.
    click(1058);
    EXPECT_TRUE(edit(1050)->isEnabled());
    // 1058 sets m_nDelimiterID to 4 and 1056 sets it to 2; the choice is taken on the click
    // itself.
    EXPECT_EQ(page->m_nDelimiterID, 4);
    click(1056);
    EXPECT_FALSE(edit(1050)->isEnabled());
    EXPECT_EQ(page->m_nDelimiterID, 2);
    control<QComboBox>(1066)->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the test emits it as a user's pick would, and
    // the page takes index 2 as m_nQuotationMK.
    control<QComboBox>(1066)->activated(2);
    EXPECT_EQ(page->m_nQuotationMK, 2);
}

TEST_F(CsvPage, CheckTable)
{
    struct Case {
        const char* name;
        int radio;
        const char16_t* other;
        const char16_t* title;
        const char16_t* message;  // empty: accepted
        int focus;
    } const cases[] = {
        {"other empty", 1058, u"", u"", u"区切り文字入力してください", 1050},
        {"other of two characters", 1058, u";;", u"", u"区切り文字は１桁入力してください", 1050},
        {"other of one character", 1058, u";", u"", u"", 0},
        {"title abc", 1054, u"", u"abc", u"見出し行は1以上の正数値を入力してください", 1048},
        {"title -1", 1054, u"", u"-1", u"見出し行は1以上の正数値を入力してください", 1048},
        {"title 0", 1054, u"", u"0", u"", 0},
        {"title empty", 1054, u"", u"", u"", 0},
        {"title = lines", 1054, u"", u"3", u"", 0},
        {"title = lines + 1", 1054, u"", u"4", u"見出し行は選択ファイル行数（3）より小さい正数値を入力してください", 1048},
    };
    // Three sample lines: a title row of 3 is accepted, 4 is refused, and the message names the
    // count 3.
    page->m_arrSampleLines = {QStringLiteral("a;b"), QStringLiteral("c"), QStringLiteral("d")};
    ASSERT_TRUE(Activate());
    for (const Case& c : cases) {
        // The recorder's boxes are cleared per case, so each case counts only its own messages.
        boxes.seen.clear();
        // Emptied before each case, so a refused case shows that no cut happened.
        grid(1052)->PutRows(0);
        click(c.radio);
        edit(1050)->setText(QString::fromUtf16(c.other));
        edit(1048)->setText(QString::fromUtf16(c.title));
        // Focus is moved to 1029 first, so the focus check shows the page putting it back on the
        // faulty field.
        control<QWidget>(1029)->setFocus();
        click(1029);
        const QString message = QString::fromUtf16(c.message);
        if (message.isEmpty()) {
            EXPECT_TRUE(boxes.boxTexts().empty()) << c.name;
            // An accepted check cuts the sample: 3 lines plus two fixed rows give 5 grid rows.
            EXPECT_EQ(grid(1052)->GetRows(), 5) << c.name;
            continue;
        }
        ASSERT_EQ(boxes.seen.size(), 1u) << c.name;
        EXPECT_EQ(boxes.seen[0].text, message) << c.name;
        EXPECT_EQ(boxes.seen[0].flags, MB_OK) << c.name;  // OK, no icon
        EXPECT_EQ(host.focusWidget(), edit(c.focus)) << c.name;
        EXPECT_EQ(grid(1052)->GetRows(), 0) << c.name;  // no cut
    }
}

TEST_F(CsvPage, QuotedColumnKeepsItsDelimiter)
{
    page->m_arrSampleLines = {QStringLiteral("'a;b';c")};
    ASSERT_TRUE(Activate());
    // With the delimiter chosen by 1055 and the quote chosen by index 1, "'a;b';c" splits into
    // "a;b" and "c": the quoted ";" does not separate.
    click(1055);
    control<QComboBox>(1066)->setCurrentIndex(1);
    control<QComboBox>(1066)->activated(1);
    click(1029);
    EXPECT_EQ(cells(0), QStringList({QStringLiteral("a;b"), QStringLiteral("c")}));
    // The first sample line sits in grid row 2, below the column headings and the title row.
    EXPECT_EQ(rowTexts(*grid(1052), 2), QStringList({QStringLiteral("a;b"), QStringLiteral("c")}));
}

TEST_F(CsvPage, GridTakesTheWidestLineAndRepeatsTheTitle)
{
    // Each line is cut by its own columns, also after a wider one.
    page->m_arrSampleLines = {QStringLiteral("a,b"), QStringLiteral("1,2,3,4,5"), QStringLiteral("x,y,z"),
                              QString()};
    ASSERT_TRUE(Activate());
    click(1056);
    edit(1048)->setText(QStringLiteral("2"));
    click(1029);
    GridControl& g = *grid(1052);
    // The column count comes from the widest line, "1,2,3,4,5", even though narrower lines come
    // before and after it.
    EXPECT_EQ(g.GetCols(), 5);
    // Four lines plus the two fixed rows make 6 rows, both fixed.
    EXPECT_EQ(g.GetRows(), 6);
    EXPECT_EQ(g.GetFixedRows(), 2);
    EXPECT_EQ(g.GetFixedCols(), 0);
    // Row 0 holds the column headings, numbered from 1.
    EXPECT_EQ(rowTexts(g, 0), QStringList({QStringLiteral("1列目"), QStringLiteral("2列目"), QStringLiteral("3列目"),
                                           QStringLiteral("4列目"), QStringLiteral("5列目")}));
    const QStringList second = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                QStringLiteral("4"), QStringLiteral("5")};
    EXPECT_EQ(rowTexts(g, 1), second);
    EXPECT_EQ(rowTexts(g, 3), second);
    EXPECT_EQ(cells(0), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(cells(2), QStringList({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    // An empty line cuts into one empty cell, not into none.
    EXPECT_EQ(cells(3), QStringList({QString()}));  // an empty line: one empty cell

    // Title 0: row 1 stays empty.
    edit(1048)->setText(QStringLiteral("0"));
    click(1029);
    EXPECT_EQ(rowTexts(g, 1).join(QString()), QString());
    // Nothing is logged under the CSetCompCsvDlg:: prefix by any of these cuts.
    EXPECT_TRUE(testsupport::logMessages(QStringLiteral("CSetCompCsvDlg::")).isEmpty());
}

TEST_F(CsvPage, StoredLayoutIsShownAndCut)
{
    struct Case {
        const char* name;
        int delimiter;
        int quote;
        const char16_t* line;
        int radio;
        int comboIndex;
        QStringList cells;
    } const cases[] = {
        {"other", 4, 2, u"a|\"b|c\"", 1058, 2, {QStringLiteral("a"), QStringLiteral("\"b"), QStringLiteral("c\"")}},
        // Numbers outside the lists: as the run reads them, tab and double quote.
        {"unknown numbers", 9, 7, u"\"a\tb\"\tc", 1054, 0, {QStringLiteral("a\tb"), QStringLiteral("c")}},
        {"negative numbers", -1, -1, u"\"a\tb\"\tc", 1054, 0, {QStringLiteral("a\tb"), QStringLiteral("c")}},
    };
    for (const Case& c : cases) {
        // A new page per case, since a page initialises only at its first activation. The new page
        // is made before the old one is deleted so that page never points to a deleted object.
        CSetCompCsvDlg* old = page;
        page = new CSetCompCsvDlg(&host);
        page->SetSheet(&sheet);
        delete old;
        // A stored layout is shown as it stands instead of the defaults.
        page->m_bLayoutPresent = true;
        page->m_nDelimiterID = c.delimiter;
        page->m_nQuotationMK = c.quote;
        page->m_csDelimiter = QStringLiteral("|");
        page->m_csTitleRow = QStringLiteral("1");
        page->m_arrSampleLines = {QString::fromUtf16(c.line)};
        // Numbers outside the lists show as radio 1054 and combo index 0, and the line is cut with
        // tab and double quote.
        ASSERT_TRUE(Activate()) << c.name;
        EXPECT_TRUE(control<QRadioButton>(c.radio)->isChecked()) << c.name;
        EXPECT_EQ(edit(1050)->isEnabled(), c.radio == 1058) << c.name;
        EXPECT_EQ(control<QComboBox>(1066)->currentIndex(), c.comboIndex) << c.name;
        EXPECT_EQ(edit(1048)->text(), QStringLiteral("1")) << c.name;
        EXPECT_EQ(cells(0), c.cells) << c.name;
        EXPECT_EQ(rowTexts(*grid(1052), 1), c.cells) << c.name;
        // The stored numbers stay unchanged until the user picks another.
        EXPECT_EQ(page->m_nDelimiterID, c.delimiter) << c.name;  // kept until the user picks
        EXPECT_EQ(page->m_nQuotationMK, c.quote) << c.name;
    }
    // The last case stores "|" but does not choose the 1058 delimiter, so its edit stays empty.
    EXPECT_EQ(edit(1050)->text(), QString());
}

TEST_F(CsvPage, NextChecksAndBackCutsAgain)
{
    page->m_arrSampleLines = {QStringLiteral("a,b"), QStringLiteral("c,d")};
    ASSERT_TRUE(Activate());
    click(1058);
    // -1 keeps the wizard on the page, and nothing is stored while the check fails.
    EXPECT_EQ(page->OnWizardNext(), -1);  // "その他" empty: the page stays
    EXPECT_FALSE(page->m_bLayoutPresent);
    EXPECT_EQ(boxes.boxTexts(), std::vector<QString>{QStringLiteral("区切り文字入力してください")});

    edit(1050)->setText(QStringLiteral(","));
    edit(1048)->setText(QStringLiteral("2"));
    // 0 lets the wizard move on; the chosen layout is stored and the sample is cut again.
    EXPECT_EQ(page->OnWizardNext(), 0);
    EXPECT_TRUE(page->m_bLayoutPresent);
    EXPECT_EQ(page->m_nDelimiterID, 4);
    EXPECT_EQ(page->m_csDelimiter, QStringLiteral(","));
    EXPECT_EQ(page->m_csTitleRow, QStringLiteral("2"));
    // Two lines plus the two fixed rows give 4 rows.
    EXPECT_EQ(grid(1052)->GetRows(), 4);

    // Back: the values held are shown and the sample is cut again.
    grid(1052)->PutRows(0);
    page->m_arrRows.DeleteAll();
    // This activation is not the first one, so the page shows its held members again instead of
    // the defaults.
    ASSERT_TRUE(Activate());
    EXPECT_TRUE(control<QRadioButton>(1058)->isChecked());
    EXPECT_TRUE(edit(1050)->isEnabled());
    EXPECT_EQ(edit(1050)->text(), QStringLiteral(","));
    EXPECT_EQ(grid(1052)->GetRows(), 4);
    EXPECT_EQ(rowTexts(*grid(1052), 1), QStringList({QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(page->m_arrRows.GetSize(), 2);
}

TEST_F(CsvPage, SampleFilesAreReadAsTheRunReadsThem)
{
    // The explicit lengths keep every byte, including the NUL bytes in the UTF-16 case, which the
    // C-string constructor would stop at.
    struct Case {
        const char* name;
        std::string bytes;
        QStringList first;
    } const cases[] = {
        {"CP932", std::string("\x8e\x52\x93\x63,\x91\xbe\x98\x59\r\n\x82\xa0,\x82\xa2", 16),
         {QStringLiteral("山田"), QStringLiteral("太郎")}},
        {"UTF-16 with BOM", std::string("\xff\xfex\x00,\x00y\x00", 8), {QStringLiteral("x"), QStringLiteral("y")}},
        {"UTF-8", "\xe5\xb1\xb1,b", {QStringLiteral("山"), QStringLiteral("b")}},
    };
    ASSERT_TRUE(Activate());
    // 1056 is the delimiter choice that cuts the comma lines into cells, as the other tests show.
    click(1056);
    for (const Case& c : cases) {
        // Each case writes into its own fresh directory, so no file is left over from another
        // case.
        const auto path = testsupport::freshDir(c.name) / "sample.csv";
        testsupport::writeFile(path, c.bytes);
        std::vector<QString> lines;
        // Lines are read with TextFile::ReadTextLines and then cut, so the encoding is decided by
        // that reader.
        ASSERT_TRUE(TextFile::ReadTextLines(QString::fromStdString(path.string()), lines).ok) << c.name;
        page->m_arrSampleLines = QStringList(lines.begin(), lines.end());
        click(1029);
        EXPECT_EQ(cells(0), c.first) << c.name;
    }
}
