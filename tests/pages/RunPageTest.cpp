// The run pages against recording stand-ins of the library's comparison and
// evidence-file classes: the calls in order with their values, the level
// count's range, failures, empty and missing fields, Return pressing 実行;
// the three real runs on tiny folders; and real runs in the program: a box
// raised during a run, the wait cursor, a click on 実行 while a run goes on.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "ComparePage.h"
#include "CreateEvidencePage.h"
#include "MOBRIXDoc.h"
#include "MOBRIXView.h"
#include "MainFrame.h"
#include "PagesTest.h"
#include "WindowSystemQueue.h"

namespace pagestest {
namespace {

// Gives each test its own opened project p in dir_, held by document_, and fresh source, compare
// and output folders. The pages are bound straight to this document, not reached through the
// program's main window.
class RunPageTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        ASSERT_EQ(S_OK, document_.m_pProject.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        ASSERT_TRUE(document_.OpenProject(Q(dir_), QStringLiteral("p")));
        source_ = Q(testsupport::freshDir("a"));
        compare_ = Q(testsupport::freshDir("b"));
        out_ = Q(testsupport::freshDir("out"));
        // Drops any boxes raised while the project was opened, so each test sees only the boxes
        // its page raises.
        boxes.clear();
    }
    void TearDown() override {
        // Releases the document's project object before the base tear-down removes the modal
        // handler and the log.
        document_.m_pProject = nullptr;
        PagesTest::TearDown();
    }
    // A compare page in `mode`, bound and initialised.
    void Bind(CParentPage& page) {
        // Create comes first so that the widgets reached by Fill and Edit exist, and InitDialog
        // runs only after the document is bound.
        page.Create(nullptr);
        page.Bind(&document_);
        page.InitDialog();
    }
    void Fill(CRunPage& page, std::initializer_list<std::pair<int, QString>> fields) {
        // Sets only the listed edits and leaves the others as they are, so a test can change one
        // field between runs.
        for (const auto& [id, text] : fields) page.Edit(id)->setText(text);
    }

    CMOBRIXDoc document_;
    QString source_, compare_, out_;
};

// One compare-page run. Mode 0 records ExecuteText and mode 1 records Execute; levels is typed
// into edit 1005; calls lists the expected recorded calls between EvidenceFile and Released.
struct ModeCase {
    const char* name;
    int mode;
    bool uncheckIndividual;
    QString levels;
    QStringList calls;
};
// Names the case in gtest's output instead of dumping its bytes.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }


class CompareCalls : public RunPageTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CompareCalls, InOrderWithTheFieldsValues) {
    const ModeCase& c = GetParam();
    RegisterFakeRuns();
    CComparePage page;
    page.m_nCompareMode = c.mode;
    Bind(page);
    // Only image mode starts with the common box checked.
    EXPECT_EQ(page.m_chkCommon->isChecked(), c.mode == 1);
    if (c.uncheckIndividual) page.m_chkIndividual->setChecked(false);
    // Edits 1020 to 1023 take the source folder, compare folder, output folder and book name; edit
    // 1005 takes the level count.
    Fill(page, {{1020, source_}, {1021, compare_}, {1022, out_}, {1023, QStringLiteral("book")}, {1005, c.levels}});
    page.OnBnClickedBtnSubmit();
    // The fixed head of every run: the data is cleared, the project set, both folders passed, and
    // the book name joined onto the output folder as out_/book.
    QStringList expected{QStringLiteral("ClearData"), QStringLiteral("Project 1"),
                         QStringLiteral("SourceDirectory ") + source_, QStringLiteral("CompareDirectory ") + compare_,
                         QStringLiteral("EvidenceFile ") + out_ + QStringLiteral("/book")};
    // Released always comes last: the library object is let go once the run has ended.
    expected << c.calls << QStringLiteral("Released");
    EXPECT_EQ(FakeCalls(), expected);
    EXPECT_TRUE(boxes.empty());
    // No wait cursor is left set after the handler returns.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Text mode records both flags as 0 whatever the boxes show, while image mode records each checked
// box as -1 and an unchecked one as 0. An empty level field records 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, CompareCalls,
    ::testing::Values(
        ModeCase{"Text", 0, false, "", {"DirHierarchyCount 0", "CommonEnableFlag 0", "IndividualEnableFlag 0", "ExecuteText"}},
        ModeCase{"ImageBothChecked", 1, false, "3",
                 {"DirHierarchyCount 3", "CommonEnableFlag -1", "IndividualEnableFlag -1", "Execute"}},
        ModeCase{"ImageIndividualOff", 1, true, "32767",
                 {"DirHierarchyCount 32767", "CommonEnableFlag -1", "IndividualEnableFlag 0", "Execute"}},
        // Above the property's range the count is held at its top, never wrapped.
        ModeCase{"Levels40000", 0, false, "40000",
                 {"DirHierarchyCount 32767", "CommonEnableFlag 0", "IndividualEnableFlag 0", "ExecuteText"}},
        ModeCase{"Levels99999999999", 0, false, "99999999999",
                 {"DirHierarchyCount 32767", "CommonEnableFlag 0", "IndividualEnableFlag 0", "ExecuteText"}}),
    [](const auto& info) { return std::string(info.param.name); });

