// The navigation view: the tree and its start node, leaving a page (one row
// per case), a failed save that keeps what the project held, an edit declined
// after a failed save that is neither shown nor written, a tree the user
// cannot empty, the caption and run pages that never ask, project selection
// (Cancel, a new name, a damaged file), Ctrl+N, Esc in a page, and the
// settings pages' save after another program's.
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "ComText.h"
#include "MOBRIXApp.h"
#include "MOBRIXDoc.h"
#include "MOBRIXView.h"
#include "MainFrame.h"
#include "PagesTest.h"
#include "ParentPage.h"
#include "SelectProjectDlg.h"
#include "SetCompImgPage.h"
#include "SetCompTxtPage.h"
#include "SetExtensionPage.h"
#include "common/InitData.h"
#include "win/strings.h"

namespace pagestest {
namespace {

// The entry recorded in boxes when a page holding an unsaved edit asks whether to save before it
// is left. The tests below expect exactly one of these per attempt to leave.
const QString kAsk = QStringLiteral("33|更新されています。保存しますか？");
// Recorded when a page's save cannot write the project file, as when the folder has become a file
// or is made read-only.
const QString kSaveFailed = QStringLiteral("30|保存に失敗しました");

// The node whose page is visible, or -1.
int VisibleNode(CMOBRIXView* view) {
    // Scans all eleven nodes, 0 through 10, and stays -1 when no page is visible.
    int visible = -1;
    for (int node = 0; node <= 10; ++node)
        if (view->PageOfNode(node)->isVisible()) {
            // A second visible page fails the expectation without stopping the scan. The last
            // visible node is returned, so the caller's own check still reports where the view
            // ended.
            EXPECT_EQ(visible, -1) << "two pages visible";
            visible = node;
        }
    return visible;
}

// Clicks the centre of the node's row, so the change of selection goes through the tree's mouse
// handling as a user's click would, rather than through setCurrentItem.
void ClickNode(CMOBRIXView* view, int node) {
    QTreeWidget* tree = view->m_ctrlTree;
    // visualItemRect is relative to the viewport, so the click is sent there and not to the tree
    // widget. The row must be within the viewport for the click to land on it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(view->NodeItem(node)).center());
}

// Gives the document's project the text setting TXT00001 ("stored") and
// a.csv's record using it, and saves it.
void AddStoredTextSetting(CMOBRIXDoc& document) {
    // An ASSERT failing here ends only this helper, not the calling test, so the caller goes on
    // with an incomplete project.
    VelmoraLib::ITextSetPtr setting;
    ASSERT_EQ(S_OK, setting.CreateInstance(__uuidof(VelmoraLib::TextSet)));
    setting->PutCD(ToBstr(QStringLiteral("TXT00001")));
    setting->PutName(ToBstr(QStringLiteral("stored")));
    setting->PutFileType(ToBstr(QStringLiteral("1")));
    // The setting is added before the record that names it by its CD.
    document.m_pProject->GetTextSets()->Add(setting);
    VelmoraLib::IFileIndividualSetPtr record;
    ASSERT_EQ(S_OK, record.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)));
    record->PutFileName(ToBstr(QStringLiteral("a.csv")));
    // This record ties a.csv to TXT00001, so showing a.csv on the text page brings up the setting
    // named "stored".
    record->PutIndividualSetCD(ToBstr(QStringLiteral("TXT00001")));
    document.m_pProject->GetFileIndividualSets()->Add(record);
    // After this save "stored" is the value on disk, which lets the tests tell the file's value
    // from the one in memory.
    ASSERT_TRUE(document.SaveProject());
}

// Adds nothing to PagesTest, which supplies Start, app_, dir_ and the boxes and answers queues
// used below.
class ViewTest : public PagesTest {};

