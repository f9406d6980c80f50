#include "win/systemreason.h"

#include <cerrno>
#include <cstring>

namespace win {

QString SystemReason(int error) {
    switch (error) {
    case ENOSPC: return QStringLiteral("ディスクの空き領域が不足しています");
    case EDQUOT: return QStringLiteral("ディスク クォータを超えています");
    case EROFS: return QStringLiteral("読み取り専用のファイル システムです");
    case EACCES:
    case EPERM: return QStringLiteral("アクセス権がありません");
    case ENOENT: return QStringLiteral("ファイルまたはフォルダが見つかりません");
    case EISDIR: return QStringLiteral("同じ名前のフォルダがあります");
    case ENAMETOOLONG: return QStringLiteral("名前が長すぎます");
    case ENOLCK: return QStringLiteral("ファイルのロックを使用できません");
    case EOPNOTSUPP:
    case ENOSYS: return QStringLiteral("この操作はサポートされていません");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

}  // namespace win
