// The project selection dialog on real widgets: the project list, the new
// name field, Enter, Esc, 実行 and the two messages with their focus.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SelectProjectDlg.h"
#include "ShellTest.h"

namespace shelltest {
namespace {

// Each test gets a fresh dialog, which it drives through real widgets, key presses and clicks.
class SelectProjectDlgTest : public ShellTest {
protected:
    // Opens the dialog as the caller does, non-modally so the test can type.
    void Open(const std::filesystem::path& folder, const QString& name) {
        // An empty path becomes a null QString, so the dialog sees "no folder" rather than some
        // converted empty path.
        dialog.m_strProjectDirectory = folder.empty() ? QString() : Q(folder);
        dialog.m_strProjectName = name;
        dialog.show();
        dialog.activateWindow();
        // A failed ASSERT in a void helper ends only Open; the test that called it goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    void Projects(std::initializer_list<const char*> files) {
        // Only the file name matters to the listing, so each project file gets the same minimal
        // content.
        for (const char* file : files) testsupport::writeFile(dir_ / file, "<MBXPROJECTS/>");
    }
    QStringList Entries() const {
        QStringList entries;
        for (int i = 0; i < dialog.m_cmbProjectOpen->count(); ++i) entries << dialog.m_cmbProjectOpen->itemText(i);
        return entries;
    }
    QString Selected() const {
        return dialog.m_cmbProjectOpen->currentIndex() < 0 ? u"<none>"_qs : dialog.m_cmbProjectOpen->currentText();
    }
    // The buttons are found by object name; the tests use "1015" as 実行, "1016" to cancel and
    // "1014" to open the folder picker.
    QPushButton* Button(const char* id) const { return dialog.findChild<QPushButton*>(QString::fromLatin1(id)); }
    // Lets posted events run; answers the dialog's result.
    int Settle() {
        // A second pass delivers events that were posted while the first pass ran.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return dialog.result();
    }

