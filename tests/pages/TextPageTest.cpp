// The text settings page on a real project: showing a file, the layout
// wizard's hand-over (copies in, taken back on Finish only), the questions
// about discarding a layout of the other type, saving and deleting a file's
// setting, the open-file filters, the preview, and a saved rule used by the
// text run.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ComText.h"
#include "MOBRIXDoc.h"
#include "PagesTest.h"
#include "SetCompTxtPage.h"
#include "textset/ChangePropertySheetFont.h"
#include "textset/SetCompCsvDlg.h"
#include "textset/SetCompExclusionDlg.h"
#include "textset/SetCompFileDlg.h"

namespace pagestest {
namespace {

using WizardAction = std::function<void(CChangePropertySheetFont&)>;

// Clicks the push button whose object name is the id, then lets queued events run so that the page
// turn or close is handled before the next step.
void Click(const QWidget& window, int id) {
    window.findChild<QPushButton*>(QString::number(id))->click();
    QApplication::processEvents();
}

// Next on page 1, then Finish on page 2.
const WizardAction kFinish = [](CChangePropertySheetFont& sheet) {
    Click(sheet, 12324);
    Click(sheet, 12325);
};
// Button 2 closes the sheet as cancelled.
const WizardAction kCancel = [](CChangePropertySheetFont& sheet) { Click(sheet, 2); };

// A stored text setting.
struct Stored {
    QString code{};
    QString fileType{};
    QString sampleRow{};
    std::vector<LONG> widths{};
    // Quotation and delimiter id are stored as "0" unless a case sets them.
    QString quotation = QStringLiteral("0");
    QString delimiterId = QStringLiteral("0");
    QString delimiter{};
    std::vector<stTextExclusionSet> rules{};
};

// Binds a CSetCompTxtPage to its own opened project p and wraps the fixture's modal handler.
// Wizard sheets are run by RunWizard, open-file pickers are recorded and answered from picks, and
// Message dialogs have their label texts kept in resultLines. Every request that is not answered
// here falls through to the fixture's handler.
class TextPageTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        ASSERT_EQ(S_OK, document_.m_pProject.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        ASSERT_TRUE(document_.OpenProject(Q(dir_), QStringLiteral("p")));
        samples_ = testsupport::freshDir("samples");
        // outer_ keeps the fixture's handler, both to pass requests on to it and to put it back in
        // TearDown.
        outer_ = win::setModalHandler([this](const win::ModalRequest& request) {
            if (request.kind == win::ModalRequest::Kind::Dialog)
                if (auto* sheet = dynamic_cast<CChangePropertySheetFont*>(request.dialog)) return RunWizard(*sheet);
            if (request.kind == win::ModalRequest::Kind::OpenFilePicker) {
                filters.push_back(request.filters);
                starts.push_back(request.start);
                // With an empty picks queue the picker is cancelled.
                if (picks.empty()) return IDCANCEL;
                *request.chosen = picks.front();
                picks.pop_front();
                return IDOK;
            }
            if (request.kind == win::ModalRequest::Kind::Dialog && request.caption == QStringLiteral("Message")) {
                // Only the most recent result dialog's labels are kept.
                resultLines.clear();
                for (QLabel* label : request.dialog->findChildren<QLabel*>()) resultLines << label->text();
            }
            return outer_(request);
        });
        page_.Create(nullptr);
        page_.Bind(&document_);
        page_.InitDialog();
        // Boxes raised while the project was opened and the page initialised are dropped.
        boxes.clear();
    }
    void TearDown() override {
        win::setModalHandler(outer_);
        // Both references to the project are released before the base tear-down runs.
        page_.m_pProject = nullptr;
        document_.m_pProject = nullptr;
        PagesTest::TearDown();
    }