// MOBRIX_FAKE_FAIL names the recorded call that the recording library makes fail. It is unset
// right after the run so that no later test in the process fails too.
TEST_F(RunPageTest, FailingRunShowsTheErrorWritesItsLineAndReleases) {
    RegisterFakeRuns();
    qputenv("MOBRIX_FAKE_FAIL", "ExecuteText");
    CComparePage page;
    Bind(page);
    Fill(page, {{1020, source_}, {1021, compare_}, {1022, out_}, {1023, QStringLiteral("book")}});
    page.OnBnClickedBtnSubmit();
    qunsetenv("MOBRIX_FAKE_FAIL");
    // One box with flags 0 reports the failure; no other box appears.
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("0|比較処理でエラーが発生しております")});
    // mid(8) skips the five head calls and the three level and flag calls of text mode, which
    // leaves the failed ExecuteText followed by the Released that still comes after it.
    EXPECT_EQ(FakeCalls().mid(8), (QStringList{QStringLiteral("ExecuteText"), QStringLiteral("Released")}));
    // The failure is also written to the log as an error line under the handler's name.
    EXPECT_EQ(testsupport::logMessages(QStringLiteral("CComparePage::OnBnClickedBtnSubmit_COMERROR")),
              QStringList{QStringLiteral("E CComparePage::OnBnClickedBtnSubmit_COMERROR")});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A case with some fields left empty. The box names the first empty field in the order 1020, 1021,
// 1022, 1023, and that field's picker opens when it is a folder field.
struct EmptyCase {
    const char* name;
    std::vector<int> filled;  // of 1020, 1021, 1022, 1023
    QString box;
    int pickerFor;  // the edit whose picker opens, or 0: focus on 1023
};
void PrintTo(const EmptyCase& c, std::ostream* out) { *out << c.name; }


