#include "xlsx/WorksheetPart.h"

#include <charconv>

#include "core/Metrics.h"
#include "xlsx/Dom.h"
#include "xlsx/XmlWriter.h"

namespace excel::xlsx {

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;

// "A" .. "XFD", made once.
const std::vector<std::string>& columnNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v(kMaxColumns);
        for (int c = 1; c <= kMaxColumns; ++c) appendColumnName(v[c - 1], c);
        return v;
    }();
    return names;
}

class WorksheetWriter : public ChunkProducer {
public:
    WorksheetWriter(const Sheet& sheet, WorksheetOptions options)
        : source_(sheet), opt_(std::move(options)), colNames_(columnNames()) {}

    bool failed() const override { return failed_; }

    bool next(std::string& out) override {
        switch (stage_) {
        case Stage::Head:
            // The cells are read back (when spilled) only now, one sheet at a time.
            held_ = source_.readable();
            if (!held_ || source_.lost()) {
                failed_ = true;
                stage_ = Stage::Done;
                return false;
            }
            writeHead(out);
            stage_ = Stage::Rows;
            return true;
        case Stage::Rows:
            while (out.size() < kChunkBytes && row_ < held_->rows().size()) writeRowElement(out, row_++);
            if (row_ == held_->rows().size()) stage_ = Stage::Tail;
            return true;
        case Stage::Tail:
            writeTail(out);
            stage_ = Stage::Done;
            held_.reset();
            return true;
        case Stage::Done:
            return false;
        }
        return false;
    }

private:
    enum class Stage { Head, Rows, Tail, Done };

    // <worksheet> up to and including <sheetData>.
    void writeHead(std::string& out) {
        XmlWriter w(out);
        w.declaration();
        w.start("worksheet", {{"xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
                              {"xmlns:r", kRelNs}});
        writeDimensionElement(w);
        w.start("sheetViews");
        if (opt_.selected) w.empty("sheetView", {{"tabSelected", "1"}, {"workbookViewId", "0"}});
        else w.empty("sheetView", {{"workbookViewId", "0"}});
        w.end("sheetViews");
        w.empty("sheetFormatPr", {{"defaultRowHeight", "15"}});
        writeColsElement(w);
        w.start("sheetData");
    }

    // <dimension>: the used range.
    void writeDimensionElement(XmlWriter& w) {
        int lastRow = 0, firstCol = kMaxColumns, lastCol = 0;
        for (std::size_t r = 0; r < held_->rows().size(); ++r) {
            const auto& cells = held_->rows()[r];
            if (cells.empty()) continue;
            lastRow = int(r + 1);
            firstCol = std::min(firstCol, cells.front().col0 + 1);
            lastCol = std::max(lastCol, cells.back().col0 + 1);
        }
        std::string ref = "A1";
        if (lastRow > 0) {
            int firstRow = 1;
            while (held_->rows()[firstRow - 1].empty()) ++firstRow;
            ref = colNames_[firstCol - 1] + std::to_string(firstRow) + ":" + colNames_[lastCol - 1] +
                  std::to_string(lastRow);
        }
        w.empty("dimension", {{"ref", ref}});
    }

    // <cols>: runs of columns with the same width and style.
    void writeColsElement(XmlWriter& w) {
        const auto& cols = held_->columns();
        if (cols.empty()) return;
        bool open = false;
        for (int c = 0; c < kMaxColumns;) {
            int e = c;
            while (e + 1 < kMaxColumns && cols[e + 1].chars == cols[c].chars && cols[e + 1].style == cols[c].style) ++e;
            if (cols[c].chars >= 0 || cols[c].style != 0) {
                if (!open) w.start("cols");
                open = true;
                writeColElement(w, c + 1, e + 1, cols[c]);
            }
            c = e + 1;
        }
        if (open) w.end("cols");
    }

    // <col>: one run.
    void writeColElement(XmlWriter& w, int min, int max, const ColumnFormat& f) {
        const double chars = f.chars >= 0 ? f.chars : kStandardColumnChars;
        const std::string width = number(fileColumnWidth(chars));
        const std::string mn = std::to_string(min), mx = std::to_string(max), st = std::to_string(opt_.xfOf[f.style]);
        if (f.style && f.chars >= 0)
            w.empty("col", {{"min", mn}, {"max", mx}, {"width", width}, {"style", st}, {"customWidth", "1"}});
        else if (f.style)
            w.empty("col", {{"min", mn}, {"max", mx}, {"width", width}, {"style", st}});
        else
            w.empty("col", {{"min", mn}, {"max", mx}, {"width", width}, {"customWidth", "1"}});
    }

    void appendInt(std::string& out, std::uint32_t v) {
        char buf[12];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    }

    // <row> with its <c> elements; texts are inline strings, never formulas.
    void writeRowElement(std::string& out, std::size_t index) {
        const auto& cells = held_->rows()[index];
        if (cells.empty()) return;
        char rowText[12];
        const auto rowLen = std::size_t(std::to_chars(rowText, rowText + sizeof rowText, index + 1).ptr - rowText);
        out.append("<row r=\"");
        out.append(rowText, rowLen);
        out.append("\">");
        for (const Cell& c : cells) {
            out.append("<c r=\"");
            out.append(colNames_[c.col0]);
            out.append(rowText, rowLen);
            out.push_back('"');
            if (c.style) {
                out.append(" s=\"");
                appendInt(out, opt_.xfOf[c.style]);
                out.push_back('"');
            }
            if (!c.hasText) {
                out.append("/>");
                continue;
            }
            const std::string_view t = held_->textOf(c);
            const bool keepSpace = t.front() == ' ' || t.back() == ' ' || t.front() == '\t' || t.back() == '\t' ||
                                   t.find('\n') != std::string_view::npos;
            out.append(keepSpace ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>");
            XmlWriter::appendEscapedText(out, t);
            out.append("</t></is></c>");
        }
        out.append("</row>");
    }

    // </sheetData> to </worksheet>.
    void writeTail(std::string& out) {
        XmlWriter w(out);
        w.end("sheetData");
        w.empty("pageMargins", {{"left", "0.7"}, {"right", "0.7"}, {"top", "0.75"}, {"bottom", "0.75"},
                                {"header", "0.3"}, {"footer", "0.3"}});
        if (!opt_.drawingRelId.isEmpty()) w.empty("drawing", {{"r:id", utf8(opt_.drawingRelId)}});
        w.end("worksheet");
    }

    const Sheet& source_;
    std::shared_ptr<const Sheet> held_;
    WorksheetOptions opt_;
    const std::vector<std::string>& colNames_;
    Stage stage_ = Stage::Head;
    bool failed_ = false;
    std::size_t row_ = 0;
};

}  // namespace

std::unique_ptr<ChunkProducer> worksheetProducer(const Sheet& sheet, WorksheetOptions options) {
    return std::make_unique<WorksheetWriter>(sheet, std::move(options));
}

}  // namespace excel::xlsx