    // Runs the sheet without a modal loop. The result is set to 0 first, so a sheet that no button
    // closed reads as cancelled; the next queued action then drives the sheet, and a sheet still
    // shown afterwards is rejected. The result returned is what the page receives from the dialog.
    int RunWizard(CChangePropertySheetFont& sheet) {
        ++wizardsRun;
        sheet.setResult(0);
        sheet.show();
        QApplication::processEvents();
        if (!wizard.empty()) {
            const WizardAction action = std::move(wizard.front());
            wizard.pop_front();
            action(sheet);
        }
        if (sheet.isVisible()) sheet.reject();
        return sheet.result();
    }

    // Writes the sample file under samples_ (two comma-separated lines by default) and returns its
    // path.
    QString Sample(const std::string& name, const std::string& bytes = "a,b,c\n1,2,3\n") {
        testsupport::writeFile(samples_ / name, bytes);
        return Q(samples_ / name);
    }
    void Show(const QString& path) {
        page_.m_edtFileName->setText(path);
        page_.OnBnClickedBtnShowFile();
    }
    // Adds a file record with the stored code. When a file type is given it also adds a text
    // setting for that code, unless a setting with the code already exists, in which case the
    // record shares it.
    void Store(const QString& fileName, const Stored& stored) {
        VelmoraLib::IFileIndividualSetPtr record;
        ASSERT_EQ(S_OK, record.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)));
        record->PutFileName(ToBstr(fileName));
        record->PutIndividualSetCD(ToBstr(stored.code));
        record->PutImgComSetFlag(ToBstr(QStringLiteral("0")));
        Project()->GetFileIndividualSets()->Add(record);
        if (stored.fileType.isEmpty()) return;  // a record without setting
        VelmoraLib::ITextSetPtr setting;
        VelmoraLib::ITextSetsPtr settings = Project()->GetTextSets();
        if (settings->get_TextSetByCD(ToBstr(stored.code).GetBSTR(), &setting) == S_OK) return;  // shared
        ASSERT_EQ(S_OK, setting.CreateInstance(__uuidof(VelmoraLib::TextSet)));
        setting->PutCD(ToBstr(stored.code));
        setting->PutName(ToBstr(QStringLiteral("stored")));
        setting->PutFileType(ToBstr(stored.fileType));
        setting->PutSampleRow(ToBstr(stored.sampleRow));
        setting->PutQuotationMK(ToBstr(stored.quotation));
        setting->PutDelimiterID(ToBstr(stored.delimiterId));
        setting->PutDelimiter(ToBstr(stored.delimiter));
        // The widths go in through AddFix in the given order, which is the order Widths reads them
        // back.
        for (LONG width : stored.widths) setting->AddFix(width);
        for (const stTextExclusionSet& rule : stored.rules)
            setting->AddExc(ToBstr(rule.Reg), rule.SetType, rule.StartNo, rule.Len, rule.ColNo, ToBstr(rule.Memo));
        settings->Add(setting);
    }
    // The project as its file holds it.
    VelmoraLib::IMBXProjectPtr Reopened() const {
        // A new object is opened on dir_/p, so what it holds is what has been saved, not the
        // in-memory state of document_.
        VelmoraLib::IMBXProjectPtr project;
        EXPECT_EQ(S_OK, project.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        project->PutProjectDirectory(ToBstr(Q(dir_)));
        project->PutProjectName(ToBstr(QStringLiteral("p")));
        EXPECT_EQ(S_OK, project->Open());
        return project;
    }
    // The code of a file's record; empty without record.
    static QString CodeOf(VelmoraLib::IMBXProject* project, const QString& fileName) {
        VelmoraLib::IFileIndividualSetPtr record;
        if (project->GetFileIndividualSets()->get_FileIndividualSetByFileName(ToBstr(fileName).GetBSTR(), &record) != S_OK)
            return {};
        return FromBstr(record->GetIndividualSetCD());
    }
    // Gives a null pointer when no setting has the code; tests check this with ASSERT_TRUE or a
    // cast to bool.
    static VelmoraLib::ITextSetPtr SettingOf(VelmoraLib::IMBXProject* project, const QString& code) {
        VelmoraLib::ITextSetPtr setting;
        project->GetTextSets()->get_TextSetByCD(ToBstr(code).GetBSTR(), &setting);
        return setting;
    }
    // Reads the fixed widths in their stored order through GetCountFix and GetFix.
    static std::vector<LONG> Widths(VelmoraLib::ITextSet* setting) {
        std::vector<LONG> widths;
        for (LONG i = 0; i < setting->GetCountFix(); ++i) {
            LONG width = 0;
            setting->GetFix(i, &width);
            widths.push_back(width);
        }
        return widths;
    }
    VelmoraLib::IMBXProject* Project() { return document_.m_pProject; }
    bool SaveEnabled() const { return page_.m_btnSave->isEnabled(); }

    CMOBRIXDoc document_;
    CSetCompTxtPage page_;
    std::filesystem::path samples_;
    std::deque<WizardAction> wizard;
    int wizardsRun = 0;
    std::vector<QString> filters;
    std::vector<QString> starts;  // where the open-file pickers started
    std::deque<QString> picks;    // what they answer, in order; Cancel when none is left
    QStringList resultLines;

private:
    win::ModalHandler outer_;
};

