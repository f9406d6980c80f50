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

// Appends a row for every file under folder matching pattern (every caller
// passes "*.*" and TRUE). 1 when the listing was made; 0 when the folder
// cannot be searched (nothing appended) or an exception occurred; the failing
// HRESULT when the tree document cannot be created.
int GetFilesWithDirectoryKaisou(QString folder, QString pattern, BOOL recurse, FileListing& listing);

// Folder form: adds folderPath as a Directory element of parent, kept in
// ordinal order of the folders' names, and fills it with its files and
// subfolders; a folder link is followed as VisitedFolders allows. 1; 0 when
// the folder cannot be searched or an exception occurred.
int GetFilesWriteXML(QString folderPath, QString pattern, BOOL recurse, _xmlDoc* document, _xmlNode* parent,
                     VisitedFolders& visited);

// Tree form: appends the rows of element's File children with key, then
// those of its Directory children with key + "\m". 1; 0 after an exception.
int GetFilesWriteXML(QString key, _xmlDoc* document, _xmlNode* element, FileListing& listing);

// The path relative to folder when path lies below it; else path unchanged.
QString RelativeListedPath(const QString& folder, const QString& path);

}  // namespace VelmoraCOMMON
