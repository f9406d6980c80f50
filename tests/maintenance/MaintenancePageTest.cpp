// The maintenance page on a project with two text settings, one image
// setting and some records, over a folder holding A.BMP, x.txt, y.dat,
// z.xyz, "noext" and a.bmp in two sub-folders: the rows and their check
// boxes, the filter, the drop-down and the refused columns by kind, what
// saving stores (and that the page then counts as unchanged), the question
// before a search, the walk of the folders (links entered once), the page
// and another program saving in turn, and the page in the view: edits saved
// on leaving reach the project file.
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <optional>

#include "ComText.h"
#include "MOBRIXDoc.h"
#include "MOBRIXView.h"
#include "MaintenancePage.h"
#include "PagesTest.h"
#include "TestSupport.h"
#include "common/InitData.h"
#include "grid/GridControl.h"

namespace pagestest {
namespace {

namespace fs = std::filesystem;

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A per-file record: code, evidence 1, evidence 2, common flag.
struct Record {
    QString code, evidence1, evidence2, flag;
    bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* out) {
    *out << '{' << r.code.toStdString() << '|' << r.evidence1.toStdString() << '|' << r.evidence2.toStdString()
         << '|' << r.flag.toStdString() << '}';
}

// The page, noting the cursor while it fills its rows.
class ProbedPage : public CMaintenancePage {
public:
    BOOL SetDataToCtrl() override {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorsWhileFilling.push_back(cursor ? cursor->shape() : -1);
        return CMaintenancePage::SetDataToCtrl();
    }
    std::vector<int> cursorsWhileFilling;
};

class MaintenancePageTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        ASSERT_EQ(S_OK, document_.m_pProject.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        ASSERT_TRUE(document_.OpenProject(Q(dir_), QStringLiteral("p")));
        for (const auto& [code, name] : {std::pair{"TXT00001", "csv形式"}, std::pair{"TXT00002", "固定長"}}) {
            VelmoraLib::ITextSetPtr set;
            ASSERT_EQ(S_OK, set.CreateInstance(__uuidof(VelmoraLib::TextSet)));
            Project()->GetTextSets()->Add(set);
            set->PutCD(ToBstr(QString::fromUtf8(code)));
            set->PutName(ToBstr(QString::fromUtf8(name)));
        }
        VelmoraLib::IImageIndividualSetPtr image;
        ASSERT_EQ(S_OK, image.CreateInstance(__uuidof(VelmoraLib::ImageIndividualSet)));
        Project()->GetImageIndividualSets()->Add(image);
        image->PutCD(ToBstr(QStringLiteral("IMG00001")));
        image->PutName(ToBstr(QStringLiteral("ロゴ")));

        files_ = dir_ / "files";
        for (const char* name : {"A.BMP", "x.txt", "y.dat", "z.xyz", "noext", "sub1/a.bmp", "sub2/a.bmp"})
            testsupport::writeFile(files_ / name, "x");
        page_.Create(nullptr);
        page_.Bind(&document_);
    }
    void TearDown() override {
        page_.m_pProject = nullptr;
        document_.m_pProject = nullptr;
        PagesTest::TearDown();
    }

    VelmoraLib::IMBXProject* Project() { return document_.m_pProject; }

