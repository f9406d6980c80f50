/*
 * Reads and writes xlsx packages. readLayout follows the chain from the root rels to the workbook
 * part, its rels and the content types, and lists the sheets it finds. writePackage reopens the
 * same chain from the workbook's original package and merges the workbook's formats into the
 * styles part. It then adds a worksheet part for each sheet made here, plus drawing, media and
 * rels parts for sheets with pictures, all named through PartNames. It writes every original part
 * in order, swapping in the edited ones, and then the added parts. cellFormats repeats the styles
 * merge so that cells can be written with the xf indices the saved package will use.
 */
#include "xlsx/Packager.h"

#include <QSet>
#include <algorithm>
#include <deque>
#include <map>
#include <optional>

#include "core/SpillArea.h"
#include "xlsx/ContentTypes.h"
#include "xlsx/DeflateRun.h"
#include "xlsx/DrawingPart.h"
#include "xlsx/Relationships.h"
#include "xlsx/SheetSelection.h"
#include "xlsx/StylesPart.h"
#include "xlsx/WorkbookPart.h"
#include "xlsx/WorksheetPart.h"
#include "xlsx/XmlWriter.h"
#include "xlsx/Zip.h"

namespace excel::xlsx {

namespace {

const QString kContentTypes = QStringLiteral("[Content_Types].xml");
const QString kRootRels = QStringLiteral("_rels/.rels");
constexpr const char* kRelOfficeDocument = "/officeDocument";

// The trailing slash is kept, so "xl/workbook.xml" gives "xl/" and a name without a slash gives an
// empty folder.
QString folderOf(const QString& part) {
    const auto slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"
QString relsPathOf(const QString& part) {
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
}

// A relationship target resolved against the part it belongs to.
QString resolveTarget(const QString& fromPart, const QString& target) {
    // A leading slash makes the target package-absolute, so only the slash is dropped. Otherwise
    // each segment is applied to the source part's folder: ".." pops one level but never goes
    // above the root, and "." is ignored. From "xl/workbook.xml", "worksheets/../styles.xml" gives
    // "xl/styles.xml", and an empty target gives "xl".
    if (target.startsWith(u'/')) return target.mid(1);
    QStringList out = folderOf(fromPart).split(u'/', Qt::SkipEmptyParts);
    for (const QString& seg : target.split(u'/', Qt::SkipEmptyParts)) {
        if (seg == u"..") {
            if (!out.isEmpty()) out.removeLast();
        } else if (seg != u".") {
            out.append(seg);
        }
    }
    return out.join(u'/');
}

// The result is relative when toPart lies inside fromPart's folder and absolute otherwise. From
// "xl/workbook.xml", "xl/worksheets/sheet1.xml" gives "worksheets/sheet1.xml" and
// "docProps/app.xml" gives "/docProps/app.xml".
QString targetFrom(const QString& fromPart, const QString& toPart) {
    const QString folder = folderOf(fromPart);
    return toPart.startsWith(folder) ? toPart.mid(folder.size()) : u'/' + toPart;
}

// Names of parts, old and new, compared as OPC does (ignoring case).
class PartNames {
public:
    explicit PartNames(const Package& p) {
        // Every name already in the package counts as taken, lowercased so that later checks
        // ignore case.
        for (const auto& [name, bytes] : p.parts) used_.insert(name.toLower());
    }
    // Tries n = 1, 2, … and returns the first name not yet taken, reserving it so later calls skip
    // it. With "sheet1.xml" and "Sheet2.xml" already present, "xl/worksheets/sheet%1.xml" gives
    // sheet3.xml.
    QString allocate(const QString& pattern) {  // pattern with %1
        for (int n = 1;; ++n) {
            const QString name = pattern.arg(n);
            if (!used_.contains(name.toLower())) {
                used_.insert(name.toLower());
                return name;
            }
        }
    }

private:
    QSet<QString> used_;
};

// The skeleton holds content types with overrides for the workbook and styles parts, and root rels
// pointing at xl/workbook.xml. Its workbook has no sheets, and the workbook rels hold only the
// styles relationship, as rId1.
const char* kSkeletonContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char* kSkeletonRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

const char* kSkeletonWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets/></workbook>";

const char* kSkeletonWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// The stylesheet has one font, two fills, one border and one cell format. mergedStyles also loads
// it when the package names no styles part, so a new styles part starts from this.
const char* kSkeletonStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
    "<scheme val=\"minor\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// The status for a sheet whose cells can no longer be read back from its temporary file; the
// message names the sheet.
Status lostCells(const Sheet& sheet) {
    return {STG_E_READFAULT, QStringLiteral("シート(%1)のセルを一時ファイルから読み戻せません").arg(sheet.name())};
}

Status broken(const QString& part) { return {E_FAIL, QStringLiteral("ブック内のパーツ(%1)が壊れています").arg(part)}; }

// The package's styles part with the workbook's formats merged in: the one it names, or a new
// one (`stylesPart` empty then); false when the package's parts that lead to it are damaged.
bool mergedStyles(const Workbook& wb, const QString& wbPart, const Relationships& wbRels, QString& stylesPart,
                  StylesPart& styles, std::vector<std::uint32_t>& xfOf) {
    // A missing or empty target resolves to a name that is not a part, which falls through to the
    // skeleton. xfOf maps each workbook style index to its xf index in the merged part.
    stylesPart = resolveTarget(wbPart, wbRels.targetOfType("/styles"));
    const QByteArray* stylesBytes = wb.original().find(stylesPart);
    if (!stylesBytes || !styles.load(*stylesBytes)) {
        // Only a styles part that exists but fails to load counts as damage.
        if (stylesBytes) return false;
        stylesPart.clear();
        styles.load(QByteArray(kSkeletonStyles));
    }
    xfOf = styles.merge(wb.styles());
    return true;
}

// A worksheet part from a spilled sheet's rows as they are: its head and tail made now.
// False when the rows were written with other cell formats than the workbook's now.
bool packedWorksheet(const SpilledRows& rows, const WorksheetOptions& opt, PackedPart& out) {
    // The spilled body's cells carry xf indices from the mapping in use when they were written.
    // The body is reused only when that mapping is a prefix of the current one, so every style it
    // used keeps its xf.
    if (rows.xfOf.size() > opt.xfOf.size() || !std::equal(rows.xfOf.begin(), rows.xfOf.end(), opt.xfOf.begin()))
        return false;
    // Head and tail are each deflated in their own DeflateRun and appended with their CRC and
    // uncompressed size. The part then reads head, stored body, tail.
    const auto run = [&](const std::string& xml) {
        DeflateRun deflate(1);
        PackedPiece piece;
        if (!deflate.add(xml, piece.bytes) || !deflate.end(piece.bytes)) return false;
        out.append(std::move(piece), deflate.crc(), deflate.size());
        return true;
    };
    std::string head, tail;
    appendWorksheetHead(head, rows.frame, opt);
    appendWorksheetTail(tail, opt);
    if (!run(head)) return false;
    // The body is not recompressed. Its already-deflated bytes are referenced in the spill file by
    // length and CRC, while rows.crc and rows.size describe the uncompressed rows.
    PackedPiece body;
    body.file = rows.file;
    body.length = rows.packedSize;
    body.fileCrc = rows.packedCrc;
    out.append(std::move(body), rows.crc, rows.size);
    if (!run(tail)) return false;
    // finish is called only once all three pieces are in place.
    out.finish();
    return true;
}

}  // namespace

// writePackage writes the original parts back in their list order, so this order is the order in
// the zip.
Package skeletonPackage() {
    Package p;
    p.parts.emplace_back(kContentTypes, QByteArray(kSkeletonContentTypes));
    p.parts.emplace_back(kRootRels, QByteArray(kSkeletonRootRels));
    p.parts.emplace_back(QStringLiteral("xl/workbook.xml"), QByteArray(kSkeletonWorkbook));
    p.parts.emplace_back(QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArray(kSkeletonWorkbookRels));
    p.parts.emplace_back(QStringLiteral("xl/styles.xml"), QByteArray(kSkeletonStyles));
    return p;
}

// Each link is checked before it is followed, and the status names the first part that is missing
// or unreadable. Sheets are listed in workbook order with their rel id, resolved part name and
// index. The whole read fails on a sheet with no name or id, a relationship with no target, a
// target naming no part, or a workbook with no sheets.
Status readLayout(const Package& package, PackageLayout& out) {
    Relationships rootRels;
    const QByteArray* rr = package.find(kRootRels);
    if (!rr || !rootRels.load(*rr)) return broken(kRootRels);
    // Root relationships are resolved from the package root, hence the empty source part.
    out.workbookPart = resolveTarget(QString(), rootRels.targetOfType(kRelOfficeDocument));
    WorkbookPart wp;
    const QByteArray* wb = package.find(out.workbookPart);
    if (!wb || !wp.load(*wb)) return broken(out.workbookPart);
    Relationships wbRels;
    const QByteArray* wr = package.find(relsPathOf(out.workbookPart));
    if (!wr || !wbRels.load(*wr)) return broken(relsPathOf(out.workbookPart));
    // The content types only have to exist here; writePackage is the one that parses them.
    if (!package.find(kContentTypes)) return broken(kContentTypes);
    for (const auto& s : wp.sheets()) {
        if (s.name.isEmpty() || s.relId.isEmpty()) return broken(out.workbookPart);
        const QString target = wbRels.targetOf(s.relId);
        const QString part = resolveTarget(out.workbookPart, target);
        if (target.isEmpty() || !package.contains(part))
            return {E_FAIL, QStringLiteral("ブック内のシート(%1)のパーツがありません").arg(s.name)};
        out.sheets.push_back({s.name, ForeignSheet{s.relId, part, int(out.sheets.size())}});
    }
    if (out.sheets.empty()) return broken(out.workbookPart);
    // An activeTab out of range is clamped into 0 … sheet count − 1, so 5 with three sheets gives
    // 2.
    out.activeTab = std::clamp(wp.activeTab(), 0, int(out.sheets.size()) - 1);
    return {};
}

// Follows the root rels to the workbook's rels as writePackage does and runs the same merge on a
// scratch StylesPart, so the indices match what writePackage writes. Any unreadable link yields an
// empty vector.
std::vector<std::uint32_t> cellFormats(const Workbook& wb) {
    const Package& orig = wb.original();
    Relationships rootRels, wbRels;
    const QByteArray* rr = orig.find(kRootRels);
    if (!rr || !rootRels.load(*rr)) return {};
    const QString wbPart = resolveTarget(QString(), rootRels.targetOfType(kRelOfficeDocument));
    const QByteArray* wr = orig.find(relsPathOf(wbPart));
    if (!wr || !wbRels.load(*wr)) return {};
    QString stylesPart;
    StylesPart styles;
    std::vector<std::uint32_t> xfOf;
    if (!mergedStyles(wb, wbPart, wbRels, stylesPart, styles, xfOf)) return {};
    return xfOf;
}

// Sheets are handled in workbook order. A sheet kept from the file contributes only its entry,
// keeping its part and relationship id. A new sheet gets a worksheet part and relationship, and
// with pictures also media parts, a drawing, the drawing's rels and the sheet's rels.
Status writePackage(const Workbook& wb, const QString& path) {
    const Package& orig = wb.original();
    Relationships rootRels;
    if (!rootRels.load(*orig.find(kRootRels))) return broken(kRootRels);
    const QString wbPart = resolveTarget(QString(), rootRels.targetOfType(kRelOfficeDocument));
    const QString wbRelsPart = relsPathOf(wbPart);
    ContentTypes types;
    WorkbookPart workbook;
    Relationships wbRels;
    if (!types.load(*orig.find(kContentTypes))) return broken(kContentTypes);
    if (!workbook.load(*orig.find(wbPart))) return broken(wbPart);
    if (!wbRels.load(*orig.find(wbRelsPart))) return broken(wbRelsPart);
    // Built from the original parts, so no allocated name collides with them or with each other,
    // ignoring case.
    PartNames names(orig);

    // Formats: appended to the package's styles part, or to a new one.
    QString stylesPart;
    StylesPart styles;
    std::vector<std::uint32_t> xfOf;
    if (!mergedStyles(wb, wbPart, wbRels, stylesPart, styles, xfOf))
        return broken(resolveTarget(wbPart, wbRels.targetOfType("/styles")));
    // An empty stylesPart means the skeleton was used. A new part name is allocated, linked from
    // the workbook rels and given an override content type.
    if (stylesPart.isEmpty()) {
        stylesPart = names.allocate(QStringLiteral("xl/styles%1.xml"));
        wbRels.add(kRelStyles, targetFrom(wbPart, stylesPart));
        types.addOverride(stylesPart, "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    }

    struct NewPart {
        QString name;
        std::string bytes;
        const QByteArray* kept = nullptr;
        QString file;  // a picture's spill file, stored as it is
        std::unique_ptr<ChunkProducer> stream;
        std::optional<PackedPart> packed;
    };
    std::vector<NewPart> added;
    std::vector<WorkbookPart::SheetEntry> order;
    std::map<QString, bool> keptSelected;  // kept sheets' parts whose tab is (de)selected: whether selected
    for (int i = 0; i < wb.sheetCount(); ++i) {
        const Sheet& sheet = *wb.sheet(i);
        if (const ForeignSheet* f = sheet.foreign()) {
            order.push_back({sheet.name(), f->relId, f->position});
            // Only when the workbook selects just the active tab is a kept sheet's part rewritten,
            // to mark its tab selected or not. Otherwise its bytes are copied unchanged.
            if (wb.selectsActiveOnly()) keptSelected[f->partName] = i == wb.activeSheet();
            continue;
        }
        // Checked before any name or relationship is allocated for this sheet.
        if (sheet.lost()) return lostCells(sheet);
        const QString sheetPart = names.allocate(QStringLiteral("xl/worksheets/sheet%1.xml"));
        const QString relId = wbRels.add(kRelWorksheet, targetFrom(wbPart, sheetPart));
        types.addOverride(sheetPart, kWorksheetType);
        order.push_back({sheet.name(), relId});
        // opt carries the xfOf from the styles merge, so cells are written with the saved
        // package's xf indices.
        WorksheetOptions opt{i == wb.activeSheet(), {}, xfOf};
        if (!sheet.pictures().empty()) {
            const QString drawingPart = names.allocate(QStringLiteral("xl/drawings/drawing%1.xml"));
            types.addOverride(drawingPart, kDrawingType);
            Relationships sheetRels, drawingRels;
            // Both rels parts start empty. Their targets are relative: from xl/worksheets/ to
            // ../drawings/, and from xl/drawings/ to ../media/. section(u'/', -1) takes the file
            // name, such as "drawing1.xml".
            opt.drawingRelId = sheetRels.add(kRelDrawing, QStringLiteral("../drawings/") + drawingPart.section(u'/', -1));
            std::vector<QString> imageIds;
            // The drawing's rels are filled in picture order, so imageIds[i] belongs to
            // pictures()[i] as drawingXml expects. Bytes held in memory are referenced through the
            // `kept` pointer; bytes spilled to a file are added from that file.
            for (const Picture& p : sheet.pictures()) {
                const QString media = names.allocate(QStringLiteral("xl/media/image%1.") + p.extension);
                types.addDefault(p.extension, imageContentType(p.extension));
                imageIds.push_back(drawingRels.add(kRelImage, QStringLiteral("../media/") + media.section(u'/', -1)));
                const PictureBytes& data = p.data();
                if (data.file.isEmpty()) added.push_back({media, {}, &data.bytes, {}, nullptr, {}});
                else added.push_back({media, {}, nullptr, data.file, nullptr, {}});
            }
            // Column widths for the anchors come from a readable copy of the sheet. If no copy is
            // available or the sheet has been lost, saving stops.
            const std::shared_ptr<const Sheet> geometry = sheet.readable();
            if (!geometry || sheet.lost()) return lostCells(sheet);
            added.push_back({drawingPart, drawingXml(*geometry, imageIds), nullptr, {}, nullptr, {}});
            added.push_back({relsPathOf(drawingPart), drawingRels.xml(), nullptr, {}, nullptr, {}});
            // The sheet's rels part exists only for sheets with pictures and holds just the
            // drawing relationship.
            added.push_back({relsPathOf(sheetPart), sheetRels.xml(), nullptr, {}, nullptr, {}});
        }
        // A spilled sheet unchanged since is stored as its spill file holds it; any other is made now.
        PackedPart packed;
        // If packedWorksheet fails partway, `packed` may hold some pieces; it is dropped unused
        // and the sheet is streamed instead.
        if (const auto rows = sheet.spilledRows(); rows && packedWorksheet(*rows, opt, packed))
            added.push_back({sheetPart, {}, nullptr, {}, nullptr, std::move(packed)});
        else
            added.push_back({sheetPart, {}, nullptr, {}, worksheetProducer(sheet, std::move(opt)), {}});
    }
    // The active index is the workbook's, counted in the same sheet order as `order`.
    workbook.setSheets(order, wb.activeSheet());

    std::deque<QByteArray> edited;  // parts stored from here: the writer reads them until it closes
    ZipWriter zip;
    Status st = zip.create(path);
    if (!st.ok()) return st;
    // Each edited part is replaced by its new XML, and each kept sheet whose selection changes is
    // rewritten. All other parts are copied with the packing chosen for their name. The deque
    // never moves earlier elements on emplace_back, so the bytes handed to zip stay in place.
    for (const auto& [name, bytes] : orig.parts) {
        if (name == kContentTypes) st = zip.add(name, types.xml());
        else if (name == wbPart) st = zip.add(name, workbook.xml());
        else if (name == wbRelsPart) st = zip.add(name, wbRels.xml());
        else if (name == stylesPart) st = zip.add(name, styles.xml());
        else if (const auto kept = keptSelected.find(name); kept != keptSelected.end())
            st = zip.add(name, edited.emplace_back(withTabSelected(bytes, kept->second)), ZipWriter::packingFor(name));
        else st = zip.add(name, bytes, ZipWriter::packingFor(name));
        if (!st.ok()) return st;
    }
    // Only a styles part allocated above is missing from the original; one that already existed
    // was written in the loop.
    if (!orig.contains(stylesPart) && !(st = zip.add(stylesPart, styles.xml())).ok()) return st;
    // Each added part has one source, checked in this order: packed pieces, a streaming producer,
    // bytes kept in memory, a spill file, or XML built here.
    for (NewPart& p : added) {
        if (p.packed) st = zip.add(p.name, std::move(*p.packed));
        else if (p.stream) st = zip.add(p.name, std::move(p.stream));
        else if (p.kept) st = zip.add(p.name, *p.kept, ZipWriter::packingFor(p.name));
        else if (!p.file.isEmpty()) st = zip.addFile(p.name, p.file, ZipWriter::packingFor(p.name));
        else st = zip.add(p.name, std::move(p.bytes));
        if (!st.ok()) return st;
    }
    return zip.close();
}

}  // namespace excel::xlsx
