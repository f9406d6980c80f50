// Saving over a workbook's file so that it is never left half written: the package is
// written to a temporary file beside the file, flushed, then renamed into place.
//
// When a file is replaced, a link is followed: the file it leads to is replaced and the
// link kept. A new file is never made through a link.
//
// Temporary names are short (whatever the length of the workbook's name) and tell which
// workbook they belong to: ".~xl" + a hash of its name + "." + random characters (libzip
// adds its own ".XXXXXX" while it writes). Temporaries of the same workbook that a killed
// save left behind (also under the names earlier versions gave them) are removed by the
// next save. Saves into one folder hold a shared lock on it while they write; the removal
// is done only under the exclusive lock, so it never takes the temporary of a running save.
#pragma once

#include <QString>

#include "core/Workbook.h"

namespace excel {

class AtomicSave {
public:
    // Replace: over the old file; CreateNew: under a name that must still be free.
    enum class Mode { Replace, CreateNew };
    AtomicSave(const QString& target, Mode mode);
    ~AtomicSave();
    AtomicSave(const AtomicSave&) = delete;
    AtomicSave& operator=(const AtomicSave&) = delete;

    const QString& target() const { return target_; }  // with links followed
    const QString& tempPath() const { return temp_; }  // does not exist yet
    // Puts the written temporary in place.
    Status commit();

private:
    void removeStaleTemporaries(const QByteArray& prefix, const QString& fileName);

    Mode mode_;
    QString target_;
    QString temp_;
    int dirFd_ = -1;
};

// The refusal of a save under a name that is taken.
Status fileExists();

}  // namespace excel