    void AddRecord(const QString& file, const Record& r) {
        VelmoraLib::IFileIndividualSetPtr record;
        ASSERT_EQ(S_OK, record.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)));
        Project()->GetFileIndividualSets()->Add(record);
        record->PutFileName(ToBstr(file));
        record->PutIndividualSetCD(ToBstr(r.code));
        record->PutEvidenceString1(ToBstr(r.evidence1));
        record->PutEvidenceString2(ToBstr(r.evidence2));
        record->PutImgComSetFlag(ToBstr(r.flag));
    }

    // Saves the project as set up and starts the page on it.
    void Begin() {
        ASSERT_TRUE(document_.SaveProject());
        ASSERT_TRUE(page_.InitDialog());
        boxes.clear();
    }

    void Search(const QString& pattern = QString(), bool subFolders = true, const fs::path& folder = {}) {
        page_.m_edtFolder->setText(Q(folder.empty() ? files_ : folder));
        page_.m_edtPattern->setText(pattern);
        page_.m_chkSubFolder->setChecked(subFolders);
        page_.OnBnClickedBtnSearch();
    }

    GridControl& Grid() { return *page_.m_ctlGrid; }

    // Each data row as "name|evidence 1|evidence 2|setting|box".
    QStringList Rows() {
        QStringList rows;
        for (int r = 1; r < Grid().GetRows(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c) cells << Grid().GetTextMatrix(r, c);
            cells << QString::number(Grid().GetCell(GridControl::CellChecked, r, 4).toInt());
            rows << cells.join(u'|');
        }
        return rows;
    }

    int RowOf(const QString& name) {
        for (int r = 1; r < Grid().GetRows(); ++r)
            if (Grid().GetTextMatrix(r, 0) == name) return r;
        ADD_FAILURE() << "no row " << name.toStdString();
        return 0;
    }

    // The project file read into a project object of its own.
    VelmoraLib::IMBXProjectPtr OpenFile() {
        VelmoraLib::IMBXProjectPtr project;
        EXPECT_EQ(S_OK, project.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        project->PutProjectDirectory(ToBstr(Q(dir_)));
        project->PutProjectName(ToBstr(QStringLiteral("p")));
        EXPECT_EQ(S_OK, project->Open());
        return project;
    }

    // The record of file as the saved project file holds it.
    std::optional<Record> Stored(const QString& file) {
        VelmoraLib::IFileIndividualSetPtr record =
            OpenFile()->GetFileIndividualSets()->GetFileIndividualSetByFileName(ToBstr(file));
        if (!record) return std::nullopt;
        return Record{FromBstr(record->GetIndividualSetCD()), FromBstr(record->GetEvidenceString1()),
                      FromBstr(record->GetEvidenceString2()), FromBstr(record->GetImgComSetFlag())};
    }

    bool SaveEnabled() {
        QCoreApplication::processEvents();
        return page_.m_btnSave->isEnabled();
    }

    // Another program on the project file: file's record gets r's values.
    void ChangeElsewhere(const QString& file, const Record& r) {
        VelmoraLib::IMBXProjectPtr other = OpenFile();
        VelmoraLib::IFileIndividualSetPtr record =
            other->GetFileIndividualSets()->GetFileIndividualSetByFileName(ToBstr(file));
        if (!record) {
            ASSERT_EQ(S_OK, record.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)));
            other->GetFileIndividualSets()->Add(record);
            record->PutFileName(ToBstr(file));
        }
        record->PutIndividualSetCD(ToBstr(r.code));
        record->PutEvidenceString1(ToBstr(r.evidence1));
        record->PutEvidenceString2(ToBstr(r.evidence2));
        record->PutImgComSetFlag(ToBstr(r.flag));
        ASSERT_EQ(S_OK, other->Save());
    }

    CMOBRIXDoc document_;
    ProbedPage page_;
    fs::path files_;
};

TEST_F(MaintenancePageTest, SearchListsOneRowPerNameWithItsRecordAndBox) {
    AddRecord(QStringLiteral("A.BMP"), {QStringLiteral("IMG00001"), QStringLiteral("e1"), {}, QStringLiteral("2")});
    AddRecord(QStringLiteral("y.dat"), {QStringLiteral("TXT00002"), {}, {}, QStringLiteral("0")});
    Project()->PutExtensionsTxtNone(VARIANT_TRUE);
    Begin();
    EXPECT_EQ(Rows(), QStringList{});  // only the header until a search

    Search();
    EXPECT_EQ(page_.m_edtPattern->text(), QStringLiteral("*.*"));
    EXPECT_EQ(Rows(), QStringList({"A.BMP|e1||IMG00001-ロゴ|2", "noext||||0", "x.txt||||0", "y.dat|||TXT00002-固定長|0"}));
    EXPECT_EQ(Grid().GetTextMatrix(0, 3), QStringLiteral("      比較設定      "));
    EXPECT_FALSE(page_.IsChangeData());
    EXPECT_FALSE(SaveEnabled());
    EXPECT_TRUE(boxes.empty());

    // Without the no-extension flag and without sub-folders; the first of
    // a.bmp and A.BMP found gives the row its name.
    Project()->PutExtensionsTxtNone(VARIANT_FALSE);
    ASSERT_TRUE(document_.SaveProject());
    Search(QStringLiteral("*.BMP"), false, files_ / "sub1");
    EXPECT_EQ(Rows(), QStringList({"a.bmp||||1"}));
    Search(QStringLiteral("?.bmp"));
    EXPECT_EQ(Rows(), QStringList({"A.BMP|e1||IMG00001-ロゴ|2"}));
    Search(QStringLiteral("nothing*"));
    EXPECT_EQ(Rows(), QStringList{});
}