TEST_F(ViewTest, TreeHoldsElevenNodesAndStartsByWhetherTheProjectIsNew) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    ASSERT_TRUE(view);
    // Labels by node index. テキスト比較 and 画像比較 each appear twice, under different parents, so the
    // checks go by index and never by label.
    const QStringList texts{QStringLiteral("拡張子設定"), QStringLiteral("比較設定"), QStringLiteral("テキスト比較"),
                            QStringLiteral("画像比較"),   QStringLiteral("共通"),     QStringLiteral("個別"),
                            QStringLiteral("メンテナンス"), QStringLiteral("ファイル比較"), QStringLiteral("テキスト比較"),
                            QStringLiteral("画像比較"),   QStringLiteral("エビデンス作成")};
    // Index of each node's parent, with -1 for a top-level node. For example, nodes 4 and 5 sit
    // under node 3, which sits under node 1.
    const int parents[] = {-1, -1, 1, 1, 3, 3, 1, -1, 7, 7, -1};
    for (int node = 0; node <= 10; ++node) {
        QTreeWidgetItem* item = view->NodeItem(node);
        ASSERT_TRUE(item) << node;
        EXPECT_EQ(item->text(0), texts[node]);
        // Reads the parent's index from its Qt::UserRole data, so each item must carry its own
        // node number there.
        EXPECT_EQ(item->parent() ? item->parent()->data(0, Qt::UserRole).toInt() : -1, parents[node]);
        // Only nodes 1, 3 and 7, the ones that have children, carry an icon.
        EXPECT_EQ(!item->icon(0).isNull(), node == 1 || node == 3 || node == 7) << node;
    }
    for (int node : {1, 3, 7}) EXPECT_TRUE(view->NodeItem(node)->isExpanded());
    EXPECT_EQ(view->m_ctrlTree->palette().color(QPalette::Base), QColor(220, 230, 242));
    // A new project opens on the extension page.
    EXPECT_EQ(view->SelectedNode(), 0);
    EXPECT_EQ(VisibleNode(view), 0);

    // An existing one on the "ファイル比較" caption, also after Ctrl+N.
    app_->CloseDocument();
    app_->ExitInstance();
    view = Start(QStringLiteral("p"));
    EXPECT_EQ(view->SelectedNode(), 7);
    EXPECT_EQ(VisibleNode(view), 7);
    app_->OnFileNew();
    EXPECT_EQ(view->SelectedNode(), 7);
    EXPECT_EQ(VisibleNode(view), 7);
    // None of the starts, nor Ctrl+N, showed a box.
    EXPECT_TRUE(boxes.empty());
}

struct LeaveCase {
    const char* name;
    bool edit;               // "jpg" added to the image list
    // Replies handed out in order to the boxes the step raises.
    std::vector<int> answers;
    bool folderIsAFile;      // the project folder replaced by a file before leaving
    // Box texts expected in order, after the library's own save-error box is removed.
    std::vector<QString> boxes;
    int selected;            // node selected afterwards (the visible page's)
    QString stored;          // ExtensionsImg in the file afterwards ("" when unreadable)
    QString listed;          // image list afterwards
};
// Lets gtest print a case by its name in failure messages.
void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }


class LeavingAPage : public PagesTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingAPage, AsksOnceAndEndsInADefinedState) {
    const LeaveCase& c = GetParam();
    CMOBRIXView* view = Start(QStringLiteral("p"));
    // The project is new, so the view starts on the extension page.
    ASSERT_EQ(view->SelectedNode(), 0);
    auto* page = static_cast<CSetExtensionPage*>(view->m_pgExtension);
    // The default image list "bmp:png" gains "jpg" and is listed as "bmp:jpg:png", going by the
    // cases' expected values.
    if (c.edit) {
        page->m_edtImg->setText(QStringLiteral("jpg"));
        page->OnBnClickedBtnImgAdd();
    }
    // The folder and everything in it is removed, and a plain file is written at the same path, so
    // nothing can be written into the project folder.
    if (c.folderIsAFile) {
        std::filesystem::remove_all(dir_);
        testsupport::writeFile(dir_, "not a folder");
    }
    // The answers are queued just before the click, so the question it raises takes them.
    answers.assign(c.answers.begin(), c.answers.end());
    // Node 2 is the text comparison settings page.
    ClickNode(view, 2);
    // The library reports its failed write in a box of its own.
    std::erase_if(boxes, [](const QString& box) { return box.startsWith(QStringLiteral("10|Save Error")); });
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(view->SelectedNode(), c.selected);
    EXPECT_EQ(VisibleNode(view), c.selected);
    // With the folder replaced, the project file cannot be read back, so that case's stored value
    // is never compared.
    if (!c.folderIsAFile) EXPECT_EQ(StoredExtensionsImg(QStringLiteral("p")), c.stored);
    // Cases that left node 0 come back to it, so the list shows what the project holds: the edit
    // dropped after いいえ, kept after はい.
    if (c.selected != 0) ClickNode(view, 0);  // back: the page shows the project's state
    QStringList listed;
    for (int i = 0; i < page->m_lstImg->count(); ++i) listed << page->m_lstImg->item(i)->text();
    EXPECT_EQ(listed.join(u':'), c.listed);
    // A failed save leaves the page counted as changed, so a second attempt to leave asks again.
    // Cancel keeps node 0 selected.
    if (c.folderIsAFile) {
        // Still changed: leaving asks again.
        boxes.clear();
        answers = {IDCANCEL};
        ClickNode(view, 2);
        EXPECT_EQ(boxes, std::vector<QString>{kAsk});
        EXPECT_EQ(view->SelectedNode(), 0);
    }
}