// Both questions have box flags 1, and tests answer them with IDOK or IDCANCEL through answers.
const QString kCsvQuestion =
    QStringLiteral("1|CSVファイルとして設定されています。\n設定情報を廃棄しでもよろしいでしょうか？");
const QString kFixedQuestion =
    QStringLiteral("1|固定長ファイルとして設定されています。\n設定情報を廃棄しでもよろしいでしょうか？");

TEST_F(TextPageTest, FileWithoutRecordGetsRecordAndNewCodeAndASecondSaveKeepsIt) {
    Show(Sample("a.csv"));
    // A file with no record shows an empty code and leaves both Delete and Save off.
    EXPECT_EQ(page_.m_edtCode->text(), QString());
    EXPECT_FALSE(page_.m_btnDelete->isEnabled());
    EXPECT_FALSE(SaveEnabled());

    wizard.push_back(kFinish);
    // Finishing the CSV wizard sets the wizard result to 1 and turns Save on.
    page_.OnBnClickedBtnSetCsv();
    EXPECT_TRUE(SaveEnabled());
    EXPECT_EQ(page_.m_bWizardResult, 1);
    page_.m_edtName->setText(QStringLiteral("first"));
    page_.OnBnClickedBtnSave();
    EXPECT_FALSE(SaveEnabled());
    EXPECT_TRUE(page_.m_btnDelete->isEnabled());
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();

    VelmoraLib::IMBXProjectPtr saved = Reopened();
    // In a project with no settings the first code is TXT00001. The record's ImgComSetFlag is
    // saved as 0, and the CSV wizard gives file type 1.
    EXPECT_EQ(CodeOf(saved, QStringLiteral("a.csv")), QStringLiteral("TXT00001"));
    VelmoraLib::IFileIndividualSetPtr record =
        saved->GetFileIndividualSets()->GetFileIndividualSetByFileName(ToBstr(QStringLiteral("a.csv")));
    EXPECT_EQ(FromBstr(record->GetImgComSetFlag()), QStringLiteral("0"));
    VelmoraLib::ITextSetPtr setting = SettingOf(saved, QStringLiteral("TXT00001"));
    ASSERT_TRUE(setting);
    EXPECT_EQ(FromBstr(setting->GetName()), QStringLiteral("first"));
    EXPECT_EQ(FromBstr(setting->GetFileType()), QStringLiteral("1"));

    // The code box stays empty after Save; a second Save still uses the first code.
    page_.m_edtName->setText(QStringLiteral("second"));
    page_.OnBnClickedBtnSave();
    saved = Reopened();
    EXPECT_EQ(CodeOf(saved, QStringLiteral("a.csv")), QStringLiteral("TXT00001"));
    EXPECT_EQ(FromBstr(SettingOf(saved, QStringLiteral("TXT00001"))->GetName()), QStringLiteral("second"));
    // No second code was taken.
    EXPECT_FALSE(SettingOf(saved, QStringLiteral("TXT00002")));
}