// A search holds its lines and writes them when it ends, the library's in
// their place among the page's: here each extension check's "E" line for a
// project file another program has made unreadable.
TEST_F(MaintenancePageTest, SearchWritesTheLibrarysLinesInTheirPlaceAmongThePages) {
    Begin();
    theInitData.m_strLogLevel = QStringLiteral("FLOW");  // the page's trace lines; the library's "E" lines always
    testsupport::writeFile(dir_ / "p.mbxproj", "<?xml version=\"1.0\"?><OTHER/>");
    testsupport::clearLog();
    Search(QStringLiteral("x.txt"));
    QStringList lines;
    for (const QString& line : testsupport::logMessages(QString()))
        if (line.startsWith(u"E ") || line.startsWith(u"F CMaintenancePage::")) lines << line;
    EXPECT_EQ(lines, QStringList({"F CMaintenancePage::IsChangeData", "F CMaintenancePage::GetFiles",
                                  "F CMaintenancePage::GetFiles", "F CMaintenancePage::GetFiles",
                                  "E CMBXProject::ReadXM_ErrL", "F CMaintenancePage::CreatDispData",
                                  "F CMaintenancePage::GetComBSetIndex", "F CMaintenancePage::SetDataToCtrl_PUT",
                                  "F CMaintenancePage::SetDataToCtrl", "F CMaintenancePage::OnBnClickedBtnSearch"}));
}

