#include "common/PathHelpers.h"

#include <algorithm>

#include "common/Log.h"

namespace VelmoraCOMMON {
namespace {

struct PathPieces {
    QString drive;      // "C:" or empty
    QString folder;     // up to and including the last separator
    QString title;      // the name before its last dot
    QString extension;  // from the name's last dot on
};

PathPieces splitPath(const QString& path) {
    PathPieces pieces;
    QStringView rest(path);
    if (path.size() >= 2 && path[1] == u':') {
        pieces.drive = path.left(2);
        rest = rest.mid(2);
    }
    const qsizetype separator = std::max(rest.lastIndexOf(u'\\'), rest.lastIndexOf(u'/'));
    pieces.folder = rest.left(separator + 1).toString();
    const QStringView name = rest.mid(separator + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    pieces.title = (dot < 0 ? name : name.left(dot)).toString();
    if (dot >= 0) pieces.extension = name.mid(dot).toString();
    return pieces;
}

// Splits, traces `name`, then builds the result; a class-library exception
// while building gives an error line and the empty string.
template <class Build>
QString pathPiece(const QString& path, const QString& name, Build build) {
    const PathPieces pieces = splitPath(path);
    WriteLog(QStringLiteral("F"), name);
    try {
        return build(pieces);
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("E"), name + u'\t' + ExceptionMessage(error));
        return QString();
    }
}

}  // namespace

QString GetExtension(QString path) {
    return pathPiece(path, QStringLiteral("VelmoraCOMMON::GetExtension"),
                     [](const PathPieces& p) { return p.extension; });
}

QString GetFileTitle(QString path) {
    return pathPiece(path, QStringLiteral("VelmoraCOMMON::GetFileTitle"),
                     [](const PathPieces& p) { return p.title; });
}

QString GetFileName(QString path) {
    return pathPiece(path, QStringLiteral("VelmoraCOMMON::GetFileName"),
                     [](const PathPieces& p) { return p.title + p.extension; });
}

QString GetDirPath(QString path) {
    return pathPiece(path, QStringLiteral("VelmoraCOMMON::GetDirPath"),
                     [](const PathPieces& p) { return p.drive + p.folder; });
}

}  // namespace VelmoraCOMMON
