// Where a workbook's sheets go while the writer works elsewhere, so that memory is bounded
// by the largest sheet rather than by the workbook.
//
// The writers fill one sheet after another: a sheet counts as left as soon as another sheet
// of the workbook is read or written. Its cells are then serialised, compressed and written
// to a spill file in a private folder under the temporary folder (made on the first spill,
// mode 0700) on a worker thread while the writer goes on, and the memory is freed. At most
// kSpillsUnderWay sheets are being spilled at a time (the writer waits for the oldest), which
// keeps memory bounded. A sheet used again while its spill is under way waits for it; saving
// waits for them all. A later access reads the file back; the file stays valid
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
#include <deque>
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
    // The sheet goes away: its spill under way, if any, is waited for.
    void forget(const Sheet* sheet);
    // Waits for every spill under way.
    void settleAll();
    // A fresh file name in the spill folder; empty when the folder cannot be made.
    QString newFile();
    QString folder() const { return dir_ ? dir_->path() : QString(); }

private:
    static constexpr std::size_t kSpillsUnderWay = 2;
    void settle(const Sheet& sheet);

    const Sheet* current_ = nullptr;
    std::deque<const Sheet*> underWay_;  // oldest first
    std::unique_ptr<QTemporaryDir> dir_;
    unsigned next_ = 0;
};

// The spill file format: the content serialised and compressed (zlib, fast level).
bool writeSpillFile(const QString& path, const SheetContent& content);
bool readSpillFile(const QString& path, SheetContent& out);

}  // namespace excel
