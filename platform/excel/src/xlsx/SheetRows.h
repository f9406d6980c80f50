// The <row> elements of a sheet made here: written into its worksheet part, and read back
// from the part of a spilled sheet (only what this writer writes: inline literal texts
// and style indices, never formulas).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Sheet.h"
#include "xlsx/DeflateRun.h"

namespace excel::xlsx {

// The cell format (xf index) of each style of the workbook, and back. A style beyond the
// table is its own index.
class CellFormats {
public:
    explicit CellFormats(const std::vector<std::uint32_t>& xfOf);
    std::uint32_t xfOf(std::uint32_t style) const { return style < xf_.size() ? xf_[style] : style; }
    // The first style of that format.
    std::uint32_t styleOf(std::uint32_t xf) const;
    // Another style comes first with the same format: reading back cannot tell them apart.
    bool shared(std::uint32_t style) const { return styleOf(xfOf(style)) != style; }

private:
    const std::vector<std::uint32_t>& xf_;
    std::vector<std::uint32_t> firstStyle_;  // by xf index; ~0u: none
};

// Appends the <row> element of row index + 1 (nothing for a row without cells).
void appendRowElement(std::string& out, const CellRow& cells, std::size_t index, const TextArena& arena,
                      const CellFormats& formats);

// The <row> elements of rows, in jobs of about the bytes asked for (told from the cells'
// texts), in order. Every job holds `keep`, what the rows live in, while it lives.
class RowRuns : public ChunkProducer {
public:
    RowRuns(const std::vector<CellRow>& rows, const TextArena& arena, const CellFormats& formats,
            std::shared_ptr<const void> keep = nullptr)
        : rows_(rows), arena_(arena), formats_(formats), keep_(std::move(keep)) {}
    Job next(std::size_t bytes) override;
    bool done() const { return row_ == rows_.size(); }

private:
    const std::vector<CellRow>& rows_;
    const TextArena& arena_;
    const CellFormats& formats_;
    std::shared_ptr<const void> keep_;
    std::size_t row_ = 0;
};

// Reads <row> elements back into a sheet's rows, chunk by chunk.
class RowReader {
public:
    RowReader(SheetContent& out, const CellFormats& formats) : out_(out), formats_(formats) {}
    // Takes the complete rows at the front of `xml` and erases them; false for anything
    // this writer does not write.
    bool take(std::string& xml);
    // After the last chunk: nothing may be left over.
    bool finish(const std::string& rest) const { return rest.empty(); }

private:
    bool readRow(std::string_view& in);
    SheetContent& out_;
    const CellFormats& formats_;
    std::string text_;
};

}  // namespace excel::xlsx
