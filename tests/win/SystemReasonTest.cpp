// The system's reasons in the program's language: one wording for each cause
// a file operation meets, the error's number for the rest, never the
// system's English text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "win/systemreason.h"

namespace {

TEST(SystemReasonTest, FileOperationCausesHaveOneJapaneseWording) {
    const struct {
        int error;
        const char16_t* reason;
    } cases[] = {
        {ENOSPC, u"ディスクの空き領域が不足しています"},
        {EDQUOT, u"ディスク クォータを超えています"},
        {EROFS, u"読み取り専用のファイル システムです"},
        {EACCES, u"アクセス権がありません"},
        {EPERM, u"アクセス権がありません"},
        {ENOENT, u"ファイルまたはフォルダが見つかりません"},
        {EISDIR, u"同じ名前のフォルダがあります"},
        {ENOTDIR, u"パスの途中にフォルダでないファイルがあります"},
        {EEXIST, u"同じ名前のファイルまたはフォルダがあります"},
        {ENAMETOOLONG, u"名前が長すぎます"},
        {ELOOP, u"シンボリック リンクの参照が多すぎます"},
        {EBUSY, u"ファイルまたはフォルダは使用中です"},
        {ETXTBSY, u"ファイルは実行中のプログラムが使用しています"},
        {EIO, u"デバイスの入出力エラーです"},
        {EMFILE, u"開いているファイルが多すぎます"},
        {ENFILE, u"開いているファイルが多すぎます"},
        {EXDEV, u"別のファイル システムへは移動できません"},
        {EFBIG, u"ファイル サイズがファイル システムの上限を超えています"},
        {ENOLCK, u"ファイルのロックを使用できません"},
        {EOPNOTSUPP, u"この操作はサポートされていません"},
        {ENOSYS, u"この操作はサポートされていません"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::SystemReason(c.error), QString::fromUtf16(c.reason)) << std::strerror(c.error);
}

// Every error number the system knows: no reason is the system's own text
// or has a Latin letter in it.
TEST(SystemReasonTest, NoReasonIsInTheSystemsEnglish) {
    for (int error = 1; error < 134; ++error) {
        const QString reason = win::SystemReason(error);
        EXPECT_NE(reason, QString::fromLocal8Bit(std::strerror(error))) << error;
        for (QChar c : reason) EXPECT_FALSE(c.isLetter() && c.unicode() < 0x80) << error << ' ' << reason.toStdString();
    }
}

TEST(SystemReasonTest, OtherCausesGiveTheErrorsNumber) {
    EXPECT_EQ(win::SystemReason(EPROTO), QStringLiteral("エラー番号 %1 のシステム エラーです").arg(EPROTO));
}

}  // namespace