    CSelectProjectDlg dialog;
};

TEST_F(SelectProjectDlgTest, FirstStartOffersOnlyTheEmptyEntryAndMissesTheFolder) {
    Open({}, QString());
    EXPECT_EQ(Entries(), QStringList{QString()});
    EXPECT_TRUE(dialog.m_edtProjectNew->isEnabled());
    QTest::mouseClick(Button("1015"), Qt::LeftButton);
    // A result of 0 means the dialog was neither accepted nor rejected; it stays open after the
    // message.
    EXPECT_EQ(Settle(), 0);
    EXPECT_EQ(boxes, std::vector<QString>{u"30|フォルダが存在しません"_qs});
    EXPECT_EQ(QApplication::focusWidget(), dialog.m_edtProjectFolder);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SelectProjectDlgTest, EmptyNameIsReportedWithTheFocusOnTheNewName) {
    Open(dir_, QString());
    QTest::mouseClick(Button("1015"), Qt::LeftButton);
    EXPECT_EQ(Settle(), 0);
    EXPECT_EQ(boxes, std::vector<QString>{u"30|値が入力されていません"_qs});
    EXPECT_EQ(QApplication::focusWidget(), dialog.m_edtProjectNew);
}

TEST_F(SelectProjectDlgTest, FolderTextNamingAFilePassesTheFolderCheck) {
    testsupport::writeFile(dir_ / "plain.txt", "x");
    // The folder text names a plain file, so no project is listed, yet 実行 still accepts and keeps
    // that path as it is.
    Open(dir_ / "plain.txt", QString());
    EXPECT_EQ(Entries(), QStringList{QString()});
    QTest::keyClicks(dialog.m_edtProjectNew, u"new"_qs);
    QTest::mouseClick(Button("1015"), Qt::LeftButton);
    EXPECT_EQ(Settle(), IDOK);
    EXPECT_EQ(dialog.m_strProjectDirectory, Q(dir_ / "plain.txt"));
    EXPECT_EQ(dialog.m_strProjectName, u"new"_qs);
    EXPECT_TRUE(boxes.empty());
}

// The folder's order is that of the whole file names: "proj 2.mbxproj" and
// "proj-2.mbxproj" come before "proj.mbxproj" (space and hyphen sort before the dot).
TEST_F(SelectProjectDlgTest, ListsExactProjectFilesInTheFoldersOrder) {
    // Only names ending in exactly lower-case ".mbxproj" and naming files are listed: X.MBXPROJ,
    // z.Mbxproj, y.mbxproj.bak and the directory folder.mbxproj are all left out.
    Projects({"b.mbxproj", "C.mbxproj", "a.mbxproj", "A.mbxproj", "X.MBXPROJ", "y.mbxproj.bak", "z.Mbxproj",
              "proj.mbxproj", "proj-2.mbxproj", "proj 2.mbxproj"});
    std::filesystem::create_directories(dir_ / "folder.mbxproj");
    Open(dir_, QString());
    // "A" before "a", then "b" before "C", shows letters compared ignoring case, with upper case
    // first on a tie; the extension is removed from each entry.
    EXPECT_EQ(Entries(), (QStringList{QString(), u"A"_qs, u"a"_qs, u"b"_qs, u"C"_qs, u"proj 2"_qs, u"proj-2"_qs, u"proj"_qs}));
}

TEST_F(SelectProjectDlgTest, StoredNameSelectsIgnoringCaseButPrefersTheSameCase) {
    // With entries "", A, a and b: "B" finds b while ignoring case, "a" picks a even though A
    // comes first, and an unknown name selects nothing.
    const std::pair<QString, QString> cases[] = {
        {u"B"_qs, u"b"_qs}, {u"a"_qs, u"a"_qs}, {u"A"_qs, u"A"_qs}, {u"none"_qs, u"<none>"_qs}};
    Projects({"a.mbxproj", "A.mbxproj", "b.mbxproj"});
    for (const auto& [stored, selected] : cases) {
        dialog.m_strProjectName = stored;
        dialog.m_strProjectDirectory = Q(dir_);
        // SetDataToCtrl refills the controls from the two members without reopening the dialog, so
        // each case starts again from the stored name.
        dialog.SetDataToCtrl();
        EXPECT_EQ(Selected(), selected) << stored.toStdString();
        // The new-name field is enabled only when no project is selected.
        EXPECT_EQ(dialog.m_edtProjectNew->isEnabled(), selected == u"<none>"_qs) << stored.toStdString();
    }
}

TEST_F(SelectProjectDlgTest, LeavingTheNewNameSelectsTheProjectItBegins) {
    Projects({"abc.mbxproj", "xyz.mbxproj"});
    // Typing "A" and then leaving the field selects abc by prefix while ignoring case, then clears
    // and disables the field.
    Open(dir_, QString());
    dialog.m_edtProjectNew->setFocus();
    QTest::keyClicks(dialog.m_edtProjectNew, u"A"_qs);
    dialog.m_cmbProjectOpen->setFocus();
    EXPECT_EQ(Selected(), u"abc"_qs);
    EXPECT_TRUE(dialog.m_edtProjectNew->text().isEmpty());
    EXPECT_FALSE(dialog.m_edtProjectNew->isEnabled());
    // The empty entry gives the field back.
    dialog.m_cmbProjectOpen->setCurrentIndex(0);
    EXPECT_TRUE(dialog.m_edtProjectNew->isEnabled());
    // An empty field selects nothing.
    dialog.m_edtProjectNew->setFocus();
    dialog.m_cmbProjectOpen->setFocus();
    EXPECT_EQ(Selected(), QString());
}

// The prefix search ignores case from entry 1 on: "ab" selects the first
// entry that begins with it, whatever its case.
TEST_F(SelectProjectDlgTest, LeavingTheNewNameSearchesIgnoringCase) {
    Projects({"abd.mbxproj", "Abc.mbxproj", "x.mbxproj"});
    // Entries sort as Abc, abd, x, so "ab" finds Abc first; "abe" matches nothing.
    const std::pair<QString, QString> cases[] = {{u"ab"_qs, u"Abc"_qs}, {u"ABD"_qs, u"abd"_qs}, {u"X"_qs, u"x"_qs},
                                                 {u"abe"_qs, QString()}};
    for (const auto& [typed, selected] : cases) {
        dialog.m_strProjectDirectory = Q(dir_);
        dialog.m_strProjectName = QString();
        dialog.SetDataToCtrl();
        dialog.m_edtProjectNew->setText(typed);
        // The handler is called directly, which needs no focus change between cases.
        dialog.OnKillfocusEdtProjectNew();
        EXPECT_EQ(Selected(), selected) << typed.toStdString();  // no match keeps the empty entry
        // The typed text is cleared only when a project was found; on no match it stays for the
        // user.
        EXPECT_EQ(dialog.m_edtProjectNew->text(), selected.isEmpty() ? typed : QString()) << typed.toStdString();
    }
}

// A typed name must keep its project file in the chosen folder: a name with
// a folder separator, "." or ".." is refused with a box and nothing is
// chosen; so is a name whose file name "<name>.mbxproj" passes the 255 bytes
// of UTF-8 a file name may take (every save would fail).
TEST_F(SelectProjectDlgTest, NameThatLeavesTheFolderOrIsTooLongIsRefused) {
    // The projects go in a subfolder, so a name escaping with ".." would show up as a new entry in
    // dir_.
    const std::filesystem::path folder = dir_ / "projects";
    std::filesystem::create_directories(folder);
    Open(folder, QString());
    const QString outside = u"30|プロジェクト名に「/」「\\」は使えません。「.」「..」もプロジェクト名にできません。"_qs;
    const QString tooLong = u"30|プロジェクト名が長すぎます。プロジェクトファイル名「プロジェクト名.mbxproj」はUTF-8で255バイトまでです"
                            "（プロジェクト名は半角英数字なら247文字、漢字・かなでは82文字まで）。"_qs;
    // 名 takes 3 bytes in UTF-8 and ".mbxproj" takes 8: 83 of them make 249+8=257 bytes, over 255,
    // while 82 make 246+8=254. 248 ASCII letters make 256 bytes and 247 make exactly 255.
    const std::pair<QString, QString> refused[] = {
        {u"../esc"_qs, outside}, {u"sub/x"_qs, outside},     {u"a\\b"_qs, outside},
        {u"."_qs, outside},      {u".."_qs, outside},        {QString(86, u'名'), tooLong},
        {QString(83, u'名'), tooLong}, {QString(248, u'a'), tooLong},
    };
    for (const auto& [name, box] : refused) {
        boxes.clear();
        dialog.m_edtProjectNew->setText(name);
        QTest::keyClick(dialog.m_edtProjectNew, Qt::Key_Return);
        EXPECT_EQ(Settle(), 0) << name.toStdString();
        EXPECT_EQ(boxes, std::vector<QString>{box}) << name.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), dialog.m_edtProjectNew) << name.toStdString();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.m_strProjectName.isEmpty());
    }
    // dir_ still holds only the projects folder, and the folder is empty, so no refused name
    // created anything.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // Dots inside a name are no folder; the longest names fit.
    for (const QString& name : {u"a..b"_qs, u"日本語 名前"_qs, QString(82, u'名'), QString(247, u'a')}) {
        boxes.clear();
        dialog.m_edtProjectNew->setText(name);
        QTest::keyClick(dialog.m_edtProjectNew, Qt::Key_Return);
        EXPECT_EQ(Settle(), IDOK) << name.toStdString();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(dialog.m_strProjectName, name);
        // The result is reset so that the next name's Settle reads its own outcome, not the last
        // IDOK.
        dialog.setResult(0);
    }
}

