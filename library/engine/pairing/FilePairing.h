// File pairing of the comparison runs: a source file goes with the compare
// file at the same depth whose first DirHierarchyCount folder levels have the
// same positions (hierarchy keys) and whose remaining relative path is the
// same text. A paired compare row gets the key "DEL" and is offered no more.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "com/types.h"
#include "engine/listing/FolderListing.h"

namespace VelmoraEngine {

// The key a paired compare row is given.
inline const QString PairedRowKey = QStringLiteral("DEL");

// The folders and option a run pairs with.
struct PairingFolders {
    QString SourceDirectory;
    QString CompareDirectory;
    SHORT DirHierarchyCount = 0;  // leading folder levels paired by position; <= 0: none
};

// Looks for the compare file of the source file sorPath (hierarchy key sorKey)
// among comRows, in listing order. TRUE and its full path in comPath when one
// was paired (its row is then marked PairedRowKey); FALSE otherwise.
BOOL SearchFile(QString& comPath, const QString& sorPath, const QString& sorKey,
                VelmoraCOMMON::FileListing& comRows, const PairingFolders& folders);

// The paths of the compare rows nothing was paired with that isRunKind
// accepts, in listing order: the compare-only entries of a run.
std::vector<QString> CompareOnlyPaths(const VelmoraCOMMON::FileListing& comRows,
                                      const std::function<bool(const QString&)>& isRunKind);

}  // namespace VelmoraEngine
