/*
 * Pairs a source file with a compare row by building the path the row would need. SearchFile takes
 * the source path relative to SourceDirectory and counts its folder levels. For each unpaired
 * compare row with the same number of key components, candidateFor walks the first levels folder
 * levels. At each one the key components must match, and the compare row's own folder name is
 * taken. The source's remaining relative path is then appended. The row pairs only when that text
 * equals its full path, and the row is then marked PairedRowKey so later searches and
 * CompareOnlyPaths skip it.
 */
#include "engine/pairing/FilePairing.h"

#include <algorithm>
#include <exception>

#include "common/Log.h"

namespace VelmoraEngine {
namespace {

// The first component of a hierarchy key: "\" and the digits up to the next "\" or the end.
QString firstKeyComponent(const QString& key) {
    // The search starts at 1 to pass the key's leading "\": "\2\1" gives "\2", and "" or "\3" is
    // returned whole.
    const qsizetype next = key.indexOf(u'\\', 1);
    return next < 0 ? key : key.left(next);
}

QString dropKeyComponent(const QString& key) {
    const qsizetype next = key.indexOf(u'\\', 1);
    return next < 0 ? QString() : key.mid(next);
}

QString firstFolder(const QString& rest) {
    const qsizetype slash = rest.indexOf(u'/');
    return slash < 0 ? rest : rest.left(slash);
}

QString dropFolder(const QString& rest) {
    const qsizetype slash = rest.indexOf(u'/');
    return slash < 0 ? QString() : rest.mid(slash + 1);
}

// The compare path a row would need to pair with the source file, or an empty
// text when their keys disagree on a level paired by position.
QString candidateFor(const VelmoraCOMMON::FileListRow& row, QString sorRest, QString sorKey, int levels,
                     const QString& compareDirectory) {
    QString candidate = compareDirectory;
    QString comRest = VelmoraCOMMON::RelativeListedPath(compareDirectory, row.Path);
    QString comKey = row.Key;
    for (int level = 0; level < levels; ++level) {
        // Keys decide the paired levels, and names come from the compare path. So with levels 1,
        // source "x/f.txt" with key "\2" pairs with compare "y/f.txt" with key "\2", even though x
        // and y differ.
        if (firstKeyComponent(sorKey) != firstKeyComponent(comKey)) return QString();
        candidate = VelmoraCOMMON::JoinListedPath(candidate, firstFolder(comRest));
        sorRest = dropFolder(sorRest);
        sorKey = dropKeyComponent(sorKey);
        comRest = dropFolder(comRest);
        comKey = dropKeyComponent(comKey);
    }
    // Levels past the paired ones keep the source's folder names, so there the compare path must
    // match them as text.
    return VelmoraCOMMON::JoinListedPath(candidate, sorRest);
}

}  // namespace

BOOL SearchFile(QString& comPath, const QString& sorPath, const QString& sorKey,
                VelmoraCOMMON::FileListing& comRows, const PairingFolders& folders) {
    try {
        const QString rel = VelmoraCOMMON::RelativeListedPath(folders.SourceDirectory, sorPath);
        // depth counts folder levels, which match the key's components: "x/y/f.txt" has depth 2
        // and a key such as "\1\3".
        const qsizetype depth = rel.count(u'/');
        // A negative option gives 0, so no level is paired by position; a value above depth is cut
        // to depth.
        const int levels = int(std::clamp<qsizetype>(folders.DirHierarchyCount, 0, depth));
        for (VelmoraCOMMON::FileListRow& row : comRows) {
            if (row.Key == PairedRowKey || row.Key.count(u'\\') != depth) continue;
            const QString candidate = candidateFor(row, rel, sorKey, levels, folders.CompareDirectory);
            // An empty candidate means a paired level's key disagreed. Otherwise the candidate
            // text must equal the row's full path exactly.
            if (candidate.isEmpty() || candidate != row.Path) continue;
            // The mark keeps a second source file from pairing with the same compare row.
            row.Key = PairedRowKey;
            WriteLog("F", "CMBXCompare::SearchFile_OK");
            comPath = candidate;
            return TRUE;
        }
        WriteLog("F", "CMBXCompare::SearchFile");
        return FALSE;
    } catch (const std::exception& e) {
        WriteLog("E", "CMBXCompare::SearchFile\t" + QString::fromLocal8Bit(e.what()).left(254));
        return FALSE;
    }
}

std::vector<QString> CompareOnlyPaths(const VelmoraCOMMON::FileListing& comRows,
                                      const std::function<bool(const QString&)>& isRunKind) {
    std::vector<QString> paths;
    for (const VelmoraCOMMON::FileListRow& row : comRows)
        if (row.Key != PairedRowKey && isRunKind(row.Path)) paths.push_back(row.Path);
    return paths;
}

}  // namespace VelmoraEngine