TEST_F(SelectProjectDlgTest, ExecuteTakesTheSelectedProjectEnterTheTypedName) {
    Projects({"abc.mbxproj"});
    // The click moves focus off the field, so leaving it first selects abc and clears the typed
    // "a"; Enter keeps focus there and takes the typed "a".
    for (const bool enter : {false, true}) {
        CSelectProjectDlg& d = dialog;
        Open(dir_, QString());
        d.m_cmbProjectOpen->setCurrentIndex(0);
        d.m_edtProjectNew->setFocus();
        QTest::keyClicks(d.m_edtProjectNew, u"a"_qs);
        if (enter)
            QTest::keyClick(d.m_edtProjectNew, Qt::Key_Return);
        else
            QTest::mouseClick(Button("1015"), Qt::LeftButton);
        EXPECT_EQ(Settle(), IDOK) << enter;
        EXPECT_EQ(d.m_strProjectName, enter ? u"a"_qs : u"abc"_qs) << enter;
        EXPECT_EQ(d.m_strProjectDirectory, Q(dir_));
        // The field is cleared and enabled again because the click path disabled it after
        // selecting abc.
        d.m_edtProjectNew->clear();
        d.m_edtProjectNew->setEnabled(true);
        d.setResult(0);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SelectProjectDlgTest, EnterRunsExecuteOnceAndEscIsIgnored) {
    Open({}, QString());
    QTest::keyClick(dialog.m_edtProjectFolder, Qt::Key_Escape);
    // Esc is sent both to the field and to the dialog; neither closes it nor sets a result.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(Settle(), 0);
    EXPECT_TRUE(dialog.isVisible());
    // Enter in the folder field runs 実行, which finds no folder and shows its message once.
    QTest::keyClick(dialog.m_edtProjectFolder, Qt::Key_Return);
    EXPECT_EQ(boxes, std::vector<QString>{u"30|フォルダが存在しません"_qs});
    QTest::mouseClick(Button("1016"), Qt::LeftButton);
    // The cancel button is the only way out, and it rejects the dialog with IDCANCEL.
    EXPECT_EQ(Settle(), IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SelectProjectDlgTest, FolderPickerReplacesTheFolderAndRefillsTheList) {
    Projects({"p.mbxproj"});
    testsupport::ModalRecorder picker;
    // Only one answer is queued, so the second picker request gets none and is treated as
    // cancelled.
    picker.paths.push_back(Q(dir_));
    Open({}, QString());
    QTest::mouseClick(Button("1014"), Qt::LeftButton);
    ASSERT_EQ(picker.seen.size(), 1u);
    EXPECT_EQ(picker.seen[0].kind, win::ModalRequest::Kind::FolderPicker);
    EXPECT_EQ(picker.seen[0].caption, u"フォルダを選択してください"_qs);
    EXPECT_EQ(dialog.m_edtProjectFolder->text(), Q(dir_));
    EXPECT_EQ(Entries(), (QStringList{QString(), u"p"_qs}));
    // Cancel keeps the folder text.
    QTest::mouseClick(Button("1014"), Qt::LeftButton);
    EXPECT_EQ(dialog.m_edtProjectFolder->text(), Q(dir_));
    // The second request starts at the folder text that the first one chose.
    EXPECT_EQ(picker.seen[1].start, Q(dir_));
}

}  // namespace
}  // namespace shelltest