// Unchanged leaves without a question. Cancel stays on node 0 with the edit listed but not
// written. No leaves and drops the edit. Yes writes it. A save into a file instead of a folder
// fails and stays on node 0, keeping the edit. The last argument names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeavingAPage,
    ::testing::Values(LeaveCase{"Unchanged", false, {}, false, {}, 2, "bmp:png", "bmp:png"},
                      LeaveCase{"Cancel", true, {IDCANCEL}, false, {kAsk}, 0, "bmp:png", "bmp:jpg:png"},
                      LeaveCase{"No", true, {IDNO}, false, {kAsk}, 2, "bmp:png", "bmp:png"},
                      LeaveCase{"Yes", true, {IDYES}, false, {kAsk}, 2, "bmp:jpg:png", "bmp:jpg:png"},
                      LeaveCase{"YesIntoAFolderThatIsAFile", true, {IDYES}, true, {kAsk, kSaveFailed}, 0, "",
                                "bmp:jpg:png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, FailedSaveWhileTheFolderIsGoneKeepsEverythingForTheNextSave) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    VelmoraLib::IMBXProject* project = app_->Document()->m_pProject;
    VelmoraLib::ITextSetPtr text;
    ASSERT_EQ(S_OK, text.CreateInstance(__uuidof(VelmoraLib::TextSet)));
    // One text set, one image set and one file record tying a.png to IMG00001 are saved first. The
    // final check can then tell whether the retried save lost any of them.
    project->GetTextSets()->Add(text);
    text->PutCD(ToBstr(QStringLiteral("TXT00001")));
    VelmoraLib::IImageIndividualSetPtr image;
    ASSERT_EQ(S_OK, image.CreateInstance(__uuidof(VelmoraLib::ImageIndividualSet)));
    project->GetImageIndividualSets()->Add(image);
    image->PutCD(ToBstr(QStringLiteral("IMG00001")));
    VelmoraLib::IFileIndividualSetPtr file;
    ASSERT_EQ(S_OK, file.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)));
    project->GetFileIndividualSets()->Add(file);
    file->PutFileName(ToBstr(QStringLiteral("a.png")));
    file->PutIndividualSetCD(ToBstr(QStringLiteral("IMG00001")));
    ASSERT_TRUE(app_->Document()->SaveProject());

    auto* page = static_cast<CSetExtensionPage*>(view->m_pgExtension);
    page->m_edtImg->setText(QStringLiteral("jpg"));
    page->OnBnClickedBtnImgAdd();
    // The folder is renamed to dir_ with ".away" appended, so the project path points at nothing.
    const std::filesystem::path away = dir_.string() + ".away";
    std::filesystem::rename(dir_, away);  // a share briefly gone
    // With the folder gone this save fails, and the last box must be the save-failed one.
    page->OnBnClickedBtnSave();
    EXPECT_EQ(boxes.back(), kSaveFailed);
    std::filesystem::rename(away, dir_);
    // The folder is back. This save has no new edit to carry, so it must still write the jpg kept
    // from the failed save.
    page->OnBnClickedBtnSave();

    // A separate project object opened from disk reads only what the file holds, independent of
    // the document in memory.
    VelmoraLib::IMBXProjectPtr stored;
    ASSERT_EQ(S_OK, stored.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
    stored->PutProjectDirectory(ToBstr(Q(dir_)));
    stored->PutProjectName(ToBstr(QStringLiteral("p")));
    ASSERT_EQ(S_OK, stored->Open());
    EXPECT_EQ(FromBstr(stored->GetExtensionsImg()), QStringLiteral("bmp:jpg:png"));
    // One of each set shows that the failed save did not drop the sets saved earlier.
    EXPECT_EQ(stored->GetTextSets()->GetCount(), 1);
    EXPECT_EQ(stored->GetImageIndividualSets()->GetCount(), 1);
    EXPECT_EQ(stored->GetFileIndividualSets()->GetCount(), 1);
}

