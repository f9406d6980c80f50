/*
 * Produces a worksheet part for a sheet as a sequence of jobs: a head up to <sheetData>, the row
 * runs, and a tail. WorksheetWriter steps through the stages Head, Rows, Tail and Done across
 * calls to next. It takes hold of the sheet's cells only at Head. Head and tail are fixed XML
 * apart from the used range, the column runs, the tab selection and the drawing reference.
 */
#include "xlsx/WorksheetPart.h"

#include "core/Metrics.h"
#include "xlsx/Dom.h"
#include "xlsx/SheetRows.h"
#include "xlsx/XmlWriter.h"

namespace excel::xlsx {

namespace {

// <dimension>: the used range.
void writeDimensionElement(XmlWriter& w, const SheetFrame& f) {
    std::string ref = "A1";
    // lastRow 0 means the sheet has no cells, and the range is written as A1.
    if (f.lastRow > 0) {
        ref.clear();
        appendColumnName(ref, f.firstCol);
        ref += std::to_string(f.firstRow) + ":";
        appendColumnName(ref, f.lastCol);
        ref += std::to_string(f.lastRow);
    }
    w.empty("dimension", {{"ref", ref}});
}

// <col>: one run.
void writeColElement(XmlWriter& w, const ColumnRun& run, const WorksheetOptions& opt) {
    const ColumnFormat& f = run.format;
    // A negative chars means the run has no width of its own; the standard width is then written.
    const double chars = f.chars >= 0 ? f.chars : kStandardColumnChars;
    const std::string width = number(fileColumnWidth(chars));
    // f.style must be below the size of opt.xfOf.
    const std::string mn = std::to_string(run.first), mx = std::to_string(run.last),
                      st = std::to_string(opt.xfOf[f.style]);
    if (f.style && f.chars >= 0)
        w.empty("col", {{"min", mn}, {"max", mx}, {"width", width}, {"style", st}, {"customWidth", "1"}});
    else if (f.style)
        w.empty("col", {{"min", mn}, {"max", mx}, {"width", width}, {"style", st}});
    else
        w.empty("col", {{"min", mn}, {"max", mx}, {"width", width}, {"customWidth", "1"}});
}

class WorksheetWriter : public ChunkProducer {
public:
    // formats_ keeps a reference to opt_.xfOf. For this reason opt_ must be declared before
    // formats_, and the writer must not be copied or moved once built.
    WorksheetWriter(const Sheet& sheet, WorksheetOptions options)
        : source_(sheet), opt_(std::move(options)), formats_(opt_.xfOf) {}

    bool failed() const override { return failed_; }

    Job next(std::size_t bytes) override {
        switch (stage_) {
        case Stage::Head: {
            // The cells are read back (when spilled) only now, one sheet at a time.
            held_ = source_.readable();
            // A sheet that cannot be read, or is lost, marks the writer failed, returns an empty
            // job and moves straight to Done.
            if (!held_ || source_.lost()) {
                failed_ = true;
                stage_ = Stage::Done;
                return {};
            }
            // held_ is passed as keep, so the row jobs keep the cells alive even after held_ is
            // reset at Tail.
            rows_ = std::make_unique<RowRuns>(held_->rows(), held_->arena(), formats_, held_);
            stage_ = rows_->done() ? Stage::Tail : Stage::Rows;
            // The frame is captured by copy, but the job still reaches opt_ through this, so the
            // writer must outlive its head and tail jobs.
            return [frame = held_->frame(), this](std::string& out) {
                appendWorksheetHead(out, frame, opt_);
                return true;
            };
        }
        case Stage::Rows: {
            Job rows = rows_->next(bytes);
            // The check comes right after the call, so the call that takes the last rows already
            // moves on to Tail.
            if (rows_->done()) stage_ = Stage::Tail;
            return rows;
        }
        case Stage::Tail:
            stage_ = Stage::Done;
            // The writer drops its own hold on the cells here; row jobs still pending keep them
            // through keep.
            rows_.reset();
            held_.reset();
            return [this](std::string& out) {
                appendWorksheetTail(out, opt_);
                return true;
            };
        case Stage::Done:
            return {};
        }
        return {};
    }

private:
    enum class Stage { Head, Rows, Tail, Done };

    const Sheet& source_;
    std::shared_ptr<const Sheet> held_;
    std::unique_ptr<RowRuns> rows_;
    WorksheetOptions opt_;
    CellFormats formats_;
    Stage stage_ = Stage::Head;
    bool failed_ = false;
};

}  // namespace

void appendWorksheetHead(std::string& out, const SheetFrame& frame, const WorksheetOptions& opt) {
    XmlWriter w(out);
    w.declaration();
    w.start("worksheet", {{"xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
                          {"xmlns:r", kRelNs}});
    writeDimensionElement(w, frame);
    w.start("sheetViews");
    // tabSelected marks the active tab.
    if (opt.selected) w.empty("sheetView", {{"tabSelected", "1"}, {"workbookViewId", "0"}});
    else w.empty("sheetView", {{"workbookViewId", "0"}});
    w.end("sheetViews");
    w.empty("sheetFormatPr", {{"defaultRowHeight", "15"}});
    if (!frame.columns.empty()) {
        w.start("cols");
        for (const ColumnRun& run : frame.columns) writeColElement(w, run, opt);
        w.end("cols");
    }
    w.start("sheetData");
}

void appendWorksheetTail(std::string& out, const WorksheetOptions& opt) {
    XmlWriter w(out);
    w.end("sheetData");
    w.empty("pageMargins", {{"left", "0.7"}, {"right", "0.7"}, {"top", "0.75"}, {"bottom", "0.75"},
                            {"header", "0.3"}, {"footer", "0.3"}});
    if (!opt.drawingRelId.isEmpty()) w.empty("drawing", {{"r:id", utf8(opt.drawingRelId)}});
    w.end("worksheet");
}

std::unique_ptr<ChunkProducer> worksheetProducer(const Sheet& sheet, WorksheetOptions options) {
    return std::make_unique<WorksheetWriter>(sheet, std::move(options));
}

}  // namespace excel::xlsx
