// The extension settings page: typed entries cleaned or refused, lists in
// their case-insensitive order, the duplicate warning that still saves,
// deleting (the entry never read as a format), and what counts as changed.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <stdexcept>

#include "ComText.h"
#include "MOBRIXDoc.h"
#include "PagesTest.h"
#include "SetExtensionPage.h"

namespace pagestest {
namespace {

// Each test gets a project opened from dir_ under the name p, and a page that is created, bound to
// the document and initialised in that order. boxes is cleared last, so messages raised during
// set-up are not counted.
class ExtensionPageTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        ASSERT_EQ(S_OK, document_.m_pProject.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        ASSERT_TRUE(document_.OpenProject(Q(dir_), QStringLiteral("p")));
        page_.Create(nullptr);
        page_.Bind(&document_);
        page_.InitDialog();
        boxes.clear();
    }
    // The page's and the document's project pointers are dropped before the base tear-down runs.
    void TearDown() override {
        page_.m_pProject = nullptr;
        document_.m_pProject = nullptr;
        PagesTest::TearDown();
    }
    // Joins the entries with ':' in list order, the same form the project stores, so expected
    // lists read like stored values.
    static QString Listed(const QListWidget* list) {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
        return entries.join(u':');
    }
    VelmoraLib::IMBXProject* Project() { return document_.m_pProject; }

    CMOBRIXDoc document_;
    CSetExtensionPage page_;
};

struct TypedCase {
    QString typed;
    QString cleaned;  // empty: refused
    QString box;
};

TEST_F(ExtensionPageTest, TypedEntriesAreCleanedOrRefused) {
    const QString check = QStringLiteral("0|追加内容を確認してください。");
    // Worked rows: '  .TXT  ' is trimmed, loses its one leading dot and is lowercased to txt, and
    // %s passes unchanged. A second dot, a wildcard, a path or drive separator, '<' or a tab
    // refuses the entry with the check message. Only blanks give the input message instead.
    const TypedCase cases[] = {
        {QStringLiteral("  .TXT  "), QStringLiteral("txt"), {}},
        {QStringLiteral(".txt"), QStringLiteral("txt"), {}},
        {QStringLiteral("%s"), QStringLiteral("%s"), {}},
        {QStringLiteral("..txt"), {}, check},
        {QStringLiteral("tar.gz"), {}, check},
        {QStringLiteral("t*t"), {}, check},
        {QStringLiteral("t?t"), {}, check},
        {QStringLiteral("a/b"), {}, check},
        {QStringLiteral("a\\b"), {}, check},
        {QStringLiteral("a:b"), {}, check},
        {QStringLiteral("<x"), {}, check},
        {QStringLiteral("a\tb"), {}, check},
        {QStringLiteral("   "), {}, QStringLiteral("0|追加内容を入力してください。")},
    };
    for (const TypedCase& c : cases) {
        boxes.clear();
        EXPECT_EQ(page_.CheckExtension(c.typed), c.cleaned) << c.typed.toStdString();
        // A cleaned entry must raise no box at all; a refused one raises exactly its own.
        EXPECT_EQ(boxes, c.box.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.box}) << c.typed.toStdString();
    }
    // A refused entry stays as typed.
    page_.m_edtTxt->setText(QStringLiteral("tar.gz"));
    page_.OnBnClickedBtnTxtAdd();
    EXPECT_EQ(page_.m_edtTxt->text(), QStringLiteral("tar.gz"));
}

TEST_F(ExtensionPageTest, AddingSortsIgnoringCaseAndFindsAnEntryOfOtherCase) {
    EXPECT_EQ(Listed(page_.m_lstTxt), QStringLiteral("csv:dat:htm:html:log:tab:txt:xml"));
    page_.m_edtTxt->setText(QStringLiteral("Csv"));
    page_.OnBnClickedBtnTxtAdd();
    // Csv matches the stored csv ignoring case: no row is added, the existing one is selected, the
    // edit box is cleared and nothing counts as changed.
    EXPECT_EQ(page_.m_lstTxt->count(), 8);
    EXPECT_EQ(page_.m_lstTxt->currentItem()->text(), QStringLiteral("csv"));
    EXPECT_TRUE(page_.m_edtTxt->text().isEmpty());
    EXPECT_FALSE(page_.IsChangeData());

    // Stored entries keep their case and sort among the others.
    Project()->PutExtensionsImg(ToBstr(QStringLiteral("png:BMP:Gif:bmp")));
    page_.SetDataToCtrl();
    // BMP and bmp are both kept as separate entries, and no box is raised.
    EXPECT_EQ(Listed(page_.m_lstImg), QStringLiteral("BMP:bmp:Gif:png"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ExtensionPageTest, StoredOutOfOrderShowsSortedAndCountsAsChangedUntilSaved) {
    // The entries are stored out of order, so the sorted list differs from the stored text. The
    // page reports a change until Save writes csv:txt.
    Project()->PutExtensionsTxt(ToBstr(QStringLiteral("txt:csv")));
    page_.SetDataToCtrl();
    EXPECT_EQ(Listed(page_.m_lstTxt), QStringLiteral("csv:txt"));
    EXPECT_TRUE(page_.IsChangeData());
    page_.OnBnClickedBtnSave();
    EXPECT_FALSE(page_.IsChangeData());
    EXPECT_EQ(FromBstr(Project()->GetExtensionsTxt()), QStringLiteral("csv:txt"));
}

TEST_F(ExtensionPageTest, DuplicateBetweenListsWarnsAndStillSaves) {
    page_.m_edtTxt->setText(QStringLiteral("PNG"));
    page_.OnBnClickedBtnTxtAdd();
    // png now sits in both lists, so the check fails; the save below warns and still writes both
    // lists.
    EXPECT_FALSE(page_.IsCheckCtrlData());
    page_.OnBnClickedBtnSave();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("0|拡張子の設定が重複しております。")});
    EXPECT_EQ(StoredExtensionsImg(QStringLiteral("p")), QStringLiteral("bmp:png"));
    // The cleaned, lowercased png is stored among the text extensions.
    EXPECT_TRUE(FromBstr(Project()->GetExtensionsTxt()).contains(QStringLiteral(":png:")));
}