class CompareEmptyFields : public RunPageTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(CompareEmptyFields, ShowTheFirstTextThenThePickerOrTheFocus) {
    const EmptyCase& c = GetParam();
    RegisterFakeRuns();
    CComparePage page;
    Bind(page);
    page.show();
    // Folder fields get source_ so that they exist; only 1023 gets a book name.
    for (int id : c.filled) page.Edit(id)->setText(id == 1023 ? QStringLiteral("book") : source_);
    // Focus starts on 1020 so that the Book case shows the page moving it to 1023.
    page.Edit(1020)->setFocus();
    // One folder is queued, so the picker that opens after the box is answered with compare_.
    pickedFolders = {compare_};
    page.OnBnClickedBtnSubmit();
    EXPECT_EQ(boxes, std::vector<QString>{c.box});
    if (c.pickerFor) {
        // The picker opens with no starting folder because its field is empty.
        EXPECT_EQ(pickerStarts, std::vector<QString>{QString()});
        EXPECT_EQ(page.Edit(c.pickerFor)->text(), compare_);  // the chosen folder is taken
    } else {
        EXPECT_TRUE(pickerStarts.empty());
        EXPECT_EQ(page.focusWidget(), page.Edit(1023));
    }
    // An empty field stops the handler before any library call is recorded.
    EXPECT_TRUE(FakeCalls().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CompareEmptyFields,
    ::testing::Values(EmptyCase{"AllEmpty", {}, "0|比較元フォルダを入力してください。", 1020},
                      EmptyCase{"Compare", {1020, 1022, 1023}, "0|比較先フォルダを入力してください。", 1021},
                      EmptyCase{"Output", {1020, 1021, 1023}, "0|出力フォルダを入力してください。", 1022},
                      EmptyCase{"Book", {1020, 1021, 1022}, "0|結果出力EXCEL名を入力してください。", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunPageTest, MissingFolderStopsBeforeAnyObjectAndFocusesItsField) {
    RegisterFakeRuns();
    CComparePage page;
    Bind(page);
    page.show();
    // Only the compare folder is missing. Its box carries flags 30, unlike the flags 0 of the
    // empty-field boxes.
    Fill(page, {{1020, source_}, {1021, compare_ + QStringLiteral("/gone")}, {1022, out_}, {1023, QStringLiteral("b")}});
    page.OnBnClickedBtnSubmit();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("30|フォルダが存在しません")});
    // Focus goes to the missing folder's field. Nothing is recorded, so the folder check comes
    // before any library object is made.
    EXPECT_EQ(page.focusWidget(), page.Edit(1021));
    EXPECT_TRUE(FakeCalls().isEmpty());
}

TEST_F(RunPageTest, ReturnInAFieldPressesRun) {
    RegisterFakeRuns();
    CComparePage page;
    Bind(page);
    page.show();
    Fill(page, {{1020, source_}, {1021, compare_}, {1022, out_}, {1023, QStringLiteral("book")}});
    // Return in the book field runs the compare page as its run button would.
    QTest::keyClick(page.Edit(1023), Qt::Key_Return);
    EXPECT_TRUE(FakeCalls().contains(QStringLiteral("ExecuteText")));

    CCreateEvidencePage evidence;
    Bind(evidence);
    evidence.show();
    Fill(evidence, {{1021, source_}, {1022, out_}, {1023, QStringLiteral("ev")}});
    // Keypad Enter does the same on the evidence page, even from a field other than the last one.
    QTest::keyClick(evidence.Edit(1021), Qt::Key_Enter);
    // The evidence page passes a single Directory, and makes no level or flag calls before
    // Execute.
    EXPECT_EQ(FakeCalls(), (QStringList{QStringLiteral("ClearData"), QStringLiteral("Project 1"),
                                        QStringLiteral("Directory ") + source_,
                                        QStringLiteral("EvidenceFile ") + out_ + QStringLiteral("/ev"),
                                        QStringLiteral("Execute"), QStringLiteral("Released")}));
}

TEST_F(RunPageTest, EvidenceFieldsAndAFailingExecuteEndCleanly) {
    RegisterFakeRuns();
    CCreateEvidencePage page;
    Bind(page);
    page.show();
    // With every field empty, one box asks for a folder name and then one picker opens.
    page.OnBnClickedBtnSubmit();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("0|フォルダ名を入力してください")});
    EXPECT_EQ(pickerStarts.size(), 1u);

    // A missing path and a file are no folder, in either field.
    testsupport::writeFile(std::filesystem::path(out_.toStdString()) / "afile.txt", "");
    // Each of the two bad paths is tried in each folder field, four runs in all. The fields are
    // refilled before each run so that only one field is bad at a time.
    for (const QString& notAFolder : {out_ + QStringLiteral("/gone"), out_ + QStringLiteral("/afile.txt")})
        for (int id : {1021, 1022}) {
            boxes.clear();
            Fill(page, {{1021, source_}, {1022, out_}, {1023, QStringLiteral("ev")}});
            page.Edit(id)->setText(notAFolder);
            page.OnBnClickedBtnSubmit();
            EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("30|フォルダが存在しません")}) << id;
            EXPECT_EQ(page.focusWidget(), page.Edit(id));
            EXPECT_TRUE(FakeCalls().isEmpty());
        }

    boxes.clear();
    // With the output field good again, the run reaches the library, and Execute is made to fail.
    page.Edit(1022)->setText(out_);
    qputenv("MOBRIX_FAKE_FAIL", "Execute");
    page.OnBnClickedBtnSubmit();
    qunsetenv("MOBRIX_FAKE_FAIL");
    // The evidence page raises no box of its own for this failure, unlike the compare page; the
    // log line below still records it.
    EXPECT_TRUE(boxes.empty()) << "the library's result dialog has told it";
    // mid(4) skips ClearData, Project, Directory and EvidenceFile.
    EXPECT_EQ(FakeCalls().mid(4), (QStringList{QStringLiteral("Execute"), QStringLiteral("Released")}));
    EXPECT_EQ(testsupport::logMessages(QStringLiteral("CCreateEvidencePage::OnBnClickedBtnSubmit_COMERROR")),
              QStringList{QStringLiteral("E CCreateEvidencePage::OnBnClickedBtnSubmit_COMERROR")});
}