// Ways out of a page that answer いいえ to the save question.
enum class Declining { AnotherNode, CtrlOThenCancel, ShowingAnotherFile };

class DecliningAfterAFailedSave : public PagesTest, public ::testing::WithParamInterface<Declining> {
protected:
    // The project's folder and file are read-only to the test (which runs as
    // root) while alive.
    struct ReadOnlyProject {
        // Removes owner write from each path. The destructor adds it back, so the read-only state
        // lasts only for this object's scope.
        explicit ReadOnlyProject(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {
            for (const auto& path : paths_)
                std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::remove);
        }
        ~ReadOnlyProject() {
            for (const auto& path : paths_)
                std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add);
        }
        std::vector<std::filesystem::path> paths_;
        // Declared after paths_, so it is built after paths_ and before the constructor body
        // changes the permissions. It is destroyed after the destructor body has restored them.
        testsupport::WithoutFileAccessOverride unprivileged_;
    };
    // Looks up TXT00001 by its CD and gives its name, or an empty QString when the lookup leaves
    // setting null. It is used both on the live project and on one freshly opened from disk.
    static QString NameOf(VelmoraLib::IMBXProject* project) {
        VelmoraLib::ITextSetPtr setting;
        project->GetTextSets()->get_TextSetByCD(ToBstr(QStringLiteral("TXT00001")).GetBSTR(), &setting);
        return setting ? FromBstr(setting->GetName()) : QString();
    }
};

TEST_P(DecliningAfterAFailedSave, PutsTheProjectBackSoTheDeclinedValueIsNeverShownNorWritten) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    ASSERT_TRUE(view);
    VelmoraLib::IMBXProject* project = app_->Document()->m_pProject;
    AddStoredTextSetting(*app_->Document());
    // Only a.csv has a record, so showing b.csv takes the page off a.csv's setting.
    const std::filesystem::path samples = testsupport::freshDir("samples");
    testsupport::writeFile(samples / "a.csv", "a,b\n");
    testsupport::writeFile(samples / "b.csv", "c,d\n");

    // The text page shows a.csv's setting; its name is changed and saved
    // into a folder that refuses the write.
    ClickNode(view, 2);
    auto* text = static_cast<CSetCompTxtPage*>(view->m_pgText);
    ASSERT_TRUE(text->isVisible());
    // Replaces the file-name field's text by typing, then clicks the button named 1029. The assert
    // that follows checks that the page then shows the setting linked to the file.
    auto show = [text](const std::filesystem::path& file) {
        text->m_edtFileName->clear();
        QTest::keyClicks(text->m_edtFileName, Q(file));
        QTest::mouseClick(text->findChild<QPushButton*>(QStringLiteral("1029")), Qt::LeftButton);
    };
    show(samples / "a.csv");
    ASSERT_EQ(text->m_edtName->text(), QStringLiteral("stored"));
    // Selecting all first makes the typed "declined" replace "stored" instead of being appended to
    // it.
    text->m_edtName->selectAll();
    QTest::keyClicks(text->m_edtName, QStringLiteral("declined"));
    {
        // Only the save click runs while the folder and the project file are read-only. Both
        // become writable again when the block ends, before any later write.
        const ReadOnlyProject readOnly({dir_, ProjectFile(QStringLiteral("p"))});
        QTest::mouseClick(text->m_btnSave, Qt::LeftButton);
    }
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), kSaveFailed);
    EXPECT_EQ(NameOf(project), QStringLiteral("declined"));  // kept for a retry

    boxes.clear();
    // One いいえ, for the single save question each way raises.
    answers = {IDNO};
    switch (GetParam()) {
    case Declining::AnotherNode:
        ClickNode(view, 0);
        break;
    case Declining::CtrlOThenCancel:
        // The project dialog closes as cancelled, but the page is asked before it opens, as
        // EmptyingTheTree also expects.
        answerProjectDialog = [](CSelectProjectDlg&) { return IDCANCEL; };
        app_->MainFrame()->Command(ID_FILE_OPEN)->trigger();
        break;
    case Declining::ShowingAnotherFile:
        show(samples / "b.csv");
        break;
    }
    // Each way asks once, and declining puts the stored name back into the project in memory.
    EXPECT_EQ(boxes, std::vector<QString>{kAsk});
    EXPECT_EQ(NameOf(project), QStringLiteral("stored"));

    // Shown again, the page holds the stored name.
    if (view->SelectedNode() != 2) ClickNode(view, 2);
    show(samples / "a.csv");
    EXPECT_EQ(text->m_edtName->text(), QStringLiteral("stored"));
    // The disabled Save button shows that the page holds no pending edit after the stored name is
    // shown again.
    EXPECT_FALSE(text->m_btnSave->isEnabled());

    // The next save of another page writes its own edit and the stored name.
    boxes.clear();
    ClickNode(view, 0);
    auto* extensions = static_cast<CSetExtensionPage*>(view->m_pgExtension);
    // The buttons named 1078 and 1015 are clicked after typing. The file check below expects json
    // among the text extensions afterwards.
    QTest::keyClicks(extensions->m_edtTxt, QStringLiteral("json"));
    QTest::mouseClick(extensions->findChild<QPushButton*>(QStringLiteral("1078")), Qt::LeftButton);
    QTest::mouseClick(extensions->findChild<QPushButton*>(QStringLiteral("1015")), Qt::LeftButton);
    // No box: this save neither failed nor asked.
    EXPECT_TRUE(boxes.empty());
    VelmoraLib::IMBXProjectPtr stored;
    ASSERT_EQ(S_OK, stored.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
    stored->PutProjectDirectory(ToBstr(Q(dir_)));
    stored->PutProjectName(ToBstr(QStringLiteral("p")));
    ASSERT_EQ(S_OK, stored->Open());
    EXPECT_TRUE(FromBstr(stored->GetExtensionsTxt()).split(u':').contains(QStringLiteral("json")));
    // The file read afresh holds the stored name, so the declined name never reached disk.
    EXPECT_EQ(NameOf(stored), QStringLiteral("stored"));
}