TEST_F(TextPageTest, RecordWithoutSettingShowsNothingAndSaveMakesTheSetting) {
    // The record has a code but no setting. Delete is on because the record exists, and typing a
    // name alone turns Save on.
    Store(QStringLiteral("a.csv"), {.code = QStringLiteral("TXT00007")});
    Show(Sample("a.csv"));
    EXPECT_EQ(page_.m_edtCode->text(), QString());
    EXPECT_EQ(page_.m_edtName->text(), QString());
    EXPECT_TRUE(page_.m_btnDelete->isEnabled());
    page_.m_edtName->setText(QStringLiteral("n"));
    EXPECT_TRUE(SaveEnabled());
    page_.OnBnClickedBtnSave();
    VelmoraLib::IMBXProjectPtr saved = Reopened();
    // The code is read back instead of assumed, so the test holds whether TXT00007 is reused or a
    // new code is given.
    const QString code = CodeOf(saved, QStringLiteral("a.csv"));
    ASSERT_TRUE(SettingOf(saved, code));
    EXPECT_EQ(FromBstr(SettingOf(saved, code)->GetName()), QStringLiteral("n"));
}

TEST_F(TextPageTest, ChecksBeforeTheWizardOpens) {
    const QString a = Sample("a.csv");
    const QString b = Sample("b.csv");
    Show(a);
    // The name field no longer matches the shown file, so both wizard buttons refuse with the same
    // box.
    page_.m_edtFileName->setText(b);
    page_.OnBnClickedBtnSetCsv();
    page_.OnBnClickedBtnSetFile();
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("0|表示されているファイルとファイル名が不一致です。"),
                                           QStringLiteral("0|表示されているファイルとファイル名が不一致です。")}));
    boxes.clear();
    // A file that does not exist is refused as well, and no wizard ever opens.
    page_.m_edtFileName->setText(Q(samples_ / "missing.csv"));
    page_.OnBnClickedBtnSetCsv();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("0|ファイルが見つかりません")});
    EXPECT_EQ(wizardsRun, 0);
}

TEST_F(TextPageTest, DiscardingALayoutOfTheOtherType) {
    stTextExclusionSet rule;
    rule.Reg = QStringLiteral("^#");
    rule.SetType = 2;
    // Positional Stored: code TXT00001, type 1, sample row 2, widths 1 and 1, quotation 1,
    // delimiter id 4, delimiter | and the one rule.
    Store(QStringLiteral("a.csv"), {QStringLiteral("TXT00001"), QStringLiteral("1"), QStringLiteral("2"), {1, 1}, QStringLiteral("1"),
                                    QStringLiteral("4"), QStringLiteral("|"), {rule}});
    Show(Sample("a.csv"));

    // Cancel to the question: nothing changes, no wizard.
    answers = {IDCANCEL};
    page_.OnBnClickedBtnSetFile();
    EXPECT_EQ(boxes, std::vector<QString>{kCsvQuestion});
    EXPECT_EQ(wizardsRun, 0);
    EXPECT_TRUE(page_.m_bSettingExists);

    // OK: the fixed-width wizard starts from defaults.
    boxes.clear();
    wizard.push_back([](CChangePropertySheetFont& sheet) {
        auto* first = static_cast<CSetCompFileDlg*>(sheet.GetPage(0));
        auto* rules = static_cast<CSetCompExclusionDlg*>(sheet.GetPage(1));
        EXPECT_EQ(first->m_csSampleRow, QStringLiteral("1"));
        // The stored widths are not handed over, since they belong to the layout that is being
        // discarded.
        EXPECT_NE(first->m_arrLongs, (std::vector<int32_t>{1, 1}));
        EXPECT_FALSE(first->m_bLayoutPresent);
        EXPECT_TRUE(rules->m_arrExclusion.empty());
        EXPECT_EQ(rules->m_nFileType, 0);
        // The wizard is cancelled, so the page keeps its separated layout.
        Click(sheet, 2);
    });
    page_.OnBnClickedBtnSetFile();
    // With no answer queued the box gets IDOK, so this time the wizard opens.
    EXPECT_EQ(boxes, std::vector<QString>{kCsvQuestion});
    EXPECT_EQ(wizardsRun, 1);

    // The cancelled wizard leaves the type: a name-only save keeps the
    // separated layout and its rule.
    EXPECT_EQ(page_.m_nFileType, 1);
    page_.m_edtName->setText(QStringLiteral("renamed"));
    page_.OnBnClickedBtnSave();
    VelmoraLib::ITextSetPtr setting = SettingOf(Reopened(), QStringLiteral("TXT00001"));
    EXPECT_EQ(FromBstr(setting->GetName()), QStringLiteral("renamed"));
    EXPECT_EQ(FromBstr(setting->GetFileType()), QStringLiteral("1"));
    EXPECT_EQ(FromBstr(setting->GetDelimiterID()), QStringLiteral("4"));
    EXPECT_EQ(setting->GetCountExc(), 1);
}

