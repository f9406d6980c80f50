#include "engine/excel/XlsSaveFailure.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "win/systemreason.h"

namespace {

// Whether a new file can be made in `folder`: empty when it can (or when the
// file system cannot tell without naming one), else the system's reason.
QString FolderWriteRefusal(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);  // an unnamed file: nothing is left behind
        return QString();
    }
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return QString();
    return win::SystemReason(errno);
}

// `fileName` and why, made with `what` ("ファイル(%1)を保存できません"): a
// folder in the way is said to be one, else Excel's reason when it gave one.
QString FileCause(const QString& what, const QString& fileName, const XlsCallError& error) {
    QString reason = error.Description;
    if (QFileInfo(fileName).isDir()) reason = win::SystemReason(EISDIR);
    if (reason.isEmpty()) return what.arg(fileName);
    return what.arg(fileName) + u'(' + reason + u')';
}

}  // namespace

QString XlsSaveFailureCause(const QString& fileName, const XlsCallError& error) {
    QFileInfo target(fileName);
    if (target.suffix().isEmpty()) target.setFile(fileName + QStringLiteral(".xlsx"));  // Excel's default extension
    if (target.isDir()) return FileCause(QStringLiteral("ファイル(%1)を保存できません"), target.filePath(), error);
    if (error.Code == STG_E_FILEALREADYEXISTS)
        return QStringLiteral("ファイル(%1)が既に存在します。既存のファイルは上書きしません").arg(target.filePath());
    const QString refusal = FolderWriteRefusal(target.absolutePath());
    if (!refusal.isEmpty())
        return QStringLiteral("フォルダ(%1)に書き込めません(%2)").arg(target.absolutePath(), refusal);
    return FileCause(QStringLiteral("ファイル(%1)を保存できません"), target.filePath(), error);
}

QString XlsOpenFailureCause(const QString& fileName, const XlsCallError& error) {
    return FileCause(QStringLiteral("ファイル(%1)を開けません"), fileName, error);
}

QString FollowedByCause(const QString& message, const QString& cause) {
    if (cause.isEmpty()) return message;
    return message + (message.endsWith(u'。') ? QString() : QStringLiteral("。")) + cause;
}