// The search shows the wait cursor while it lists and fills, and only then.
TEST_F(MaintenancePageTest, SearchShowsTheWaitCursorWhileItWorks) {
    Begin();
    page_.cursorsWhileFilling.clear();
    Search();
    EXPECT_EQ(page_.cursorsWhileFilling, std::vector<int>{Qt::WaitCursor});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    page_.cursorsWhileFilling.clear();
    Search(QString(), true, files_ / "missing");
    EXPECT_TRUE(page_.cursorsWhileFilling.empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MaintenancePageTest, FilterKeepsRowsWithOrWithoutACode) {
    AddRecord(QStringLiteral("x.txt"), {QStringLiteral("TXT00001"), {}, {}, QStringLiteral("0")});
    AddRecord(QStringLiteral("A.BMP"), {{}, QStringLiteral("e"), {}, QStringLiteral("1")});
    Begin();
    const std::pair<int, QStringList> cases[] = {
        {0, {"A.BMP|e|||1", "x.txt|||TXT00001-csv形式|0", "y.dat||||0"}},
        {1, {"x.txt|||TXT00001-csv形式|0"}},
        {2, {"A.BMP|e|||1", "y.dat||||0"}},
    };
    for (const auto& [filter, rows] : cases) {
        page_.m_cmbFilter->setCurrentIndex(filter);
        Search();
        EXPECT_EQ(Rows(), rows) << filter;
    }
}

TEST_F(MaintenancePageTest, DropDownOffersTheSettingsOfTheFilesKindAndRefusesColumns) {
    Begin();
    Search();
    struct Case {
        QString file;
        int col;
        bool refused;
        QString list;
    };
    const QString texts = QStringLiteral("#-1; |#0;TXT00001-csv形式|#1;TXT00002-固定長");
    const Case cases[] = {
        {QStringLiteral("x.txt"), 0, true, {}},        {QStringLiteral("x.txt"), 1, true, {}},
        {QStringLiteral("x.txt"), 2, true, {}},        {QStringLiteral("x.txt"), 3, false, texts},
        {QStringLiteral("x.txt"), 4, true, {}},        {QStringLiteral("A.BMP"), 0, true, {}},
        {QStringLiteral("A.BMP"), 1, false, {}},       {QStringLiteral("A.BMP"), 2, false, {}},
        {QStringLiteral("A.BMP"), 3, false, QStringLiteral("#-1; |#0;IMG00001-ロゴ")},
        {QStringLiteral("A.BMP"), 4, false, {}},
    };
    for (const Case& c : cases) {
        bool cancel = false;
        Grid().PutComboList(QStringLiteral("stale"));
        page_.BeforeEditVsflexgridl(RowOf(c.file), c.col, cancel);
        EXPECT_EQ(cancel, c.refused) << c.file.toStdString() << ' ' << c.col;
        EXPECT_EQ(Grid().GetComboList(), c.list) << c.file.toStdString() << ' ' << c.col;
    }
}

TEST_F(MaintenancePageTest, AnEditEnablesSaveAndSavingGreysItAgain) {
    Begin();
    page_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    Search();
    ASSERT_FALSE(SaveEnabled());

    // The drop-down of a text row: the blank line first, then the settings.
    Grid().setFocus();
    Grid().Select(RowOf(QStringLiteral("x.txt")), 3);
    QTest::keyClick(&Grid(), Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(Grid().indexWidget(Grid().currentIndex()));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral(" "));
    ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->view()->isVisible(); }));
    QTest::keyClick(combo->view(), Qt::Key_End);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(Grid().GetTextMatrix(RowOf(QStringLiteral("x.txt")), 3), QStringLiteral("TXT00002-固定長"));
    EXPECT_TRUE(SaveEnabled());

    QTest::mouseClick(page_.m_btnSave, Qt::LeftButton);
    EXPECT_FALSE(SaveEnabled());
    EXPECT_EQ(Stored(QStringLiteral("x.txt")), (Record{QStringLiteral("TXT00002"), {}, {}, QStringLiteral("0")}));

    // Space on an image row's box unchecks it: that alone is data.
    Grid().Select(RowOf(QStringLiteral("A.BMP")), 4);
    QTest::keyClick(&Grid(), Qt::Key_Space);
    EXPECT_EQ(Grid().GetCell(GridControl::CellChecked, RowOf(QStringLiteral("A.BMP")), 4).toInt(), 2);
    EXPECT_TRUE(SaveEnabled());
}

struct SaveCase {
    const char* what;
    QString file;
    std::optional<Record> before;
    QString setting;  // column 3 after the edit; empty: unchanged
    QString evidence1, evidence2;
    int box;  // 0: unchanged
    std::optional<Record> after;
};

