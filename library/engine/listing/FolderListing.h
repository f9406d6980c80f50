// Folder listing: every file under a folder, subfolders included, with its
// hierarchy key, the position of each folder level among its name-sorted
// siblings ("" directly in the folder, "\1", "\2\1", ...). The listing is
// built in two passes through an XML tree that lives for one call.
#pragma once

#include <QString>
#include <vector>

#include "com/types.h"
#include "common/FileSearchOrder.h"
#include "common/FolderSearch.h"

struct _xmlDoc;
struct _xmlNode;

namespace VelmoraCOMMON {

// One listed file: its full path and its hierarchy key.
struct FileListRow {
    QString Path;
    QString Key;
};
using FileListing = std::vector<FileListRow>;

// A folder that exists but could not be searched, and the system's reason.
struct UnreadableFolder {
    QString Path;
    QString Reason;
};

// What one listing's walk keeps: the real folders entered so far, and the
// folders it could not search.
struct ListingWalk {
    VisitedFolders Visited;
    std::vector<UnreadableFolder> Unreadable;
};

// Appends a row for every file under folder matching pattern (every caller
// passes "*.*" and TRUE). 1 when the listing was made; 0 when the folder
// cannot be searched (nothing appended) or an exception occurred; the failing
// HRESULT when the tree document cannot be created. The folders of the tree
// that exist but could not be searched (the folder itself included) are
// appended to *unreadable.
int GetFilesWithDirectoryKaisou(QString folder, QString pattern, BOOL recurse, FileListing& listing,
                                std::vector<UnreadableFolder>* unreadable = nullptr);

// Folder form: adds folderPath as a Directory element of parent, kept in
// ordinal order of the folders' names, and fills it with its files and
// subfolders; a folder link is followed as the walk's VisitedFolders allows.
// 1; 0 when the folder cannot be searched or an exception occurred.
int GetFilesWriteXML(QString folderPath, QString pattern, BOOL recurse, _xmlDoc* document, _xmlNode* parent,
                     ListingWalk& walk);

// Tree form: appends the rows of element's File children with key, then
// those of its Directory children with key + "\m". 1; 0 after an exception.
int GetFilesWriteXML(QString key, _xmlDoc* document, _xmlNode* element, FileListing& listing);

// The listing of a run: every file under folder, subfolders included
// ("*.*"). A folder of the tree that exists but cannot be searched would hide
// its files unnoticed, so that a run could call them missing or find no
// difference: the message "<what>(<that folder>)を読み込めません(<reason>)"
// of the first one is returned; empty when every folder was read.
QString ListFolderTree(const QString& folder, const QString& what, FileListing& listing);

// The path relative to folder when path lies below it; else path unchanged.
QString RelativeListedPath(const QString& folder, const QString& path);

}  // namespace VelmoraCOMMON