INSTANTIATE_TEST_SUITE_P(Ways, DecliningAfterAFailedSave,
                         ::testing::Values(Declining::AnotherNode, Declining::CtrlOThenCancel,
                                           Declining::ShowingAnotherFile),
                         [](const auto& info) {
                             // Instance names must be unique and made only of letters and digits,
                             // as gtest requires. The default branch covers ShowingAnotherFile.
                             switch (info.param) {
                             case Declining::AnotherNode: return std::string("AnotherNode");
                             case Declining::CtrlOThenCancel: return std::string("CtrlOThenCancel");
                             default: return std::string("ShowingAnotherFile");
                             }
                         });

// Ways a user tries to leave the tree without a selected node.
enum class Emptying { CtrlClick, CtrlSpace, DragIntoTheEmptyArea };

class EmptyingTheTree : public PagesTest, public ::testing::WithParamInterface<Emptying> {};

TEST_P(EmptyingTheTree, KeepsTheNodeSelectedSoLeavingStillAsks) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    ASSERT_EQ(view->SelectedNode(), 0);
    auto* page = static_cast<CSetExtensionPage*>(view->m_pgExtension);
    // An unsaved edit is made, so any real move away from the page would ask.
    page->m_edtImg->setText(QStringLiteral("jpg"));
    page->OnBnClickedBtnImgAdd();

    QTreeWidget* tree = view->m_ctrlTree;
    const QPoint node = tree->visualItemRect(view->NodeItem(0)).center();
    // A point 5 pixels above the viewport's bottom, under the node's column. The assert that
    // follows requires the eleven rows to end above it.
    const QPoint empty(node.x(), tree->viewport()->height() - 5);
    ASSERT_EQ(tree->itemAt(empty), nullptr);
    switch (GetParam()) {
    case Emptying::CtrlClick:
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, node);
        break;
    case Emptying::CtrlSpace:
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Space, Qt::ControlModifier);
        break;
    case Emptying::DragIntoTheEmptyArea:
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, node);
        QTest::mouseMove(tree->viewport(), empty);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, empty);
        break;
    }
    // After each way, node 0 is still current and selected, its page still shows, and nothing
    // asked, since nothing left the page.
    EXPECT_EQ(view->SelectedNode(), 0);
    EXPECT_EQ(tree->currentItem(), view->NodeItem(0));
    EXPECT_EQ(VisibleNode(view), 0);
    EXPECT_TRUE(boxes.empty());

    // The page showing is asked before the selection moves, and before Ctrl+O.
    answers = {IDCANCEL, IDCANCEL};
    ClickNode(view, 2);
    app_->MainFrame()->Command(ID_FILE_OPEN)->trigger();
    EXPECT_EQ(boxes, (std::vector<QString>{kAsk, kAsk}));
    EXPECT_EQ(view->SelectedNode(), 0);
    // Three entries: bmp, png and the added jpg.
    EXPECT_EQ(page->m_lstImg->count(), 3);  // the edit is still there
}

