/*
 * Turns a sheet's pictures into the drawing part's XML. anchorOf maps a picture's top-left point,
 * given in points, to the cell that holds it and the offset inside that cell. drawingXml writes
 * one one-cell anchor per picture, in pictures() order, and pairs each with its relationship id by
 * index.
 */
#include "xlsx/DrawingPart.h"

#include <cmath>

#include "core/Metrics.h"
#include "xlsx/XmlWriter.h"

namespace excel::xlsx {

// Negative coordinates are clamped to 0 first. Columns are walked from the left, adding each
// column's width in points until the next one would pass `left`. Rows all have the same height, so
// the row is a plain division: with a row height of 15, top 40 gives row0 2 and an offset of 10
// points.
AnchorCell anchorOf(const Sheet& sheet, double left, double top) {
    AnchorCell a{0, 0, 0, 0};
    double x = 0;
    left = std::max(0.0, left);
    top = std::max(0.0, top);
    // col0 stops at kMaxColumns - 1, so a point past the last column lands in that column with an
    // offset wider than the column.
    while (a.col0 + 1 < kMaxColumns) {
        const double w = columnPixels(sheet.columnChars(a.col0 + 1)) * kPointsPerPixel;
        if (left < x + w) break;
        x += w;
        ++a.col0;
    }
    a.colOffEmu = std::llround((left - x) * kEmuPerPoint);
    // The row is clamped to the last row index, so a top below it gives a rowOff larger than one
    // row.
    a.row0 = std::min(kMaxRows - 1, int(top / kRowPoints));
    a.rowOffEmu = std::llround((top - a.row0 * kRowPoints) * kEmuPerPoint);
    return a;
}

namespace {

// <xdr:oneCellAnchor> with its <xdr:pic>.
void writeOneCellAnchorElement(XmlWriter& w, const Sheet& sheet, const Picture& p, int id, const QString& relId) {
    // A width or height below zero is written as 0 EMU. The same cx and cy appear in both xdr:ext
    // and a:xfrm.
    const AnchorCell a = anchorOf(sheet, p.left, p.top);
    const std::string cx = number(std::llround(std::max(0.0, p.width) * kEmuPerPoint));
    const std::string cy = number(std::llround(std::max(0.0, p.height) * kEmuPerPoint));
    w.start("xdr:oneCellAnchor");
    w.start("xdr:from");
    w.element("xdr:col", number((long long)a.col0));
    w.element("xdr:colOff", number(a.colOffEmu));
    w.element("xdr:row", number((long long)a.row0));
    w.element("xdr:rowOff", number(a.rowOffEmu));
    w.end("xdr:from");
    w.empty("xdr:ext", {{"cx", cx}, {"cy", cy}});
    w.start("xdr:pic");
    w.start("xdr:nvPicPr");
    w.empty("xdr:cNvPr", {{"id", number((long long)id)}, {"name", utf8(p.name)}});
    w.start("xdr:cNvPicPr");
    // noChangeAspect is written only when the aspect ratio is locked; otherwise a:picLocks is left
    // out.
    if (p.lockAspectRatio) w.empty("a:picLocks", {{"noChangeAspect", "1"}});
    w.end("xdr:cNvPicPr");
    w.end("xdr:nvPicPr");
    w.start("xdr:blipFill");
    w.empty("a:blip", {{"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
                       {"r:embed", utf8(relId)}});
    w.start("a:stretch");
    w.empty("a:fillRect");
    w.end("a:stretch");
    w.end("xdr:blipFill");
    w.start("xdr:spPr");
    w.start("a:xfrm");
    // a:off takes the picture's left and top as given, not clamped as in anchorOf.
    w.empty("a:off", {{"x", number(std::llround(p.left * kEmuPerPoint))}, {"y", number(std::llround(p.top * kEmuPerPoint))}});
    w.empty("a:ext", {{"cx", cx}, {"cy", cy}});
    w.end("a:xfrm");
    w.start("a:prstGeom", {{"prst", "rect"}});
    w.empty("a:avLst");
    w.end("a:prstGeom");
    w.end("xdr:spPr");
    w.end("xdr:pic");
    w.empty("xdr:clientData");
    w.end("xdr:oneCellAnchor");
}

}  // namespace

std::string drawingXml(const Sheet& sheet, const std::vector<QString>& imageRelIds) {
    std::string out;
    XmlWriter w(out);
    w.declaration();
    w.start("xdr:wsDr", {{"xmlns:xdr", "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"},
                         {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"}});
    // Shape ids are i + 2, so each picture gets its own id. imageRelIds must hold at least as many
    // entries as there are pictures.
    for (std::size_t i = 0; i < sheet.pictures().size(); ++i)
        writeOneCellAnchorElement(w, sheet, sheet.pictures()[i], int(i) + 2, imageRelIds[i]);
    w.end("xdr:wsDr");
    return out;
}

}  // namespace excel::xlsx
