// The shell's folder picker and open-file picker. Both open through the modal
// seam (win/modal.h), so a test answers them with a path or with Cancel.
#pragma once

#include <QString>

class QWidget;

namespace win {

// Folder picker: the title, starting at `start`, file-system folders only.
// True with the chosen folder in `chosen`; false (chosen untouched) on Cancel.
bool BrowseForFolder(QWidget* owner, const QString& title, const QString& start, QString& chosen);

// Open-file picker: the title, starting at `start` (a folder or a file), the
// filters in Qt's form ("Images (*.bmp *.png);;All files (*)"). True with the
// chosen existing file in `chosen`; false (chosen untouched) on Cancel.
bool GetOpenFilePath(QWidget* owner, const QString& title, const QString& start, const QString& filters,
                     QString& chosen);

// The folder of the file last chosen in the open-file picker in this process,
// where the system's picker starts when it is given none; empty before any.
QString LastOpenFileFolder();

}  // namespace win