TEST_F(ExtensionPageTest, DeletingAsksWithTheEntryAsTextAndTheLastLeavesAnEmptyList) {
    page_.OnBnClickedBtnImgDel();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("0|削除対象を選択してください。")});

    // %s%d goes into the question text as written, so the entry's % sequences are not treated as a
    // format.
    page_.m_edtImg->setText(QStringLiteral("%s%d"));
    page_.OnBnClickedBtnImgAdd();
    boxes.clear();
    answers = {IDCANCEL};
    page_.OnBnClickedBtnImgDel();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("1|%s%dを削除します。よろしいでしょうか。")});
    // Cancel keeps all three entries: bmp, png and the new one.
    EXPECT_EQ(page_.m_lstImg->count(), 3);

    // Deleting from the last row down keeps each remaining row index valid. The questions are
    // answered by the recorder's default, which lets each deletion go ahead.
    for (int i = page_.m_lstImg->count() - 1; i >= 0; --i) {
        page_.m_lstImg->setCurrentRow(i);
        page_.OnBnClickedBtnImgDel();
    }
    EXPECT_EQ(page_.m_lstImg->count(), 0);
    page_.OnBnClickedBtnSave();
    // An empty list is saved as an empty string.
    EXPECT_EQ(StoredExtensionsImg(QStringLiteral("p")), QString());
}

TEST_F(ExtensionPageTest, AfterADeleteNoEntryIsSelected) {
    page_.m_lstImg->setCurrentRow(0);
    page_.OnBnClickedBtnImgDel();
    // The first delete cleared the selection, so the second asks for one instead of deleting png.
    page_.OnBnClickedBtnImgDel();
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("1|bmpを削除します。よろしいでしょうか。"),
                                           QStringLiteral("0|削除対象を選択してください。")}));
    EXPECT_EQ(Listed(page_.m_lstImg), QStringLiteral("png"));
    EXPECT_TRUE(page_.m_lstImg->selectedItems().isEmpty());
}

TEST_F(ExtensionPageTest, AnExceptionEndsTheHandlerWithItsErrorLineAndChangesNothing) {
    page_.m_lstTxt->setCurrentRow(0);
    page_.m_lstImg->setCurrentRow(0);
    page_.m_edtTxt->setText(QStringLiteral("a/b"));
    // setModalHandler returns the handler it replaces. It is put back once the three handlers have
    // run, so later boxes are recorded again.
    const win::ModalHandler recorder =
        win::setModalHandler([](const win::ModalRequest&) -> int { throw std::runtime_error("no box"); });
    page_.OnBnClickedBtnTxtDel();
    page_.OnBnClickedBtnImgDel();
    page_.OnBnClickedBtnTxtAdd();  // its check shows a box
    win::setModalHandler(recorder);

    // Both delete handlers and the check write the text delete handler's line.
    const QString log = QString::fromStdString(
        testsupport::readFile(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt"));
    EXPECT_EQ(log.count(QStringLiteral("\tCSetExtensionPage::OnBnClickedBtnTxtDel\tno box\n")), 3) << log.toStdString();
    // Each handler stopped at its box, so both lists and the typed entry are as before.
    EXPECT_EQ(Listed(page_.m_lstTxt), QStringLiteral("csv:dat:htm:html:log:tab:txt:xml"));
    EXPECT_EQ(Listed(page_.m_lstImg), QStringLiteral("bmp:png"));
    EXPECT_EQ(page_.m_edtTxt->text(), QStringLiteral("a/b"));
}

TEST_F(ExtensionPageTest, NoExtensionBoxAloneIsAChange) {
    page_.m_chkTxtNone->setChecked(true);
    EXPECT_TRUE(page_.IsChangeData());
    page_.OnBnClickedBtnSave();
    EXPECT_EQ(Project()->GetExtensionsTxtNone(), VARIANT_TRUE);
    EXPECT_FALSE(page_.IsChangeData());
    page_.m_chkTxtNone->setChecked(false);
    // Unchecking after a save is a change again; Save(FALSE) answers IDYES and writes it.
    EXPECT_EQ(page_.Save(FALSE), IDYES);
    EXPECT_EQ(Project()->GetExtensionsTxtNone(), VARIANT_FALSE);
}

}  // namespace
}  // namespace pagestest