TEST_F(MaintenancePageTest, SavingStoresWhatTheRowHoldsAndThenCountsAsUnchanged) {
    const QString img = QStringLiteral("IMG00001-ロゴ");
    const SaveCase cases[] = {
        {"blank item with evidence stores no code", QStringLiteral("A.BMP"), std::nullopt, QStringLiteral(" "),
         QStringLiteral("ev"), {}, 0, Record{{}, QStringLiteral("ev"), {}, QStringLiteral("1")}},
        {"unchecking alone is data", QStringLiteral("A.BMP"), std::nullopt, {}, {}, {}, 2,
         Record{{}, {}, {}, QStringLiteral("2")}},
        {"blank item on a text row stores nothing", QStringLiteral("x.txt"), std::nullopt, QStringLiteral(" "), {}, {},
         0, std::nullopt},
        {"a chosen setting", QStringLiteral("A.BMP"), std::nullopt, img, {}, QStringLiteral("%s%d"), 0,
         Record{QStringLiteral("IMG00001"), {}, QStringLiteral("%s%d"), QStringLiteral("1")}},
        {"record set to blank, no evidence, checked goes", QStringLiteral("A.BMP"),
         Record{QStringLiteral("IMG00001"), {}, {}, QStringLiteral("1")}, QStringLiteral(" "), {}, {}, 0,
         std::nullopt},
        {"a deleted setting's code is kept", QStringLiteral("A.BMP"),
         Record{QStringLiteral("IMG00077"), {}, {}, QStringLiteral("1")}, {}, {}, QStringLiteral("z"), 0,
         Record{QStringLiteral("IMG00077"), {}, QStringLiteral("z"), QStringLiteral("1")}},
        {"a text row's setting", QStringLiteral("y.dat"), Record{QStringLiteral("TXT00001"), {}, {}, QStringLiteral("0")},
         QStringLiteral("TXT00002-固定長"), {}, {}, 0, Record{QStringLiteral("TXT00002"), {}, {}, QStringLiteral("0")}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Project()->GetFileIndividualSets()->DeleteAll();
        if (c.before) AddRecord(c.file, *c.before);
        Begin();
        Search();
        const int row = RowOf(c.file);
        if (c.before && c.before->code == QStringLiteral("IMG00077"))
            EXPECT_EQ(Grid().GetTextMatrix(row, 3), QStringLiteral("IMG00077-"));
        if (!c.setting.isEmpty()) Grid().PutTextMatrix(row, 3, c.setting);
        if (!c.evidence1.isEmpty()) Grid().PutTextMatrix(row, 1, c.evidence1);
        if (!c.evidence2.isEmpty()) Grid().PutTextMatrix(row, 2, c.evidence2);
        if (c.box) {
            Grid().Select(row, 4);
            Grid().PutCellChecked(c.box);
        }
        EXPECT_EQ(page_.IsChangeData(), c.before != c.after);
        page_.OnBnClickedBtnSave();
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(page_.IsChangeData());
        EXPECT_EQ(Stored(c.file), c.after);
        page_.SetDataToCtrl();
        EXPECT_FALSE(page_.IsChangeData());
        EXPECT_FALSE(SaveEnabled());
    }
}

TEST_F(MaintenancePageTest, SearchWithUnsavedEditsAsksAndCancelKeepsTheRows) {
    const QString question = QStringLiteral("33|更新されています。保存しますか？");
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        Project()->GetFileIndividualSets()->DeleteAll();
        Begin();
        page_.m_cmbFilter->setCurrentIndex(2);
        Search();
        Grid().PutTextMatrix(RowOf(QStringLiteral("A.BMP")), 1, QStringLiteral("edit"));
        const QStringList edited = Rows();

        answers = {IDCANCEL};
        Search();
        EXPECT_EQ(boxes, std::vector<QString>{question});
        EXPECT_EQ(Rows(), edited);
        EXPECT_EQ(page_.m_cmbFilter->currentIndex(), 2);

        boxes.clear();
        answers = {answer};
        Search();
        EXPECT_EQ(boxes, std::vector<QString>{question});
        EXPECT_EQ(page_.m_cmbFilter->currentText(), QStringLiteral("全て"));
        EXPECT_EQ(Grid().GetTextMatrix(RowOf(QStringLiteral("A.BMP")), 1),
                  answer == IDYES ? QStringLiteral("edit") : QString());
    }
}