TEST_F(TextPageTest, SeparatedFinishOverFixedWidthsKeepsThemAndTheTypeAloneCountsAsChange) {
    // A stored fixed-width setting: type 0, sample row 2, widths 1 and 2.
    Store(QStringLiteral("a.csv"),
          {.code = QStringLiteral("TXT00001"), .fileType = QStringLiteral("0"), .sampleRow = QStringLiteral("2"), .widths = {1, 2}});
    Show(Sample("a.csv"));
    // IDOK to the fixed-width question, then Finish on the CSV wizard.
    answers = {IDOK};
    wizard.push_back(kFinish);
    page_.OnBnClickedBtnSetCsv();
    EXPECT_EQ(boxes, std::vector<QString>{kFixedQuestion});
    EXPECT_EQ(page_.m_nFileType, 1);

    // Only the type differs from the stored setting: leaving asks.
    boxes.clear();
    answers = {IDCANCEL};
    // Save(TRUE) asks before leaving; Cancel makes it return IDCANCEL without saving.
    EXPECT_EQ(page_.Save(TRUE), IDCANCEL);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("33|更新されています。保存しますか？")});

    // Saving keeps the stored sample row and widths alongside the new type.
    page_.OnBnClickedBtnSave();
    VelmoraLib::ITextSetPtr setting = SettingOf(Reopened(), QStringLiteral("TXT00001"));
    EXPECT_EQ(FromBstr(setting->GetFileType()), QStringLiteral("1"));
    EXPECT_EQ(FromBstr(setting->GetSampleRow()), QStringLiteral("2"));
    EXPECT_EQ(Widths(setting), (std::vector<LONG>{1, 2}));
}

TEST_F(TextPageTest, FixedWidthFinishTakesPageOnesLayoutBack) {
    Store(QStringLiteral("a.csv"),
          {.code = QStringLiteral("TXT00001"), .fileType = QStringLiteral("0"), .sampleRow = QStringLiteral("2"), .widths = {1, 2}});
    Show(Sample("a.csv"));
    std::vector<int32_t> handed;
    // Both the widths page one holds after Next and the title row set on page one after Next must
    // come back to the page on Finish.
    wizard.push_back([&handed](CChangePropertySheetFont& sheet) {
        auto* first = static_cast<CSetCompFileDlg*>(sheet.GetPage(0));
        EXPECT_EQ(first->m_csSampleRow, QStringLiteral("2"));
        EXPECT_TRUE(first->m_bLayoutPresent);
        Click(sheet, 12324);
        handed = first->m_arrLongs;
        first->m_csTitleRow = QStringLiteral("1");
        Click(sheet, 12325);
    });
    page_.OnBnClickedBtnSetFile();
    // A stored fixed-width setting raises no question before the fixed-width wizard.
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_EQ(page_.m_bWizardResult, 1);
    EXPECT_EQ(page_.m_nFileType, 0);
    EXPECT_EQ(page_.m_csTitleRow, QStringLiteral("1"));
    EXPECT_EQ(page_.m_csSampleRow, QStringLiteral("2"));
    EXPECT_EQ(page_.m_arrLongs, handed);
    EXPECT_TRUE(SaveEnabled());
}

