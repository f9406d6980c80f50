/*
 * Turns an errno value into a Japanese sentence that can be shown to users when a file or system
 * call fails. Related codes share one text: EACCES with EPERM, ENXIO with ENODEV, EMFILE with
 * ENFILE, and EOPNOTSUPP with ENOSYS. Any value the switch does not list, including zero and
 * negative numbers, falls back to a generic sentence that carries the number itself.
 */
#include "win/systemreason.h"

#include <cerrno>

namespace win {

QString SystemReason(int error) {
    switch (error) {
    case ENOSPC: return QStringLiteral("ディスクの空き領域が不足しています");
    case EDQUOT: return QStringLiteral("ディスク クォータを超えています");
    case EROFS: return QStringLiteral("読み取り専用のファイル システムです");
    // Both permission codes fall through to the same label, so users see one reason whether the
    // system reports a denied access or a disallowed operation.
    case EACCES:
    case EPERM: return QStringLiteral("アクセス権がありません");
    case ENOENT: return QStringLiteral("ファイルまたはフォルダが見つかりません");
    case EISDIR: return QStringLiteral("同じ名前のフォルダがあります");
    case ENOTDIR: return QStringLiteral("パスの途中にフォルダでないファイルがあります");
    case EEXIST: return QStringLiteral("同じ名前のファイルまたはフォルダがあります");
    case ENOTEMPTY: return QStringLiteral("フォルダが空ではありません");
    case ENAMETOOLONG: return QStringLiteral("名前が長すぎます");
    case ELOOP: return QStringLiteral("シンボリック リンクの参照が多すぎます");
    case EMLINK: return QStringLiteral("リンクが多すぎます");
    case EBUSY: return QStringLiteral("ファイルまたはフォルダは使用中です");
    case ETXTBSY: return QStringLiteral("ファイルは実行中のプログラムが使用しています");
    case EIO: return QStringLiteral("デバイスの入出力エラーです");
    case ENXIO:
    case ENODEV: return QStringLiteral("デバイスが見つかりません");
    case ESTALE: return QStringLiteral("ネットワーク上のファイルが無効になりました");
    case ETIMEDOUT: return QStringLiteral("操作がタイムアウトしました");
    case EMFILE:
    case ENFILE: return QStringLiteral("開いているファイルが多すぎます");
    case EXDEV: return QStringLiteral("別のファイル システムへは移動できません");
    case EFBIG: return QStringLiteral("ファイル サイズがファイル システムの上限を超えています");
    case ENOMEM: return QStringLiteral("メモリが不足しています");
    case EINVAL: return QStringLiteral("パラメーターが正しくありません");
    case EAGAIN: return QStringLiteral("リソースが一時的に使用できません");
    case ENOLCK: return QStringLiteral("ファイルのロックを使用できません");
    case EOPNOTSUPP:
    case ENOSYS: return QStringLiteral("この操作はサポートされていません");
    // arg replaces %1 with the decimal value, so an input of -1 gives the generic sentence with -1
    // in its place.
    default: return QStringLiteral("エラー番号 %1 のシステム エラーです").arg(error);
    }
}

}  // namespace win