// Every read of the project file keeps the saved state in step. Opened as A,
// the file is saved as B by another program and a search reloads B; an edit
// whose save fails and is then dropped (いいえ) puts the project back to B,
// not A, and the next save keeps B's change without a question. A reload
// after a failed save (an edit starting) keeps the page's edits: the next
// save writes them.
TEST_F(MaintenancePageTest, EveryReloadKeepsTheSavedStateInStep) {
    Project()->GetFileIndividualSets()->DeleteAll();
    Begin();
    const Record theOthers{QStringLiteral("TXT00001"), {}, {}, QStringLiteral("0")};
    ChangeElsewhere(QStringLiteral("y.dat"), theOthers);
    const std::string fileB = testsupport::readFile(dir_ / "p.mbxproj");
    Search();
    EXPECT_EQ(Grid().GetTextMatrix(RowOf(QStringLiteral("y.dat")), 3), QStringLiteral("TXT00001-csv形式"));

    // A value no project file can carry makes the save fail; the file stays
    // B. Dropped, the edit leaves the project as B, the file's state.
    const int row = RowOf(QStringLiteral("A.BMP"));
    Grid().PutTextMatrix(row, 1, QStringLiteral("bell\a"));
    page_.OnBnClickedBtnSave();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), QStringLiteral("30|保存に失敗しました"));
    EXPECT_TRUE(page_.HasUnsavedEdits());
    EXPECT_EQ(testsupport::readFile(dir_ / "p.mbxproj"), fileB);
    boxes.clear();
    answers = {IDNO};
    EXPECT_EQ(page_.Save(TRUE), IDNO);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("33|更新されています。保存しますか？")});
    EXPECT_EQ(Grid().GetTextMatrix(row, 1), QString());
    EXPECT_EQ(Grid().GetTextMatrix(RowOf(QStringLiteral("y.dat")), 3), QStringLiteral("TXT00001-csv形式"));

    // The next save writes an edit over the file as it is, asking nothing.
    Grid().PutTextMatrix(RowOf(QStringLiteral("x.txt")), 3, QStringLiteral("TXT00002-固定長"));
    boxes.clear();
    page_.OnBnClickedBtnSave();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Stored(QStringLiteral("x.txt")), (Record{QStringLiteral("TXT00002"), {}, {}, QStringLiteral("0")}));
    EXPECT_EQ(Stored(QStringLiteral("y.dat")), theOthers);

    // After another failed save an edit starts (the extension check reloads
    // the file); the value is mended and saved with the other edits.
    Grid().PutTextMatrix(row, 1, QStringLiteral("bell\a"));
    Grid().PutTextMatrix(row, 2, QStringLiteral("second"));
    page_.OnBnClickedBtnSave();
    bool cancel = false;
    page_.BeforeEditVsflexgridl(row, 1, cancel);
    EXPECT_FALSE(cancel);
    Grid().PutTextMatrix(row, 1, QStringLiteral("mended"));
    boxes.clear();
    page_.OnBnClickedBtnSave();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Stored(QStringLiteral("A.BMP")),
              (Record{{}, QStringLiteral("mended"), QStringLiteral("second"), QStringLiteral("1")}));
    EXPECT_EQ(Stored(QStringLiteral("y.dat")), theOthers);
    EXPECT_EQ(Stored(QStringLiteral("x.txt")), (Record{QStringLiteral("TXT00002"), {}, {}, QStringLiteral("0")}));
}

// The page and another program saving one project file in turn, over a
// folder of p0.png, p1.png and p2.png, the user typing into the first
// evidence column. Every edit starts with the extension check, which reloads
// the file: a save writes the rows the user changed, and the others keep
// what the file holds now.
class SharedProjectTest : public MaintenancePageTest {
protected:
    void SetUp() override {
        MaintenancePageTest::SetUp();
        for (const char* name : {"p0.png", "p1.png", "p2.png"}) testsupport::writeFile(dir_ / "shots" / name, "x");
        Begin();
        page_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
        Search(QString(), false, dir_ / "shots");
        question_ = QStringLiteral("124|プロジェクトファイル（") + Q(dir_ / "p.mbxproj") +
                    QStringLiteral("）は他のプログラムによって変更されています。上書きしますか？");
    }

    void Type(const QString& file, const QString& text) {
        Grid().setFocus();
        Grid().Select(RowOf(file), 1);
        QTest::keyClick(&Grid(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(Grid().indexWidget(Grid().currentIndex()));
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Grid().GetTextMatrix(RowOf(file), 1) == text; }));
        ASSERT_TRUE(QTest::qWaitFor([this] { return page_.m_btnSave->isEnabled(); }));
    }

    // The boxes of one click on 保存, each answered with `answer`.
    std::vector<QString> SaveAnswering(int answer) {
        boxes.clear();
        answers = {answer, answer};
        QTest::mouseClick(page_.m_btnSave, Qt::LeftButton);
        return boxes;
    }

    static Record Evidence(const char* text) { return {{}, QString::fromUtf8(text), {}, QStringLiteral("1")}; }

    // The saved project file holds these files' records, each with its evidence 1.
    void ExpectStored(std::initializer_list<std::pair<const char*, const char*>> evidence) {
        for (const auto& [file, text] : evidence) EXPECT_EQ(Stored(QString::fromUtf8(file)), Evidence(text)) << file;
    }

    QString question_;  // the start of the overwrite question
};

