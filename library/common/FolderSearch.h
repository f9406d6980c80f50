// The file search of one folder as Windows does it, and the walk state that
// enters every real folder once. Shared by the folder listing and the
// maintenance page's search, so links to folders are treated alike.
#pragma once

#include <QString>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace VelmoraCOMMON {

// An entry of a folder search: its name, whether it is a folder, and
// whether it is a link (to a folder).
struct FoundEntry {
    QString name;
    bool isDirectory;
    bool isLink;
};

// The entries of folder whose names pattern finds (FileSearchMatches), in the
// order the file system gives them (FileSearchLess). Regular files and
// dangling links are files; pipes, sockets and devices are skipped. False
// when the folder cannot be searched, or its search broke off (then no entry
// is added); when that is not because the path is missing or no folder,
// *unreadable gets the system's reason ("Permission denied").
bool FindFolderEntries(const QString& folder, const QString& pattern, std::vector<FoundEntry>& entries,
                       QString* unreadable = nullptr);

// The real folders (device, inode) of one walk. A link to a folder is
// followed only when its folder lies outside the walked tree and was not
// entered before, so every folder is walked once and a link loop ends.
struct VisitedFolders {
    using Id = std::pair<std::uint64_t, std::uint64_t>;
    std::set<Id> tree;     // the folders of the walked tree itself, links not followed
    std::set<Id> entered;  // the folders entered so far

    // Starts the walk of folder: its tree (when recurse) and folder itself entered.
    void Start(const QString& folder, bool recurse);
    // Whether the walk enters the folder at path, found as an entry (isLink
    // from FoundEntry); a folder whose identity cannot be taken is entered.
    bool Enter(const QString& path, bool isLink);
};

// folder, "/" and name, without doubling a separator that folder ends with.
QString JoinListedPath(const QString& folder, const QString& name);

}  // namespace VelmoraCOMMON
