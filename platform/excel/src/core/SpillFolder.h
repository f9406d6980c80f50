// The private folder a workbook's spill files and pictures go to while it lives
// ("mobrix-xl-XXXXXX" under the temporary folder, mode 0700), removed with it.
//
// Its owner holds an exclusive lock on the folder for as long as it lives, so a
// process killed mid-run leaves a folder nobody holds. Making a folder first
// removes every such folder of an earlier run: one whose lock can be taken.
// A folder a live process owns is never touched; a folder another process
// cleans away between its making and its locking here is made anew.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace excel {

class SpillFolder {
public:
    // Makes the folder; isValid() says whether it could be made.
    SpillFolder();
    ~SpillFolder();
    SpillFolder(const SpillFolder&) = delete;
    SpillFolder& operator=(const SpillFolder&) = delete;

    bool isValid() const { return dir_ != nullptr; }
    QString path() const { return dir_ ? dir_->path() : QString(); }
    QString filePath(const QString& name) const { return dir_->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    int lockFd_ = -1;
};

// Removes the spill folders under `tempFolder` whose owner is gone.
void removeStaleSpillFolders(const QString& tempFolder);

}  // namespace excel