INSTANTIATE_TEST_SUITE_P(Ways, EmptyingTheTree,
                         ::testing::Values(Emptying::CtrlClick, Emptying::CtrlSpace, Emptying::DragIntoTheEmptyArea),
                         [](const auto& info) {
                             switch (info.param) {
                             case Emptying::CtrlClick: return std::string("CtrlClick");
                             case Emptying::CtrlSpace: return std::string("CtrlSpace");
                             default: return std::string("DragIntoTheEmptyArea");
                             }
                         });

TEST_F(ViewTest, CaptionAndRunPagesNeverAskAndRunFieldsKeepTheirText) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    ClickNode(view, 8);
    // The run page's line edit named 1020 gets text, to show that visiting other nodes leaves it
    // alone.
    auto* source = view->PageOfNode(8)->findChild<QLineEdit*>(QStringLiteral("1020"));
    source->setText(QStringLiteral("typed"));
    // Captions 7, 1 and 3 and run pages 9, 10 and 8 change with no question, since no settings
    // page holds an edit. The loop ends on node 8.
    for (int node : {7, 9, 10, 1, 3, 8}) {
        ClickNode(view, node);
        EXPECT_EQ(view->SelectedNode(), node);
        EXPECT_EQ(VisibleNode(view), node);
    }
    // From node 8, the first child of node 7, the Up key moves to node 7.
    QTest::keyClick(view->m_ctrlTree, Qt::Key_Up);  // keys move the selection too
    EXPECT_EQ(view->SelectedNode(), 7);
    EXPECT_EQ(source->text(), QStringLiteral("typed"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewTest, EscInAPageKeepsItShown) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    auto* page = static_cast<CSetExtensionPage*>(view->m_pgExtension);
    // Esc is pressed first in a field and then on the page itself. Neither hides the page or
    // changes which page shows.
    QTest::keyClick(page->m_edtTxt, Qt::Key_Escape);
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(VisibleNode(view), 0);
}

TEST_F(ViewTest, PagesTraceBeingHiddenAndShownAndTheTreeEachPaint) {
    testsupport::enableTracing();
    CMOBRIXView* view = Start(QStringLiteral("p"));
    const QString show = QStringLiteral("CParentPage::OnShowWindow");
    // Counting first means only the messages the click adds are compared.
    const qsizetype before = testsupport::logMessages(show).size();
    ClickNode(view, 1);  // the extension page hidden, the caption page shown
    // The click adds exactly three entries matching the filter, in this order.
    EXPECT_EQ(testsupport::logMessages(show).mid(before),
              (QStringList{QStringLiteral("F CParentPage::OnShowWindow"),
                           QStringLiteral("F CParentPage::OnShowWindow_SetData"),
                           QStringLiteral("F CParentPage::OnShowWindow")}));

    const QString draw = QStringLiteral("CMOBRIXView::OnNMCustomdrawTree1");
    // Paint events reach only an exposed window. repaint() paints at once, so the count rises by
    // exactly one without waiting.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const qsizetype painted = testsupport::logMessages(draw).size();
    view->m_ctrlTree->viewport()->repaint();
    EXPECT_EQ(testsupport::logMessages(draw).size(), painted + 1);
}

