// xl/worksheets/sheetN.xml of a sheet made here: its head (up to <sheetData>), its rows and
// its tail. A sheet in memory is streamed row by row into the zip; a spilled sheet's rows are
// compressed already, and only its head and tail are made at save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Sheet.h"
#include "xlsx/Zip.h"

namespace excel::xlsx {

struct WorksheetOptions {
    bool selected = false;        // the active tab
    QString drawingRelId;         // empty: no pictures
    std::vector<std::uint32_t> xfOf;  // style index -> cell format index
};

// <worksheet> up to and including <sheetData>.
void appendWorksheetHead(std::string& out, const SheetFrame& frame, const WorksheetOptions& options);
// </sheetData> to </worksheet>.
void appendWorksheetTail(std::string& out, const WorksheetOptions& options);

std::unique_ptr<ChunkProducer> worksheetProducer(const Sheet& sheet, WorksheetOptions options);

}  // namespace excel::xlsx
