// Where a workbook's sheets go while the writer works elsewhere, so that memory is bounded
// by the largest sheet rather than by the workbook.
//
// The writers fill one sheet after another: a sheet counts as left as soon as another sheet
// of the workbook is read or written. Its rows are then written to a spill file in a private
// folder under the temporary folder (made on the first spill, mode 0700) as its worksheet part
// holds them, in the same compressed runs as saving the sheet from memory makes (so the
// package is the same either way), made on the pool's workers while the writer goes on, and
// the memory is freed. Saving stores those bytes as they are; reading the sheet back (or
// saving it once it has changed) parses them. Sheets are spilled while their cells hold at
// most kBytesUnderWay together, and kSpillsUnderWay at most; beyond that the writer waits for
// the oldest. Small sheets thus go on being written while others are spilled, and of large
// ones memory holds the sheet being written and the one being spilled, whatever the
// workbook's size. A sheet used again while its spill is under way waits for it; saving
// waits for them all. A later access reads the file back; the file stays valid
// until the sheet is written to again, so a sheet only read (or saved) is never spilled twice.
// Spill files are removed when their sheet changes or goes away; the folder is removed with
// the workbook, after a successful save and after a failed run alike, and the folder of a
// killed run at the next run (core/SpillFolder.h).
//
// Pictures are put aside in the same folder as soon as they are added (their encoded bytes,
// stored into the package from there at save).
//
// A spill that cannot be written leaves the sheet in memory. A spill file that cannot be read
// back marks the sheet lost, and saving the workbook then fails instead of dropping cells.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Sheet.h"
#include "core/SpillFolder.h"

namespace excel {

class SpillArea {
public:
    SpillArea() = default;
    ~SpillArea();
    SpillArea(const SpillArea&) = delete;
    SpillArea& operator=(const SpillArea&) = delete;

    // The sheet is about to be used: the one used before is spilled, this one read back.
    void enter(const Sheet& sheet);
    // The sheet used last, which enter() leaves alone while its cells are in memory.
    const Sheet* current() const { return current_; }
    // The sheet goes away: its spill under way, if any, is waited for.
    void forget(const Sheet* sheet);
    // Waits for every spill under way.
    void settleAll();
    // A fresh file name in the spill folder; empty when the folder cannot be made.
    QString newFile();
    QString folder() const { return dir_ ? dir_->path() : QString(); }
    // Where the cell formats a spill writes come from: the workbook's current ones.
    using CellFormatSource = std::function<std::vector<std::uint32_t>()>;
    void setCellFormatSource(CellFormatSource source) { formats_ = std::move(source); }
    std::vector<std::uint32_t> cellFormats() const { return formats_ ? formats_() : std::vector<std::uint32_t>(); }

private:
    static constexpr std::size_t kSpillsUnderWay = 2;
    static constexpr std::size_t kBytesUnderWay = std::size_t(64) << 20;
    bool tooMuchUnderWay() const;
    void settle(const Sheet& sheet);

    const Sheet* current_ = nullptr;
    std::deque<const Sheet*> underWay_;  // oldest first
    std::unique_ptr<SpillFolder> dir_;
    unsigned next_ = 0;
    CellFormatSource formats_;
};

// A spilled sheet: its <row> elements in a file as one compressed run (xlsx/DeflateRun.h),
// and what else its worksheet part and a reading back need.
struct SpilledRows {
    QString file;
    std::uint64_t packedSize = 0;    // of the file
    std::uint32_t packedCrc = 0;     // CRC-32 of the file, checked whenever it is read
    std::uint64_t size = 0;          // of the rows' XML
    std::uint32_t crc = 0;           // CRC-32 of the rows' XML
    SheetFrame frame;
    std::vector<std::uint32_t> xfOf;  // the cell format of each style in the rows
    // Cells whose style an earlier style's equal cell format stands for in the rows.
    struct CellStyle {
        std::uint32_t row;
        std::uint16_t col0;
        std::uint32_t style;
    };
    std::vector<CellStyle> sharedStyles;
};

bool writeSpillFile(const QString& path, const SheetContent& content, std::vector<std::uint32_t> xfOf,
                    SpilledRows& out);
bool readSpillFile(const SpilledRows& spilled, SheetContent& out);

}  // namespace excel
