// Cutting a path into drive, folder, title and extension. Both "\" and "/"
// separate folders; the file system is never touched. Each writes its trace
// line (level "F") after splitting.
#pragma once

#include <QString>

namespace VelmoraCOMMON {

// The extension with its dot: ".txt" of "C:\data\in\report.old.txt".
QString GetExtension(QString path);
// The name without folder and extension: "report.old".
QString GetFileTitle(QString path);
// The name without folder: "report.old.txt".
QString GetFileName(QString path);
// Drive and folder with the trailing separator: "C:\data\in\".
QString GetDirPath(QString path);

}  // namespace VelmoraCOMMON