TEST_F(RunPageTest, RealRunsFromThePagesWriteTheirWorkbooks) {
    // The spreadsheet server is registered so that these runs write real workbooks instead of
    // recording calls.
    ASSERT_EQ(S_OK, testsupport::registerServer("libExcelServer.so"));
    const std::filesystem::path a(source_.toStdString()), b(compare_.toStdString()), out(out_.toStdString());
    // The two text files differ in their second line.
    testsupport::writeFile(a / "a.txt", "one\ntwo\n");
    testsupport::writeFile(b / "a.txt", "one\nthree\n");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(source_ + QStringLiteral("/p.png")));
    // The two images differ in a single pixel, so the image run also has a difference to report.
    image.setPixel(1, 1, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(compare_ + QStringLiteral("/p.png")));

    CComparePage text;
    Bind(text);
    // Here the book name already ends in .xlsx, and the workbook is expected at out/text.xlsx.
    Fill(text, {{1020, source_}, {1021, compare_}, {1022, out_}, {1023, QStringLiteral("text.xlsx")}});
    text.OnBnClickedBtnSubmit();
    EXPECT_TRUE(std::filesystem::exists(out / "text.xlsx"));

    CComparePage images;
    images.m_nCompareMode = 1;
    Bind(images);
    Fill(images, {{1020, source_}, {1021, compare_}, {1022, out_}, {1023, QStringLiteral("image.xlsx")}});
    images.OnBnClickedBtnSubmit();
    EXPECT_TRUE(std::filesystem::exists(out / "image.xlsx"));

    CCreateEvidencePage evidence;
    Bind(evidence);
    Fill(evidence, {{1021, source_}, {1022, out_}, {1023, QStringLiteral("evidence.xlsx")}});
    evidence.OnBnClickedBtnSubmit();
    EXPECT_TRUE(std::filesystem::exists(out / "evidence.xlsx"));
    // No run raises a box; the first box seen, if any, is printed.
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().toStdString());
}