TEST_F(TextPageTest, CancelledWizardOnPageTwoTakesNothingBack) {
    stTextExclusionSet rule;
    rule.Reg = QStringLiteral("x");
    rule.SetType = 2;
    // Positional Stored: type 1, no sample row or widths, quotation 0, delimiter id 2, no
    // delimiter, and the one rule.
    Store(QStringLiteral("a.csv"), {QStringLiteral("TXT00001"), QStringLiteral("1"), {}, {}, QStringLiteral("0"),
                                    QStringLiteral("2"), {}, {rule}});
    Show(Sample("a.csv"));
    wizard.push_back([](CChangePropertySheetFont& sheet) {
        auto* first = static_cast<CSetCompCsvDlg*>(sheet.GetPage(0));
        EXPECT_EQ(first->m_nDelimiterID, 2);
        // A field on page one is edited and the rules on page two are cleared, both before Cancel,
        // so neither change may reach the page.
        first->findChild<QLineEdit*>(QStringLiteral("1048"))->setText(QStringLiteral("1"));
        Click(sheet, 12324);
        static_cast<CSetCompExclusionDlg*>(sheet.GetPage(1))->m_arrExclusion.clear();
        Click(sheet, 2);
    });
    page_.OnBnClickedBtnSetCsv();
    // The title row stays empty and the one stored rule stays: the cancelled sheet's copies are
    // dropped.
    EXPECT_EQ(page_.m_csTitleRow, QString());
    EXPECT_EQ(page_.m_arrExclusion.size(), 1u);
    EXPECT_EQ(page_.m_bWizardResult, 0);
    EXPECT_FALSE(SaveEnabled());
}

TEST_F(TextPageTest, NewFileAfterASeparatedFileStartsWithoutItsLayout) {
    Store(QStringLiteral("a.csv"), {.code = QStringLiteral("TXT00001"), .fileType = QStringLiteral("1"),
                                    .quotation = QStringLiteral("1"), .delimiterId = QStringLiteral("4"),
                                    .delimiter = QStringLiteral("|")});
    Show(Sample("a.csv"));
    // Showing a.csv loads its stored delimiter id into the page.
    EXPECT_EQ(page_.m_nDelimiterID, 4);
    Show(Sample("b.csv"));
    page_.m_edtName->setText(QStringLiteral("b"));
    page_.OnBnClickedBtnSave();
    VelmoraLib::IMBXProjectPtr saved = Reopened();
    VelmoraLib::ITextSetPtr setting = SettingOf(saved, CodeOf(saved, QStringLiteral("b.csv")));
    ASSERT_TRUE(setting);
    // b.csv's saved setting has the default type, quotation and delimiter id, not the 1, 1 and 4
    // of a.csv.
    EXPECT_EQ(FromBstr(setting->GetFileType()), QStringLiteral("0"));
    EXPECT_EQ(FromBstr(setting->GetQuotationMK()), QStringLiteral("0"));
    EXPECT_EQ(FromBstr(setting->GetDelimiterID()), QStringLiteral("0"));
}

TEST_F(TextPageTest, SaveAfterDeleteDropsTheRecordAndTheLastUseOfItsCode) {
    // a.csv and b.csv share TXT00001, while c.csv alone uses TXT00002.
    const Stored shared{.code = QStringLiteral("TXT00001"), .fileType = QStringLiteral("1")};
    Store(QStringLiteral("a.csv"), shared);
    Store(QStringLiteral("b.csv"), shared);
    Store(QStringLiteral("c.csv"), {.code = QStringLiteral("TXT00002"), .fileType = QStringLiteral("1")});
    struct Case {
        const char* file;
        QString code;
        bool settingStays;
    };
    // Deleting a.csv's record keeps TXT00001 because b.csv still uses it; deleting c.csv's record
    // drops TXT00002 as well.
    const Case cases[] = {{"a.csv", QStringLiteral("TXT00001"), true}, {"c.csv", QStringLiteral("TXT00002"), false}};
    for (const Case& c : cases) {
        Show(Sample(c.file));
        EXPECT_TRUE(page_.m_btnDelete->isEnabled()) << c.file;
        // Delete asks first and gets IDOK, since no answer is queued; the deletion reaches the
        // file only on Save.
        page_.OnBnClickedBtnDelete();
        EXPECT_EQ(page_.m_edtCode->text(), QString()) << c.file;
        EXPECT_TRUE(SaveEnabled()) << c.file;
        page_.OnBnClickedBtnSave();
        EXPECT_FALSE(page_.m_btnDelete->isEnabled()) << c.file;
        VelmoraLib::IMBXProjectPtr saved = Reopened();
        EXPECT_EQ(CodeOf(saved, QString::fromLatin1(c.file)), QString()) << c.file;
        EXPECT_EQ(static_cast<bool>(SettingOf(saved, c.code)), c.settingStays) << c.file;
    }
    // One question for each of the two deletions, and no other box.
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("1|設定情報を削除します。よろしいですか？"),
                                           QStringLiteral("1|設定情報を削除します。よろしいですか？")}));
}

