// xl/worksheets/sheetN.xml of a sheet made here, streamed row by row into the zip.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Sheet.h"
#include "xlsx/Zip.h"

namespace excel::xlsx {

struct WorksheetOptions {
    bool selected = false;        // the active tab
    QString drawingRelId;         // empty: no pictures
    std::vector<std::uint32_t> xfOf;  // style index -> cell format index
};

std::unique_ptr<ChunkProducer> worksheetProducer(const Sheet& sheet, WorksheetOptions options);

}  // namespace excel::xlsx