TEST_F(ViewTest, ProjectSelectionCancelledChangesNothing) {
    testsupport::enableTracing();
    CMOBRIXView* view = Start(QStringLiteral("p"));
    answerProjectDialog = [](CSelectProjectDlg&) { return IDCANCEL; };
    app_->MainFrame()->Command(ID_FILE_OPEN)->trigger();
    // Cancel keeps project "p", node 0 and no box. The OnFileOpen trace holds only the
    // OnFileOpen_OK entry.
    EXPECT_EQ(CMBXInitData::GetProjectName(), QStringLiteral("p"));
    EXPECT_EQ(view->SelectedNode(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(testsupport::logMessages(QStringLiteral("CMOBRIXView::OnFileOpen")),
              QStringList{QStringLiteral("F CMOBRIXView::OnFileOpen_OK")});
}

TEST_F(ViewTest, ProjectSelectionOfANewNameReloadsThePagesAndKeepsTheTree) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    auto* page = static_cast<CSetExtensionPage*>(view->m_pgExtension);
    page->m_edtImg->setText(QStringLiteral("jpg"));
    page->OnBnClickedBtnImgAdd();
    // p is saved with jpg first, so two entries on the list afterwards can only come from the new
    // project.
    page->OnBnClickedBtnSave();
    // Sets the dialog to choose project q in the same folder.
    ChooseProject(dir_, QStringLiteral("q"));
    app_->MainFrame()->Command(ID_FILE_OPEN)->trigger();
    EXPECT_EQ(app_->Document()->GetTitle(), QStringLiteral("q"));
    EXPECT_EQ(CMBXInitData::GetProjectName(), QStringLiteral("q"));
    EXPECT_EQ(view->SelectedNode(), 0);
    // The list shows q's two defaults, not p's three entries, so the pages were reloaded from q.
    EXPECT_EQ(page->m_lstImg->count(), 2);  // q's defaults
    EXPECT_TRUE(std::filesystem::exists(ProjectFile(QStringLiteral("q"))));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewTest, ProjectSelectionOfADamagedFileBringsThePreviousProjectBack) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    // The file is not well-formed XML, so opening project "bad" fails.
    testsupport::writeFile(ProjectFile(QStringLiteral("bad")), "damaged <xml");
    ChooseProject(dir_, QStringLiteral("bad"));
    app_->MainFrame()->Command(ID_FILE_OPEN)->trigger();
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("30|プロジェクトを開くのに失敗しました")});
    // After the failure p is current again, with its title, and the frame is still shown.
    EXPECT_EQ(CMBXInitData::GetProjectName(), QStringLiteral("p"));
    EXPECT_EQ(app_->Document()->GetTitle(), QStringLiteral("p"));
    EXPECT_TRUE(app_->MainFrame()->isVisible());

    // A page save now writes the previous project, never the damaged file.
    auto* page = static_cast<CSetExtensionPage*>(view->m_pgExtension);
    EXPECT_EQ(page->m_lstImg->count(), 2);
    page->m_edtImg->setText(QStringLiteral("jpg"));
    page->OnBnClickedBtnImgAdd();
    page->OnBnClickedBtnSave();
    // The damaged file is left byte for byte, and p's file gains jpg.
    EXPECT_EQ(testsupport::readFile(ProjectFile(QStringLiteral("bad"))), "damaged <xml");
    EXPECT_EQ(StoredExtensionsImg(QStringLiteral("p")), QStringLiteral("bmp:jpg:png"));
}

TEST_F(ViewTest, AfterCtrlNASavedEditReachesTheFile) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    app_->MainFrame()->Command(ID_FILE_NEW)->trigger();
    ASSERT_EQ(view->SelectedNode(), 7);
    ClickNode(view, 0);
    auto* page = static_cast<CSetExtensionPage*>(view->m_pgExtension);
    // Comparing raw interface pointers shows the page works on the same project object the
    // document holds after Ctrl+N, so its save reaches that project's file.
    EXPECT_EQ(static_cast<VelmoraLib::IMBXProject*>(page->m_pProject),
              static_cast<VelmoraLib::IMBXProject*>(app_->Document()->m_pProject));
    page->m_edtImg->setText(QStringLiteral("gif"));
    page->OnBnClickedBtnImgAdd();
    // はい to the question raised on leaving writes gif into p's file, listed as bmp:gif:png.
    answers = {IDYES};
    ClickNode(view, 7);
    EXPECT_EQ(boxes, std::vector<QString>{kAsk});
    EXPECT_EQ(StoredExtensionsImg(QStringLiteral("p")), QStringLiteral("bmp:gif:png"));
}

