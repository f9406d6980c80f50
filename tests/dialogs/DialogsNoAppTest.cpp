/*
 * Exercises the status and message dialogs where they cannot create a window. UpdateStatus still
 * fills its text fields from m_nTotal and its arguments, while Create returns FALSE and GetWindow
 * stays null. CMessageDlg::DoModal goes through the modal seam, which ModalRecorder captures and
 * which otherwise answers IDOK.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/dialogs/MessageDlg.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"

// Step 1 names the source file count and step 2 the plain count; step 3 leaves the step text
// empty. Worked percentages: 1 of 3 is 33%, 29 of 100 is 28%, and a total of 0 gives 0% rather
// than a division failure.
TEST(StatusTexts, StatusStepAndPercentage) {
    struct Case {
        int total, n, step;
        QString status, stepText, percent;
    };
    const Case cases[] = {
        {3, 1, 1, "処理状況　1／3　（処理済み／比較元対象ファイル数）", "ステップ １／２：　比較処理", "33%"},
        {100, 29, 1, "処理状況　29／100　（処理済み／比較元対象ファイル数）", "ステップ １／２：　比較処理", "28%"},
        {100, 100, 2, "処理状況　100／100　（処理済み／対象ファイル数）", "ステップ ２／２：　結果ファイル出力", "100%"},
        {70000, 35000, 1, "処理状況　35000／70000　（処理済み／比較元対象ファイル数）", "ステップ １／２：　比較処理", "50%"},
        {4, 1, 3, "処理状況　1／4　（処理済み／対象ファイル数）", "", "25%"},
        {0, 1, 1, "処理状況　1／0　（処理済み／比較元対象ファイル数）", "ステップ １／２：　比較処理", "0%"},
    };
    for (const Case& c : cases) {
        CStatusDlg dlg;
        dlg.m_nTotal = c.total;
        dlg.UpdateStatus(c.n, c.step, "file.txt");
        EXPECT_EQ(dlg.m_strStatus, c.status);
        EXPECT_EQ(dlg.m_strStep, c.stepText);
        EXPECT_EQ(dlg.m_strPercent, c.percent);
        EXPECT_EQ(dlg.m_strFile, "file.txt");
    }
}

// With no window, showing, pumping and destroying leave the percentage text in place. The recorder
// sees one request, captioned "Message", whose text is the three lines joined with newlines.
TEST(DialogsWithoutApplication, ProgressKeepsTextsResultGoesThroughTheSeam) {
    CStatusDlg status;
    EXPECT_EQ(status.Create(), FALSE);
    status.m_nTotal = 2;
    status.ShowWindow();
    status.UpdateStatus(1, 1, "a.txt");
    PumpMessages();
    EXPECT_EQ(status.GetWindow(), nullptr);
    EXPECT_EQ(status.m_strPercent, "50%");
    status.DestroyWindow();

    testsupport::ModalRecorder recorder;
    CMessageDlg result;
    result.SetMessages("Normally Terminated", "No Differnece", "  0/  2");
    EXPECT_EQ(result.DoModal(), IDOK);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].caption, "Message");
    EXPECT_EQ(recorder.seen[0].text, "Normally Terminated\nNo Differnece\n  0/  2");
}

// With no recorder installed, the default seam returns IDOK.
TEST(DialogsWithoutApplication, DefaultSeamAnswersOk) {
    CMessageDlg result;
    result.SetMessages("Abnormally Terminated", "x", "");
    EXPECT_EQ(result.DoModal(), IDOK);
}
