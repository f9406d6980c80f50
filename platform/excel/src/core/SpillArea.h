// Where a workbook's sheets go while the writer works elsewhere, so that memory is bounded
// by the largest sheet rather than by the workbook.
//
// The writers fill one sheet after another: a sheet counts as left as soon as another sheet
// of the workbook is read or written. Its cells are then serialised, compressed and written
// to a spill file in a private folder under the temporary folder (made on the first spill,
// mode 0700); the memory is freed. A later access reads the file back; the file stays valid
// until the sheet is written to again, so a sheet only read (or saved) is never spilled twice.
// Spill files are removed when their sheet changes or goes away; the folder is removed with
// the workbook, after a successful save and after a failed run alike.
//
// Pictures are put aside in the same folder as soon as they are added (their encoded bytes,
// stored into the package from there at save).
//
// A spill that cannot be written leaves the sheet in memory. A spill file that cannot be read
// back marks the sheet lost, and saving the workbook then fails instead of dropping cells.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "core/Sheet.h"

namespace excel {

class SpillArea {
public:
    SpillArea() = default;
    ~SpillArea();
    SpillArea(const SpillArea&) = delete;
    SpillArea& operator=(const SpillArea&) = delete;

    // The sheet is about to be used: the one used before is spilled, this one read back.
    void enter(const Sheet& sheet);
    void forget(const Sheet* sheet);
    // A fresh file name in the spill folder; empty when the folder cannot be made.
    QString newFile();
    QString folder() const { return dir_ ? dir_->path() : QString(); }

private:
    const Sheet* current_ = nullptr;
    std::unique_ptr<QTemporaryDir> dir_;
    unsigned next_ = 0;
};

// The spill file format: the content serialised and compressed (zlib, fast level).
bool writeSpillFile(const QString& path, const SheetContent& content);
bool readSpillFile(const QString& path, SheetContent& out);

}  // namespace excel