TEST_F(SharedProjectTest, UntouchedRowsKeepWhatAnotherProgramSavedAfterARefusedSave) {
    Type(QStringLiteral("p0.png"), QStringLiteral("EVX1"));
    Type(QStringLiteral("p1.png"), QStringLiteral("EVX2"));
    EXPECT_TRUE(SaveAnswering(IDOK).empty());
    Search(QString(), false, dir_ / "shots");
    Type(QStringLiteral("p0.png"), QStringLiteral("USR"));
    ChangeElsewhere(QStringLiteral("p1.png"), Evidence("NEWB"));

    // The library refuses the save: one question; いいえ keeps the file.
    const std::vector<QString> asked = SaveAnswering(IDNO);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith(question_)) << asked[0].toStdString();
    ExpectStored({{"p0.png", "EVX1"}, {"p1.png", "NEWB"}});

    // The next edit reloads the file; p1's row still shows EVX2 and is not written.
    Type(QStringLiteral("p0.png"), QStringLiteral("S2"));
    EXPECT_TRUE(SaveAnswering(IDNO).empty());
    ExpectStored({{"p0.png", "S2"}, {"p1.png", "NEWB"}});
    EXPECT_FALSE(SaveEnabled());
}

TEST_F(SharedProjectTest, AChangeReadBeforeTheFirstEditStaysWithoutAQuestion) {
    ChangeElsewhere(QStringLiteral("p1.png"), Evidence("NEWB"));
    ChangeElsewhere(QStringLiteral("p2.png"), Evidence("ADDED"));
    Type(QStringLiteral("p0.png"), QStringLiteral("USR"));
    EXPECT_TRUE(SaveEnabled());
    EXPECT_TRUE(SaveAnswering(IDNO).empty());
    ExpectStored({{"p0.png", "USR"}, {"p1.png", "NEWB"}, {"p2.png", "ADDED"}});
    EXPECT_FALSE(SaveEnabled());
}

// A row the user changed that the other program changed too: the save asks
// before it writes anything. いいえ leaves the file and the rows as they
// are, still to be saved; はい writes that row, and only the rows changed here.
TEST_F(SharedProjectTest, ARowChangedHereAndElsewhereAsksFirst) {
    ChangeElsewhere(QStringLiteral("p1.png"), Evidence("OTHER"));
    ChangeElsewhere(QStringLiteral("p2.png"), Evidence("ADDED"));
    Type(QStringLiteral("p0.png"), QStringLiteral("MINE0"));
    Type(QStringLiteral("p1.png"), QStringLiteral("MINE1"));
    const std::string before = testsupport::readFile(dir_ / "p.mbxproj");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::vector<QString> asked = SaveAnswering(IDNO);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].startsWith(question_)) << asked[0].toStdString();
        EXPECT_EQ(testsupport::readFile(dir_ / "p.mbxproj"), before);
        // Not even the project object keeps the row written before the question.
        EXPECT_FALSE(Project()->GetFileIndividualSets()->GetFileIndividualSetByFileName(ToBstr(QStringLiteral("p0.png"))));
        EXPECT_EQ(Grid().GetTextMatrix(RowOf(QStringLiteral("p1.png")), 1), QStringLiteral("MINE1"));
        EXPECT_TRUE(SaveEnabled());
    }
    EXPECT_EQ(SaveAnswering(IDYES).size(), 1u);
    ExpectStored({{"p0.png", "MINE0"}, {"p1.png", "MINE1"}, {"p2.png", "ADDED"}});
    EXPECT_FALSE(SaveEnabled());
}