TEST_F(TextPageTest, NoCodeLeftStopsTheSaveBeforeTheProjectIsTouched) {
    VelmoraLib::ITextSetPtr filler;
    ASSERT_EQ(S_OK, filler.CreateInstance(__uuidof(VelmoraLib::TextSet)));
    filler->PutCD(ToBstr(QStringLiteral("TXT00001")));
    VelmoraLib::ITextSetsPtr settings = Project()->GetTextSets();
    // With 99999 text settings already in the project, the page finds no code to give when it
    // saves.
    for (int i = 0; i < 99999; ++i) ASSERT_EQ(S_OK, settings->Add(filler));
    Show(Sample("a.csv"));
    wizard.push_back(kFinish);
    page_.OnBnClickedBtnSetCsv();
    page_.m_edtName->setText(QStringLiteral("n"));
    boxes.clear();
    page_.OnBnClickedBtnSave();
    ASSERT_FALSE(boxes.empty());
    // The last box reports the failure. The project gets no record for a.csv, and Save stays on
    // for another try.
    EXPECT_EQ(boxes.back(), QStringLiteral("30|保存に失敗しました"));
    EXPECT_EQ(CodeOf(Project(), QStringLiteral("a.csv")), QString());
    EXPECT_TRUE(SaveEnabled());
}

struct FilterCase {
    const char* extensions;
    bool none;
    const char* filter;
};

