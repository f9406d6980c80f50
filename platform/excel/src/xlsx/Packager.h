// The one place that knows the paths inside the zip.
//
//   [Content_Types].xml
//   _rels/.rels
//   xl/workbook.xml                      (or wherever _rels/.rels points)
//   xl/_rels/workbook.xml.rels
//   xl/styles.xml
//   xl/worksheets/sheetN.xml             one per sheet
//   xl/worksheets/_rels/sheetN.xml.rels  sheets with pictures
//   xl/drawings/drawingN.xml             their drawings
//   xl/drawings/_rels/drawingN.xml.rels
//   xl/media/imageN.png|jpeg|gif         the pictures' bytes
//
// Parts of an opened package are written back as they were, except the four that
// list sheets, relationships, content types and formats, which are edited in place.
#pragma once

#include "core/Workbook.h"

namespace excel::xlsx {

// The parts of a new, empty workbook (no sheets yet).
Package skeletonPackage();

// The cell format (xf index) that each style of the workbook gets in the saved package;
// empty when the package is damaged.
std::vector<std::uint32_t> cellFormats(const Workbook& wb);

// Writes the workbook as a new zip file at `path` (which must not exist).
Status writePackage(const Workbook& wb, const QString& path);

// Part names of a package read from a file: the workbook part and its sheets.
struct PackageLayout {
    QString workbookPart;
    std::vector<std::pair<QString, ForeignSheet>> sheets;  // name, where
    int activeTab = 0;
};
Status readLayout(const Package& package, PackageLayout& out);

}  // namespace excel::xlsx