TEST_F(MaintenancePageTest, EmptyOrMissingFolderIsRefused) {
    Begin();
    page_.m_edtFolder->clear();
    pickedFolders = {Q(files_)};
    page_.OnBnClickedBtnSearch();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("0|フォルダ名を入力してください。")});
    EXPECT_EQ(pickerStarts, std::vector<QString>{QString()});
    EXPECT_EQ(page_.m_edtFolder->text(), Q(files_));

    boxes.clear();
    Search({}, true, files_ / "gone");
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("30|フォルダが存在しません")});
    EXPECT_EQ(Rows(), QStringList{});
}

TEST_F(MaintenancePageTest, GetFilesTakesOwnFilesFirstAndEntersEachRealFolderOnce) {
    const fs::path root = dir_ / "walk";
    const fs::path outside = dir_ / "outside";
    for (const char* name : {"b.txt", "a.txt", "sub/c.txt", "sub/deep/d.txt", "z/e.txt"})
        testsupport::writeFile(root / name, "x");
    testsupport::writeFile(outside / "o.txt", "x");
    fs::create_directory_symlink(root, root / "sub" / "up");         // a loop to the top
    fs::create_directory_symlink(root / "sub", root / "z" / "side");  // a folder of the tree
    fs::create_directory_symlink(outside, root / "out1");             // outside, twice
    fs::create_directory_symlink(outside, root / "z" / "out2");

    struct Case {
        const char* pattern;
        bool subFolders;
        QStringList names;
    };
    const Case cases[] = {
        {"*.*", true, {"a.txt", "b.txt", "o.txt", "c.txt", "d.txt", "e.txt"}},
        {"*.*", false, {"a.txt", "b.txt"}},
        {"?.TXT", true, {"a.txt", "b.txt", "o.txt", "c.txt", "d.txt", "e.txt"}},
        {"[1].txt", true, {}},
        {"d*", true, {"d.txt"}},
    };
    for (const Case& c : cases) {
        QStringList names;
        page_.GetFiles(Q(root), QString::fromLatin1(c.pattern), c.subFolders, names);
        EXPECT_EQ(names, c.names) << c.pattern << ' ' << c.subFolders;
    }
}

class MaintenanceViewTest : public PagesTest {};

TEST_F(MaintenanceViewTest, EditsSavedOnLeavingReachTheFileAndTheRowsComeBack) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    ASSERT_NE(view, nullptr);
    const fs::path files = dir_ / "files";
    testsupport::writeFile(files / "shot.png", "x");
    auto click = [view](int node) {
        QTreeWidget* tree = view->m_ctrlTree;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(view->NodeItem(node)).center());
    };
    click(6);
    auto* page = qobject_cast<CMaintenancePage*>(view->PageOfNode(6));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    page->m_edtFolder->setText(Q(files));
    page->OnBnClickedBtnSearch();
    ASSERT_EQ(page->m_ctlGrid->GetTextMatrix(1, 0), QStringLiteral("shot.png"));
    page->m_ctlGrid->PutTextMatrix(1, 1, QStringLiteral("画面1"));

    answers = {IDYES};
    click(7);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("33|更新されています。保存しますか？")});
    VelmoraLib::IMBXProjectPtr stored;
    ASSERT_EQ(S_OK, stored.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
    stored->PutProjectDirectory(ToBstr(Q(dir_)));
    stored->PutProjectName(ToBstr(QStringLiteral("p")));
    ASSERT_EQ(S_OK, stored->Open());
    VelmoraLib::IFileIndividualSetPtr record =
        stored->GetFileIndividualSets()->GetFileIndividualSetByFileName(ToBstr(QStringLiteral("shot.png")));
    ASSERT_TRUE(record);
    EXPECT_EQ(FromBstr(record->GetEvidenceString1()), QStringLiteral("画面1"));

    click(6);  // the found names stay; the rows are read from the project again
    EXPECT_EQ(page->m_ctlGrid->GetTextMatrix(1, 1), QStringLiteral("画面1"));
    EXPECT_FALSE(page->IsChangeData());
}

}  // namespace
}  // namespace pagestest
