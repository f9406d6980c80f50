// xl/drawings/drawingN.xml: the pictures of one sheet, each a one-cell anchor.
#pragma once

#include <string>
#include <vector>

#include "core/Sheet.h"

namespace excel::xlsx {

// imageRelIds[i] is the relationship of pictures()[i] in the drawing's rels part.
std::string drawingXml(const Sheet& sheet, const std::vector<QString>& imageRelIds);

// The cell holding a point and the offset inside it, in EMU.
struct AnchorCell {
    int col0, row0;
    long long colOffEmu, rowOffEmu;
};
AnchorCell anchorOf(const Sheet& sheet, double left, double top);

}  // namespace excel::xlsx
