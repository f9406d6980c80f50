// The system's reasons in the program's language: one wording for each cause
// a user meets, the system's own text for the rest.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "win/systemreason.h"

namespace {

TEST(SystemReasonTest, CommonCausesHaveOneJapaneseWording) {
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
        {ENAMETOOLONG, u"名前が長すぎます"},
        {ENOLCK, u"ファイルのロックを使用できません"},
        {EOPNOTSUPP, u"この操作はサポートされていません"},
        {ENOSYS, u"この操作はサポートされていません"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::SystemReason(c.error), QString::fromUtf16(c.reason)) << std::strerror(c.error);
}

TEST(SystemReasonTest, OtherCausesKeepTheSystemsText) {
    for (int error : {EIO, EBUSY, ENOTDIR})
        EXPECT_EQ(win::SystemReason(error), QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace
