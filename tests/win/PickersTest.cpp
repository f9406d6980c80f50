// The folder and open-file pickers open through the modal seam: the test
// sees title, start and filters and answers with a path or with Cancel.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "win/pickers.h"
#include "win/strings.h"

namespace {

using Kind = win::ModalRequest::Kind;

// The queued path answers the first picker. The second, with nothing left to answer it, cancels
// and leaves chosen as it was.
TEST(PickersTest, FolderPickerAnswersThePathOrLeavesItOnCancel) {
    testsupport::ModalRecorder modal;
    modal.paths.push_back(QStringLiteral("/data/chosen"));
    QString chosen = QStringLiteral("untouched");
    EXPECT_TRUE(win::BrowseForFolder(nullptr, QStringLiteral("フォルダを選択してください"),
                                     QStringLiteral("/data/start"), chosen));
    EXPECT_EQ(chosen, QStringLiteral("/data/chosen"));
    // On a cancel the output argument keeps the previous pick rather than being cleared.
    EXPECT_FALSE(win::BrowseForFolder(nullptr, QStringLiteral("t"), QStringLiteral("/x"), chosen));
    EXPECT_EQ(chosen, QStringLiteral("/data/chosen"));

    ASSERT_EQ(modal.seen.size(), 2u);
    EXPECT_EQ(modal.seen[0].kind, Kind::FolderPicker);
    EXPECT_EQ(modal.seen[0].caption, QStringLiteral("フォルダを選択してください"));
    // The recorded request carries the title and start folder exactly as they were passed in.
    EXPECT_EQ(modal.seen[0].start, QStringLiteral("/data/start"));
}

TEST(PickersTest, OpenFilePickerCarriesItsFiltersAndCancelWins) {
    testsupport::ModalRecorder modal;
    const QString lastUsed = win::LastOpenFileFolder();
    modal.paths.push_back(QStringLiteral("/data/a.txt"));
    // A queued IDCANCEL wins over the queued path: the first picker returns false and chosen stays
    // empty.
    modal.answers.push_back(IDCANCEL);
    QString chosen;
    EXPECT_FALSE(win::GetOpenFilePath(nullptr, QStringLiteral("開く"), QStringLiteral("/data"),
                                      QStringLiteral("Text (*.txt);;All (*)"), chosen));
    EXPECT_TRUE(chosen.isEmpty());
    // Reading the remembered folder before and after shows that a cancelled picker leaves it
    // unchanged.
    EXPECT_EQ(win::LastOpenFileFolder(), lastUsed);  // a cancelled picker is no folder used
    EXPECT_TRUE(win::GetOpenFilePath(nullptr, QStringLiteral("開く"), QStringLiteral("/data"),
                                     QStringLiteral("Text (*.txt);;All (*)"), chosen));
    EXPECT_EQ(chosen, QStringLiteral("/data/a.txt"));
    // Becomes "/data", which here is both the start folder and the folder of the file chosen.
    EXPECT_EQ(win::LastOpenFileFolder(), QStringLiteral("/data"));
    ASSERT_EQ(modal.seen.size(), 2u);
    EXPECT_EQ(modal.seen[1].kind, Kind::OpenFilePicker);
    EXPECT_EQ(modal.seen[1].filters, QStringLiteral("Text (*.txt);;All (*)"));
}

// With no application and no handler, both pickers return false.
TEST(PickersTest, WithoutApplicationAPickerCancels) {
    QString chosen;
    EXPECT_FALSE(win::BrowseForFolder(nullptr, QStringLiteral("t"), QStringLiteral("/"), chosen));
    EXPECT_FALSE(win::GetOpenFilePath(nullptr, QStringLiteral("t"), QStringLiteral("/"), QString(), chosen));
}

// Each ID is loaded as a string and shown under the caption "MO-BRIX", with the flags exactly as
// given and no icon added.
TEST(StringsTest, AppMessageBoxShowsExactlyTheFlagsGivenUnderTheApplicationTitle) {
    testsupport::ModalRecorder modal;
    win::AppMessageBox(100, MB_OK);
    win::AppMessageBox(115, MB_ICONEXCLAMATION);
    ASSERT_EQ(modal.seen.size(), 2u);
    EXPECT_EQ(modal.seen[0].caption, QStringLiteral("MO-BRIX"));
    EXPECT_EQ(modal.seen[0].flags, MB_OK);
    EXPECT_TRUE(modal.seen[0].text.startsWith(QStringLiteral("OLE の初期化に失敗しました。")));
    EXPECT_EQ(modal.seen[1].flags, MB_ICONEXCLAMATION);
    EXPECT_EQ(modal.seen[1].text, QStringLiteral("プロジェクトを開くのに失敗しました"));
}

// A prompt string splits into part 0, the status text, and part 1, the tooltip. A prompt with no
// tooltip part gives an empty part 1, and an ID with no string loads as empty.
TEST(StringsTest, PromptsSplitIntoStatusTextAndTooltip) {
    EXPECT_EQ(win::PromptPart(57601, 0), QStringLiteral("プロジェクト選択"));
    EXPECT_EQ(win::PromptPart(57601, 1), QStringLiteral("選択"));
    EXPECT_EQ(win::PromptPart(57345, 0), QStringLiteral(" "));
    EXPECT_EQ(win::PromptPart(57345, 1), QString());
    EXPECT_EQ(win::LoadResourceString(4711), QString());
}

}  // namespace