TEST_F(TextPageTest, OpenFileFiltersAndNoQuestionWhileAWizardResultIsHeld) {
    // Extensions are separated by colons, and an empty entry between colons is skipped. none adds
    // the all-files choice after the text filter, and with no extensions that choice is the only
    // one; without none an empty list gives a text filter of *.
    const FilterCase cases[] = {
        {"", true, "すべてのファイル (*)"},
        {"csv::txt", true, "テキストファイル (*.csv *.txt);;すべてのファイル (*)"},
        {"", false, "テキストファイル (*)"},
        {"csv:txt", false, "テキストファイル (*.csv *.txt)"},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(CSetCompTxtPage::SampleFileFilter(QString::fromUtf8(c.extensions), c.none), QString::fromUtf8(c.filter))
            << c.extensions << c.none;

    Show(Sample("a.csv"));
    wizard.push_back(kFinish);
    page_.OnBnClickedBtnSetCsv();
    // Select File right after a finished wizard asks no question, and the filter lists eight
    // extensions in alphabetical order.
    page_.OnBnClickedBtnSelectFile();
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_EQ(filters, std::vector<QString>{QStringLiteral("テキストファイル (*.csv *.dat *.htm *.html *.log *.tab *.txt *.xml)")});
}

// Given no name, the picker opens where it was last used in the process,
// else in the folder of the path in the file edit.
TEST_F(TextPageTest, OpenFilePickerStartsWhereItWasLastUsed) {
    // Runs in a fresh process so that no earlier picker use in this process sets the starting
    // folder.
    testsupport::expectInFreshProcess([this] {
        const QString sub = Q(samples_ / "sub");
        const QString other = Q(samples_ / "other");
        page_.m_edtFileName->setText(QString());
        page_.OnBnClickedBtnSelectFile();
        page_.m_edtFileName->setText(sub + QStringLiteral("/a.csv"));
        page_.OnBnClickedBtnSelectFile();
        picks.push_back(other + QStringLiteral("/b.csv"));
        page_.OnBnClickedBtnSelectFile();
        EXPECT_EQ(page_.m_edtFileName->text(), other + QStringLiteral("/b.csv"));
        page_.m_edtFileName->setText(sub + QStringLiteral("/a.csv"));
        page_.OnBnClickedBtnSelectFile();  // cancelled: the folder stays
        page_.OnBnClickedBtnSelectFile();
        // Traced: an empty field gives an empty start; then sub, from the field's folder; sub
        // again after that cancel; other after other/b.csv was picked, even though the field names
        // sub; and other again after the cancelled pick.
        EXPECT_EQ(starts, (std::vector<QString>{QString(), sub, sub, other, other}));
    });
}

struct PreviewCase {
    const char* name;
    std::string bytes;
    QStringList lines;
};

TEST_F(TextPageTest, PreviewShowsTheLinesAsTheRunReadsThem) {
    // Line breaks of LF, CRLF and none at the end of the file all end a line; the other two cases
    // are read through their encodings.
    const PreviewCase cases[] = {
        {"plain.txt", "a\nb\r\nc", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"cp932.txt", "\x83\x65\x83\x58\x83\x67\n", {QStringLiteral("テスト")}},
        {"utf16.txt", std::string("\xff\xfe\x42\x30\n\x00\x44\x30", 8), {QStringLiteral("あ"), QStringLiteral("い")}},
    };
    for (const PreviewCase& c : cases) {
        Show(Sample(c.name, c.bytes));
        EXPECT_EQ(page_.m_arrSampleLines, c.lines) << c.name;
        // The view shows the same lines joined by newlines.
        EXPECT_EQ(page_.m_edtView->toPlainText(), c.lines.join(u'\n')) << c.name;
    }
}

TEST_F(TextPageTest, SavedColumnRuleIsMaskedByTheTextRun) {
    ASSERT_EQ(S_OK, testsupport::registerServer("libExcelServer.so"));
    const auto source = testsupport::freshDir("source");
    const auto compare = testsupport::freshDir("compare");
    testsupport::writeFile(source / "a.csv", "id\tvalue\n1\told\n");
    testsupport::writeFile(compare / "a.csv", "id\tvalue\n1\tnew\n");
    Show(Q(source / "a.csv"));
    // A rule of type 1 on column 2 masks the value column, which is where the two files differ.
    wizard.push_back([](CChangePropertySheetFont& sheet) {
        Click(sheet, 12324);
        auto* rules = static_cast<CSetCompExclusionDlg*>(sheet.GetPage(1));
        stTextExclusionSet rule;
        rule.SetType = 1;
        rule.ColNo = 2;
        rules->m_arrExclusion.push_back(rule);
        Click(sheet, 12325);
    });
    page_.OnBnClickedBtnSetCsv();
    page_.m_edtName->setText(QStringLiteral("mask value"));
    page_.OnBnClickedBtnSave();
    ASSERT_TRUE(boxes.empty()) << boxes.front().toStdString();

    // The library is run directly on the project as saved, not through the page, so only the
    // stored rule can mask the column.
    VelmoraLib::IMBXComparePtr run;
    ASSERT_EQ(S_OK, run.CreateInstance(__uuidof(VelmoraLib::MBXCompare)));
    run->PutProject(Reopened());
    run->PutSourceDirectory(ToBstr(Q(source)));
    run->PutCompareDirectory(ToBstr(Q(compare)));
    run->PutEvidenceFile(ToBstr(Q(testsupport::workDir() / "evidence.xlsx")));
    run->ExecuteText();
    ASSERT_GE(resultLines.size(), 2) << resultLines.join(u'|').toStdString();
    EXPECT_EQ(resultLines[1], QStringLiteral("No Differnece"));
}

}  // namespace
}  // namespace pagestest