// The other settings pages and another program's save: nothing reloads the
// project file while one of them shows, so the library still sees the other
// program's change, and saving the page asks once whether to write over it;
// いいえ leaves the file as the other program saved it.
TEST_F(ViewTest, SettingsPagesAskBeforeWritingOverAnotherProgramsSave) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    ASSERT_TRUE(view);
    AddStoredTextSetting(*app_->Document());
    const std::filesystem::path samples = testsupport::freshDir("samples");
    testsupport::writeFile(samples / "a.csv", "a,b\n");
    // An 8 by 8 white PNG gives the image page a real image file to show.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(Q(samples / "shot.png")));

    // Sets the path field directly instead of typing it, then clicks the button named 1029.
    auto showFile = [](CParentPage* page, QLineEdit* path, const std::filesystem::path& file) {
        path->setText(Q(file));
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("1029")), Qt::LeftButton);
    };
    struct Case {
        const char* page;
        int node;
        // Makes an edit on the given page and returns its Save button for the round to click.
        std::function<QPushButton*(CParentPage*)> edit;  // answers the page's Save button
    };
    const Case cases[] = {
        {"extensions", 0,
         [](CParentPage* page) {
             QTest::keyClicks(static_cast<CSetExtensionPage*>(page)->m_edtTxt, QStringLiteral("mine"));
             QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("1078")), Qt::LeftButton);
             return page->findChild<QPushButton*>(QStringLiteral("1015"));
         }},
        {"text settings", 2,
         [&](CParentPage* page) {
             auto* text = static_cast<CSetCompTxtPage*>(page);
             showFile(page, text->m_edtFileName, samples / "a.csv");
             text->m_edtName->selectAll();
             QTest::keyClicks(text->m_edtName, QStringLiteral("mine"));
             return text->m_btnSave;
         }},
        {"image settings", 5,
         [&](CParentPage* page) {
             auto* images = static_cast<CSetCompImgPage*>(page);
             showFile(page, images->m_edtImageFile, samples / "shot.png");
             QTest::keyClicks(images->m_edtName, QStringLiteral("mine"));
             return images->m_btnSave;
         }},
    };
    // Built with the project file's path. startsWith allows any further text in the box after the
    // question.
    const QString question = QStringLiteral("124|プロジェクトファイル（") + Q(ProjectFile(QStringLiteral("p"))) +
                             QStringLiteral("）は他のプログラムによって変更されています。上書きしますか？");
    // Numbers the other program's file names, so each round adds a record with a new name.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ClickNode(view, c.node);
        ASSERT_TRUE(view->PageOfNode(c.node)->isVisible());
        QPushButton* save = c.edit(view->PageOfNode(c.node));
        // The Save button may become enabled only after events are handled. qWaitFor polls for up
        // to its default five seconds.
        ASSERT_TRUE(QTest::qWaitFor([save] { return save->isEnabled(); }));

        const QString theirs = QStringLiteral("other%1.png").arg(++round);
        {
            VelmoraLib::IMBXProjectPtr other;
            ASSERT_EQ(S_OK, other.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
            other->PutProjectDirectory(ToBstr(Q(dir_)));
            other->PutProjectName(ToBstr(QStringLiteral("p")));
            ASSERT_EQ(S_OK, other->Open());
            VelmoraLib::IFileIndividualSetPtr added;
            ASSERT_EQ(S_OK, added.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)));
            other->GetFileIndividualSets()->Add(added);
            added->PutFileName(ToBstr(theirs));
            ASSERT_EQ(S_OK, other->Save());
        }
        // The file's bytes as the other program left them, to compare after the overwrite is
        // declined.
        const std::string saved = testsupport::readFile(ProjectFile(QStringLiteral("p")));

        boxes.clear();
        // The first いいえ declines the overwrite. The second lets the page be left without saving
        // its edit, so the next round starts clean.
        answers = {IDNO, IDNO};  // the overwrite question, then leaving the page
        QTest::mouseClick(save, Qt::LeftButton);
        // Exactly one box after the click: the overwrite question, with no save-failed box after
        // it.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].startsWith(question)) << boxes[0].toStdString();
        EXPECT_EQ(testsupport::readFile(ProjectFile(QStringLiteral("p"))), saved);
        // The edit was never written, so leaving the page asks the save question.
        ClickNode(view, 7);
        EXPECT_EQ(boxes.back(), kAsk);
    }
}

}  // namespace
}  // namespace pagestest
