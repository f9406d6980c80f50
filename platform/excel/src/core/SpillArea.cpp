/*
 * Moves the cells of a workbook's sheets between memory and spill files as the writer turns from
 * one sheet to another. enter() asks the sheet being left to spill itself and queues it, oldest
 * first, when it reports a spill under way. It then waits on the oldest queued spills while
 * tooMuchUnderWay() holds, waits for the entered sheet's own spill, and loads that sheet back when
 * its cells are not in memory. newFile() makes the spill folder on first need and numbers the
 * files in it. writeSpillFile and readSpillFile pack and unpack a sheet's rows, with sizes and
 * CRCs that reading checks.
 */
#include "core/SpillArea.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

#include "xlsx/DeflateRun.h"
#include "xlsx/SheetRows.h"

namespace excel {

SpillArea::~SpillArea() = default;

void SpillArea::enter(const Sheet& sheet) {
    // Entering the current sheet again skips the hand-off, so only a change of sheet starts a
    // spill.
    if (current_ != &sheet) {
        if (const Sheet* left = current_) {
            left->spillOut();
            if (left->spilling_) {
                // Queued oldest first. A single queued spill never counts as too much, so the
                // spill just started is never waited on here.
                underWay_.push_back(left);
                while (tooMuchUnderWay()) settle(*underWay_.front());
            }
        }
        current_ = &sheet;
    }
    // A sheet used again while its own spill runs waits for it here, whether or not it was
    // current.
    if (sheet.spilling_) settle(sheet);
    if (!sheet.content_) sheet.loadBack();
}

bool SpillArea::tooMuchUnderWay() const {
    // One spill alone is never waited for, even past kBytesUnderWay, so the writer can always go
    // on.
    if (underWay_.size() <= 1) return false;
    // With kSpillsUnderWay = 2, a third queued spill makes the oldest be waited for.
    if (underWay_.size() > kSpillsUnderWay) return true;
    std::size_t bytes = 0;
    for (const Sheet* sheet : underWay_) bytes += sheet->spillingBytes_;
    // For example, two spills of 40 MiB each total 80 MiB, over the 64 MiB limit, so the oldest is
    // settled.
    return bytes > kBytesUnderWay;
}

void SpillArea::settle(const Sheet& sheet) {
    const auto it = std::find(underWay_.begin(), underWay_.end(), &sheet);
    // A sheet that is not queued is left alone, so enter() and forget() may call this for any
    // sheet.
    if (it == underWay_.end()) return;
    underWay_.erase(it);
    sheet.settle();
}

void SpillArea::settleAll() {
    while (!underWay_.empty()) settle(*underWay_.front());
}

void SpillArea::forget(const Sheet* sheet) {
    // Cleared so that a later enter() does not hand a sheet that is going away to spillOut().
    if (current_ == sheet) current_ = nullptr;
    settle(*sheet);
}

QString SpillArea::newFile() {
    // A folder that cannot be made leaves dir_ null, so the next call tries again.
    if (!dir_) {
        auto dir = std::make_unique<SpillFolder>();
        if (!dir->isValid()) return {};
        dir_ = std::move(dir);
    }
    // Names run 0, 1, 2 and so on, and the counter is never reset, so each name is new within the
    // folder.
    return dir_->filePath(QString::number(next_++));
}

namespace {
constexpr std::size_t kReadChunk = 1 << 20;
}  // namespace

bool writeSpillFile(const QString& path, const SheetContent& content, std::vector<std::uint32_t> xfOf,
                    SpilledRows& out) {
    QFile file(path);
    // NewOnly makes the open fail when a file of that name already exists.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const xlsx::CellFormats formats(xfOf);
    // The same runs as saving the sheet from memory makes, on the pool's workers.
    xlsx::RowRuns rows(content.rows, content.arena, formats);
    // For each packed run, the CRC of the file bytes is extended, the CRC of the XML is combined
    // using the run's length, and the XML size is added up. A short write makes the callback
    // return false.
    const bool ok = xlsx::packRuns(rows, [&](xlsx::PackedRun& run) {
        out.packedCrc = xlsx::crc32Of(run.packed, out.packedCrc);
        out.crc = xlsx::crc32Combine(out.crc, run.crc, run.size);
        out.size += run.size;
        return file.write(run.packed.data(), qint64(run.packed.size())) == qint64(run.packed.size());
    });
    // The partial file is removed, and out.file is never set.
    if (!ok || !file.flush()) {
        file.close();
        file.remove();
        return false;
    }
    // Cells whose style formats.shared() reports are recorded with a 1-based row, so a cell in
    // rows[0] gets row 1. readSpillFile puts those style ids back.
    for (std::size_t r = 0; r < content.rows.size(); ++r)
        for (const Cell& c : content.rows[r])
            if (c.style && formats.shared(c.style)) out.sharedStyles.push_back({std::uint32_t(r + 1), c.col0, c.style});
    out.file = path;
    // Taken after flush(). readSpillFile refuses a file of any other size before parsing it.
    out.packedSize = std::uint64_t(file.size());
    out.frame = frameOf(content);
    out.xfOf = std::move(xfOf);
    return true;
}

bool readSpillFile(const SpilledRows& spilled, SheetContent& out) {
    QFile file(spilled.file);
    // The size check rejects a truncated or different file before any inflating is done.
    if (!file.open(QIODevice::ReadOnly) || std::uint64_t(file.size()) != spilled.packedSize) return false;
    const xlsx::CellFormats formats(spilled.xfOf);
    xlsx::InflateRun run;
    xlsx::RowReader reader(out, formats);
    // One 1 MiB buffer is reused for every chunk. xml carries the inflated text to the reader.
    std::string packed(kReadChunk, '\0'), xml;
    std::uint32_t packedCrc = 0;
    for (;;) {
        const qint64 got = file.read(packed.data(), qint64(packed.size()));
        if (got < 0) return false;
        if (got == 0) break;
        const std::string_view chunk(packed.data(), std::size_t(got));
        packedCrc = xlsx::crc32Of(chunk, packedCrc);
        // Each chunk is inflated and parsed as it arrives, so the whole file is never held in
        // memory at once.
        if (!run.add(chunk, xml) || !reader.take(xml)) return false;
    }
    // Checked only after the whole file has been read: the file's CRC, the XML's CRC and size, and
    // the end of the row parse.
    if (packedCrc != spilled.packedCrc || !run.matches(spilled.crc, spilled.size) || !reader.finish(xml)) return false;
    out.columns = columnsOf(spilled.frame);
    for (const SpilledRows::CellStyle& s : spilled.sharedStyles) {
        // A row of 0, or one past the rows parsed, fails the whole read rather than being skipped.
        if (s.row == 0 || s.row > out.rows.size()) return false;
        auto& cells = out.rows[s.row - 1];
        // A binary search, which relies on each row's cells being sorted by col0. The recorded
        // column must be present exactly.
        auto it = std::lower_bound(cells.begin(), cells.end(), s.col0, [](const Cell& c, std::uint16_t v) { return c.col0 < v; });
        if (it == cells.end() || it->col0 != s.col0) return false;
        it->style = s.style;
    }
    return true;
}

}  // namespace excel
