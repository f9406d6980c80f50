// A workbook: its sheets in tab order, its styles, and (when opened from a file)
// the package it came from, every part of which is written back unchanged.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "com/types.h"
#include "core/Sheet.h"
#include "core/Style.h"

namespace excel {

// An HRESULT and, on failure, the reason in words (for EXCEPINFO).
struct Status {
    HRESULT hr = S_OK;
    QString why;
    bool ok() const { return hr >= 0; }
};

// The parts of a package in their zip order, as read.
struct Package {
    std::vector<std::pair<QString, QByteArray>> parts;
    const QByteArray* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    // A new workbook with the single sheet "Sheet1".
    static std::shared_ptr<Workbook> createNew();
    // Reads an OOXML package (any file name); fails for anything else.
    static Status open(const QString& path, std::shared_ptr<Workbook>& out);

    // Writes over the workbook's own file (temp file + rename).
    Status save();
    // Writes to a new file; never replaces an existing one. Adds ".xlsx" to a name without extension.
    Status saveAs(const QString& path);

    int sheetCount() const { return int(sheets_.size()); }
    const std::shared_ptr<Sheet>& sheet(int index0) const { return sheets_[index0]; }
    int indexOf(const Sheet* s) const;
    int findSheet(const QString& name) const;  // case-insensitive; -1 when absent
    // Inserts a new worksheet at position index0 (0..count), named "SheetN".
    std::shared_ptr<Sheet> addSheet(int index0);
    // Excel's naming rules; a refused name keeps the old one.
    Status rename(Sheet& s, const QString& name);

    int activeSheet() const { return active_; }
    // Activates the sheet: it alone is selected when the workbook is saved, sheets kept as
    // they were read included (as Excel's Sheets.Add and Activate do).
    void setActiveSheet(int index0) {
        active_ = index0;
        selectsActiveOnly_ = true;
    }
    // Whether a sheet was activated since the workbook was read.
    bool selectsActiveOnly() const { return selectsActiveOnly_; }

    bool readOnly() const { return readOnly_; }
    const QString& path() const { return path_; }
    // The folder of the sheets' spill files, once the spills under way are written;
    // empty before the first spill.
    QString spillFolder() const;
    // A fresh file name in that folder (made when needed); empty when it cannot be made.
    QString newSpillFile();
    StyleTable& styles() { return styles_; }
    const StyleTable& styles() const { return styles_; }
    const Package& original() const { return original_; }

private:
    Status writeTo(const QString& target, bool replace);

    std::shared_ptr<SpillArea> spill_;
    std::vector<std::shared_ptr<Sheet>> sheets_;
    StyleTable styles_;
    Package original_;
    QString path_;
    bool readOnly_ = false;
    int active_ = 0;
    bool selectsActiveOnly_ = false;
    int nextSheetNumber_ = 1;
    mutable std::atomic<int> lastIndex_{0};  // indexOf's last answer
    std::vector<std::uint32_t> formats_;     // the cell format of each style, as saving gives them...
    std::size_t formatsFor_ = 0;              // ...for this many styles
};

// True when another program holds the file open (its lock file beside it) or it cannot be written.
bool fileIsReadOnly(const QString& path);

}  // namespace excel
