/*
 * Creates, opens and saves workbooks. open() reads the whole file into memory, parses the zip and
 * its layout, and makes one foreign Sheet for each sheet listed. Sheets added later share spill_,
 * whose cell-format callback the constructor installs and the destructor removes. save() and
 * saveAs() both go through writeTo(). writeTo() waits for every spill, writes the package to
 * AtomicSave's temporary file, and commits it only on success.
 */
#include "core/Workbook.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QFileInfo>

#include "core/AtomicSave.h"
#include "win/systemreason.h"
#include "core/SpillArea.h"
#include "xlsx/Packager.h"
#include "xlsx/Zip.h"

namespace excel {

const QByteArray* Package::find(const QString& name) const {
    for (const auto& [n, bytes] : parts)
        if (n == name) return &bytes;
    return nullptr;
}

Workbook::Workbook() : spill_(std::make_shared<SpillArea>()) {
    spill_->setCellFormatSource([this] {
        // Styles are only ever added, and a style's format never changes once given.
        if (formatsFor_ != styles_.size()) {
            // Recomputed only when the number of styles has changed. For example, after a 13th
            // style is added to a cache made for 12.
            formats_ = xlsx::cellFormats(*this);
            formatsFor_ = styles_.size();
        }
        return formats_;
    });
}

// The sheets share the spill area and may keep it alive past the workbook. Clearing the source
// stops it from calling into a destroyed workbook.
Workbook::~Workbook() { spill_->setCellFormatSource(nullptr); }

QString Workbook::spillFolder() const {
    // The folder is returned only once the spills under way are written.
    spill_->settleAll();
    return spill_->folder();
}
QString Workbook::newSpillFile() { return spill_->newFile(); }

std::shared_ptr<Workbook> Workbook::createNew() {
    auto wb = std::make_shared<Workbook>();
    wb->original_ = xlsx::skeletonPackage();
    wb->addSheet(0);
    return wb;
}

Status Workbook::open(const QString& path, std::shared_ptr<Workbook>& out) {
    // A system failure is described by its reason alone: the caller names the file.
    const QString abs = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(abs).isDir()) return {STG_E_FILENOTFOUND, win::SystemReason(EISDIR)};
    // Opened with ::open so that errno describes a failure, then handed to QFile, which closes the
    // descriptor.
    const int fd = ::open(QFile::encodeName(abs).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {STG_E_FILENOTFOUND, win::SystemReason(errno)};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {STG_E_FILENOTFOUND, win::SystemReason(errno)};
    const qint64 size = file.size();
    // The size limit is checked before the whole-file buffer is allocated.
    if (size > xlsx::zipLimits().maxFile) return xlsx::fileTooLarge();
    // A buffer of the file's own size: a size passed to QIODevice::read is reserved whole.
    QByteArray bytes(size, Qt::Uninitialized);
    const qint64 got = file.read(bytes.data(), size);
    if (got < 0) return {STG_E_READFAULT, win::SystemReason(errno)};
    // A short read leaves only the bytes actually read.
    bytes.truncate(got);
    auto wb = std::make_shared<Workbook>();
    Status st = xlsx::readZip(bytes, wb->original_);
    if (!st.ok()) return st;
    xlsx::PackageLayout layout;
    if (!(st = xlsx::readLayout(wb->original_, layout)).ok()) return st;
    for (auto& [name, where] : layout.sheets) {
        auto sheet = std::make_shared<Sheet>(name);
        sheet->setForeign(where);
        wb->sheets_.push_back(std::move(sheet));
    }
    wb->active_ = layout.activeTab;
    // Three sheets read make the next new one "Sheet4". addSheet() still skips any name already
    // taken.
    wb->nextSheetNumber_ = wb->sheetCount() + 1;
    wb->path_ = abs;
    wb->readOnly_ = fileIsReadOnly(abs);
    out = std::move(wb);
    return {};
}

int Workbook::indexOf(const Sheet* s) const {
    // Calls come in runs on one sheet: try the last answer first.
    const int hint = lastIndex_.load(std::memory_order_relaxed);
    // lastIndex_ is only a hint, so relaxed ordering is enough. A stale or out-of-range hint only
    // costs the search below.
    if (hint < sheetCount() && sheets_[hint].get() == s) return hint;
    for (int i = 0; i < sheetCount(); ++i)
        if (sheets_[i].get() == s) {
            lastIndex_.store(i, std::memory_order_relaxed);
            return i;
        }
    return -1;
}

int Workbook::findSheet(const QString& name) const {
    for (int i = 0; i < sheetCount(); ++i)
        if (sheets_[i]->name().compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

std::shared_ptr<Sheet> Workbook::addSheet(int index0) {
    QString name;
    do name = QStringLiteral("Sheet%1").arg(nextSheetNumber_++);
    while (findSheet(name) >= 0);
    auto sheet = std::make_shared<Sheet>(name, spill_);
    // An out-of-range index puts the sheet first or last.
    index0 = std::clamp(index0, 0, sheetCount());
    // With sheet 1 active, an insert at 0 moves active_ to 2, so the same sheet stays active.
    if (index0 <= active_ && sheetCount() > 0) ++active_;  // the active sheet stays the same sheet
    sheets_.insert(sheets_.begin() + index0, sheet);
    return sheet;
}

Status Workbook::rename(Sheet& s, const QString& name) {
    if (!isValidSheetName(name))
        return {E_INVALIDARG, QStringLiteral("a sheet name must have 1 to 31 characters, none of : \\ / ? * [ ], "
                                             "and may not begin or end with an apostrophe")};
    const int other = findSheet(name);
    // Renaming a sheet to its own name, in any case, is allowed.
    if (other >= 0 && sheets_[other].get() != &s)
        return {E_INVALIDARG, QStringLiteral("another sheet is already named ") + sheets_[other]->name()};
    // A foreign sheet is refused only for a different name. Giving back the same name succeeds.
    if (s.isForeign() && s.name() != name)
        return {E_NOTIMPL, QStringLiteral("a sheet read from the file keeps its name, so that references to it stay valid")};
    s.setNameUnchecked(name);
    return {};
}

Status Workbook::save() {
    // Only a workbook with a path from open() or saveAs() can be saved. A read-only one is refused
    // before anything is written.
    if (path_.isEmpty()) return {E_FAIL, QStringLiteral("ブックはまだファイルに保存されていません")};
    if (readOnly_) return {STG_E_ACCESSDENIED, QStringLiteral("ブックは読み取り専用です")};
    return writeTo(path_, true);
}

Status Workbook::saveAs(const QString& path) {
    if (path.isEmpty()) return {E_INVALIDARG, QStringLiteral("ファイル名がありません")};
    QString target = QFileInfo(path).absoluteFilePath();
    // "report" becomes "report.xlsx"; "report.xls" is kept as it is.
    if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".xlsx");
    Status st = writeTo(target, false);
    if (st.ok()) {
        // The path and the read-only flag change only when the write succeeded.
        path_ = target;
        readOnly_ = false;
    }
    return st;
}

// Writes a temporary file beside the target, then puts it in place (AtomicSave).
Status Workbook::writeTo(const QString& target, bool replace) {
    // saveAs refuses an existing target here, before any spill is waited for.
    if (!replace && QFileInfo(target).exists())
        return fileExists();
    spill_->settleAll();  // the sheets are read from their spill files on the packager's threads
    AtomicSave save(target, replace ? AtomicSave::Mode::Replace : AtomicSave::Mode::CreateNew);
    const Status st = xlsx::writePackage(*this, save.tempPath());
    // A failed package write returns its status without committing.
    return st.ok() ? save.commit() : st;
}

bool fileIsReadOnly(const QString& path) {
    const QFileInfo info(path);
    const QString dir = info.absolutePath() + u'/';
    // The owner file Excel leaves beside an open workbook.
    if (QFileInfo::exists(dir + QStringLiteral("~$") + info.fileName())) return true;
    // The lock file LibreOffice leaves beside an open document.
    if (QFileInfo::exists(dir + QStringLiteral(".~lock.") + info.fileName() + u'#')) return true;
    return ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) != 0;
}

}  // namespace excel