// A workbook the evidence page cannot save (a file or a folder of its name) is
// told once, with its cause, in the library's result dialog: no box before or
// after it.
TEST_F(RunPageTest, AnEvidenceWorkbookThatCannotBeSavedIsToldOnceWithItsCause) {
    ASSERT_EQ(S_OK, testsupport::registerServer("libExcelServer.so"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(source_ + QStringLiteral("/p.png")));
    const std::filesystem::path out(out_.toStdString());
    // The existing file's content is checked at the end to show that the failed save left it
    // alone.
    testsupport::writeFile(out / "file.xlsx", "someone's file");
    std::filesystem::create_directory(out / "folder.xlsx");
    const struct {
        const char* book;
        QString cause;
    } cases[] = {
        {"file.xlsx", QStringLiteral("ファイル(%1/file.xlsx)が既に存在します。既存のファイルは上書きしません").arg(out_)},
        {"folder.xlsx", QStringLiteral("ファイル(%1/folder.xlsx)を保存できません(同じ名前のフォルダがあります)").arg(out_)},
        {"file.xlsx/x.xlsx",
         QStringLiteral("フォルダ(%1/file.xlsx)に書き込めません(パスの途中にフォルダでないファイルがあります)").arg(out_)},
    };
    CCreateEvidencePage page;
    Bind(page);
    std::vector<QString> results;  // line 2 of each result dialog
    // Takes the fixture's handler off so that the wrapper below can look at each request and then
    // pass it on; the handler is put back after the loop.
    const win::ModalHandler pages = win::setModalHandler({});
    win::setModalHandler([&](const win::ModalRequest& request) {
        // Only dialogs captioned Message are read, and their label named 9002 is kept.
        if (request.kind == win::ModalRequest::Kind::Dialog && request.caption == QStringLiteral("Message"))
            if (auto* line = request.dialog->findChild<QLabel*>(QStringLiteral("9002"))) results.push_back(line->text());
        return pages(request);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        boxes.clear();
        results.clear();
        Fill(page, {{1021, source_}, {1022, out_}, {1023, QString::fromLatin1(c.book)}});
        page.OnBnClickedBtnSubmit();
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().toStdString());
        // Each case yields exactly one result dialog, whose line is the failure text followed by
        // its cause. The third case reports the cause at the file.xlsx folder, where the path runs
        // through a file.
        EXPECT_EQ(results, std::vector<QString>{QStringLiteral("エビデンスの作成に失敗しました。") + c.cause});
    }
    win::setModalHandler(pages);
    // Neither failed save changed what was already on disk.
    EXPECT_EQ("someone's file", testsupport::readFile(out / "file.xlsx"));
    EXPECT_TRUE(std::filesystem::is_empty(out / "folder.xlsx"));
}

// Runs from the pages of the program, with the library and the spreadsheet server.
class ProgramRunTest : public PagesTest {
protected:
    // Unlike RunPageTest, the page runs inside the started program. The folders are kept as paths
    // and converted with Q when the fields are filled.
    void SetUp() override {
        PagesTest::SetUp();
        ASSERT_EQ(S_OK, testsupport::registerServer("libExcelServer.so"));
        source_ = testsupport::freshDir("a");
        compare_ = testsupport::freshDir("b");
        out_ = testsupport::freshDir("out");
    }
    // The run page of tree node 8 (text) or 9 (image), shown and filled in.
    CComparePage* RunPage(int node, const QString& book) {
        CMOBRIXView* view = Start(QStringLiteral("p"));
        // Selecting the node brings up that node's page in the view before its fields are filled.
        view->m_ctrlTree->setCurrentItem(view->NodeItem(node));
        auto* page = static_cast<CComparePage*>(view->PageOfNode(node));
        page->Edit(1020)->setText(Q(source_));
        page->Edit(1021)->setText(Q(compare_));
        page->Edit(1022)->setText(Q(out_));
        page->Edit(1023)->setText(book);
        return page;
    }
    // The names of the workbook's sheets.
    QStringList Sheets(const std::filesystem::path& book) const {
        // The workbook is read by an outside Python checker, whose dump prints JSON with a sheets
        // array of named objects.
        const QByteArray json = testsupport::runChecker(QStringLiteral(MOBRIX_SOURCE_DIR "/tests/textrun/textrun_check.py"),
                                                        {QStringLiteral("dump"), Q(book)});
        QStringList names;
        // A missing or malformed dump gives an empty list, not an error.
        for (const QJsonValue& sheet : QJsonDocument::fromJson(json).object()[QStringLiteral("sheets")].toArray())
            names << sheet.toObject()[QStringLiteral("name")].toString();
        return names;
    }

    std::filesystem::path source_, compare_, out_;
};

TEST_F(ProgramRunTest, AClickOnRunWhileARunGoesOnIsDroppedNotReplayed) {
    // Each of the three file pairs differs in its second line.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        testsupport::writeFile(source_ / name, "one\ntwo\n");
        testsupport::writeFile(compare_ / name, "one\nthree\n");
    }
    CComparePage* page = RunPage(8, QStringLiteral("book.xlsx"));
    int results = 0;
    const win::ModalHandler pages = win::setModalHandler({});
    win::setModalHandler([&](const win::ModalRequest& request) {
        // Result dialogs are counted: a replayed click would start a second run and show a second
        // dialog.
        if (request.kind == win::ModalRequest::Kind::Dialog && request.caption == QStringLiteral("Message")) ++results;
        return pages(request);
    });
    QPushButton* run = page->Button(1028);
    QWidget* frame = run->window();
    // The click position is taken in window coordinates because queueClick delivers it to the
    // window's handle, not to the button.
    const QPointF at = run->mapTo(frame, run->rect().center());
    // Once the run handles its first events, the user clicks 実行 again (the
    // second click of a double-click, or impatience).
    QTimer::singleShot(0, frame, [&] { testsupport::queueClick(frame->windowHandle(), at, frame->mapToGlobal(at)); });
    // The run starts inside this call, and the zero-delay timer fires while the run handles its
    // events.
    QTest::mouseClick(run, Qt::LeftButton);
    // Three turns of the loop give any click held back during the run a chance to be delivered
    // now, where a replay would show.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::eventDispatcher()->wakeUp();
        QCoreApplication::processEvents();
    }
    win::setModalHandler(pages);
    EXPECT_EQ(results, 1);
    const QStringList sheets = Sheets(out_ / "book.xlsx");
    // A second run into the same book would add sheets whose names carry (2); none may appear.
    EXPECT_EQ(sheets.filter(QStringLiteral("(2)")), QStringList()) << sheets.join(u' ').toStdString();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgramRunTest, ABoxRaisedDuringARunStandsAboveTheProgressWindow) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const char* name : {"p.png", "q.png"}) {
        ASSERT_TRUE(image.save(Q(source_ / name)));
        ASSERT_TRUE(image.save(Q(compare_ / name)));
    }
    // An existing .xls file cannot be opened as a workbook, so adding it fails during the image
    // run.
    testsupport::writeFile(out_ / "legacy.xls", "not a workbook");  // cannot be opened
    CComparePage* page = RunPage(9, QStringLiteral("legacy.xls"));
    QWidget* frame = page->window();

    // Real windows: each modal window is answered once it is the active one.
    struct Opened {
        QString text;
        QWindow* owner;  // the window it was opened over
        bool onTop;
        bool arrow;      // no wait cursor over it
        QWindow* progress;  // the progress window shown at that moment, if any
    };
    std::vector<Opened> opened;
    const win::ModalHandler pages = win::setModalHandler({});
    QTimer answer;
    answer.setInterval(10);
    // Polled every 10 ms during the click's run. Each active modal dialog other than the progress
    // window is recorded together with its owner, top flag, cursor and the progress window then
    // shown, and is then closed with its first button.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A dialog that holds a child named 4003 is the progress window and is left to close by
        // itself.
        if (!modal || QApplication::activeWindow() != modal || modal->findChild<QWidget*>(QStringLiteral("4003")))
            return;  // nothing, or the progress window itself
        QWindow* progress = nullptr;
        // The visible top-level window holding 4003 is the progress window at that moment.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->findChild<QWidget*>(QStringLiteral("4003"))) progress = top->windowHandle();
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A box's text as given: without the zero-width spaces that let a path wrap.
        opened.push_back({box ? box->text().remove(QChar(0x200B)) : modal->windowTitle(), modal->windowHandle()->transientParent(),
                          modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                          QGuiApplication::overrideCursor() == nullptr, progress});
        // Clicking the first push button answers the dialog, so the list follows the order in
        // which the dialogs opened.
        modal->findChild<QPushButton*>()->click();
    });
    answer.start();
    QTest::mouseClick(page->Button(1028), Qt::LeftButton);
    answer.stop();
    win::setModalHandler(pages);

    // Three dialogs are expected: the workbook error raised during the run, then the result dialog
    // and the error box once progress is gone.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].text, QStringLiteral("Workbookの追加に失敗しました\nファイル(%1)を開けません(%2)")
                                  .arg(Q(out_ / "legacy.xls"), QStringLiteral("Office Open XML形式のブックではありません")));
    ASSERT_NE(opened[0].progress, nullptr);
    // The error box is owned by the progress window and kept on top of it, so it is not hidden
    // behind that window.
    EXPECT_EQ(opened[0].owner, opened[0].progress);
    EXPECT_TRUE(opened[0].onTop);
    EXPECT_EQ(opened[1].text, QStringLiteral("Message"));  // the result dialog, over the main window
    EXPECT_EQ(opened[1].progress, nullptr);
    EXPECT_EQ(opened[1].owner, frame->windowHandle());
    EXPECT_EQ(opened[2].text, QStringLiteral("比較処理でエラーが発生しております"));
    EXPECT_EQ(opened[2].owner, frame->windowHandle());
    // The wait cursor is lifted while each dialog is up.
    for (const Opened& o : opened) EXPECT_TRUE(o.arrow) << o.text.toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace pagestest
