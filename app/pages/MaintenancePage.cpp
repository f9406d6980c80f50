/*
 * Lists a folder's text and image files and edits each file's record in the project's
 * FileIndividualSets on a five-column grid. A search collects names through GetFiles and
 * WalkFiles. CreatDispData turns them into rows carrying each record as read. SetDataToCtrl fills
 * the grid and keeps each row as shown in m_shownRows. BeforeEditVsflexgridl decides cell by cell
 * whether an edit may start and fills the setting column's drop-down, while edits and paints
 * re-evaluate IsChangeData to enable Save. GetDataFromCtrl writes only the rows the user changed,
 * SaveData then makes the saved rows the shown ones, and InitDialog must attach m_pGrid before the
 * grid can be filled or read.
 */
#include "MaintenancePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <utility>

#include "ComText.h"
#include "MOBRIXDoc.h"
#include "ShellLog.h"
#include "common/IntegerValue.h"
#include "grid/GridControl.h"
#include "win/dialogunits.h"
#include "win/pickers.h"
#include "win/shell.h"
#include "win/strings.h"
#include "win/waitcursor.h"

namespace {

// The grid's format string: five column titles separated by "|", applied by InitDialog together
// with PutCols(5), in the order of the kCol constants below.
const QString kHeader = QStringLiteral(
    "^　　　　比較ファイル名　　　　|^エビデンス埋込文字第1|^エビデンス埋込文字第2|^      比較設定      |^共通設定適用");
// Background colour that SetDataToCtrl paints over the file-name column of every data row.
constexpr unsigned kFileNameBack = 0xDCDCDC;
// Column indices used for every text read and write; kColCommon holds the check box.
constexpr int kColFile = 0, kColEvidence1 = 1, kColEvidence2 = 2, kColSetting = 3, kColCommon = 4;

// The file's record: S_OK with it, S_FALSE without one, or the failure.
HRESULT FindRecord(VelmoraLib::IFileIndividualSets* sets, const QString& fileName,
                   VelmoraLib::IFileIndividualSetPtr& record) {
    // The out pointer starts null, so a lookup that finds nothing leaves record empty. Attach
    // takes over the returned reference without adding one. The HRESULT passes through unchanged,
    // so callers can tell S_FALSE from a failure.
    VelmoraLib::IFileIndividualSet* found = nullptr;
    const HRESULT hr = sets->get_FileIndividualSetByFileName(ToBstr(fileName).GetBSTR(), &found);
    record.Attach(found);
    return hr;
}

// Reads the four stored strings in the field order of MaintenanceRecordValues, so the result
// compares field by field with GridRow::Written.
MaintenanceRecordValues ValuesOf(VelmoraLib::IFileIndividualSet* record) {
    return {FromBstr(record->GetEvidenceString1()), FromBstr(record->GetEvidenceString2()),
            FromBstr(record->GetIndividualSetCD()), FromBstr(record->GetImgComSetFlag())};
}

}  // namespace

// Example: "T01-Body" gives "T01", "A-B-C" gives "A", and the none entry " " has no hyphen and
// gives an empty code.
QString CMaintenancePage::GridRow::Code() const {
    const qsizetype hyphen = setting.indexOf(u'-');
    return hyphen < 0 ? QString() : setting.left(hyphen);
}

// A box that is checked (1) or absent (0) is not data on its own: such a row looks the same as a
// file without a record, which CreatDispData shows with 0 for text files and 1 for image files.
bool CMaintenancePage::GridRow::HasData() const {
    return !Code().isEmpty() || !evidence1.isEmpty() || !evidence2.isEmpty() || checkState == 2;
}

// The setting is compared by its code only, so another entry with the same code is no change;
// fileName is not compared.
bool CMaintenancePage::GridRow::SameValues(const GridRow& other) const {
    return evidence1 == other.evidence1 && evidence2 == other.evidence2 && Code() == other.Code() &&
           checkState == other.checkState;
}

// Example: code "T01", empty evidence strings and an unchecked box give {"", "", "T01", "2"}. A
// row without data gives nullopt, matching GetDataFromCtrl deleting the record.
std::optional<MaintenanceRecordValues> CMaintenancePage::GridRow::Written() const {
    if (!HasData()) return std::nullopt;
    return MaintenanceRecordValues{evidence1, evidence2, Code(), QString::number(checkState)};
}

// Geometry is in dialog units through Units. Labels are 10 units high, edits and buttons 14. Each
// control's object name is its control id.
CMaintenancePage::CMaintenancePage() : CParentPage(311, 336, 303) {
    auto label = [this](const QString& text, int x, int y, int width) { AddLabel(text, 0, Units(x, y, width, 10)); };
    auto edit = [this](int id, int x, int y, int width) { return AddEdit(id, Units(x, y, width, 14)); };
    auto button = [this](const QString& text, int id, int x, int y, int width) {
        return AddButton(text, id, Units(x, y, width, 14));
    };
    label(QStringLiteral("フォルダ"), 7, 7, 100);
    m_edtFolder = edit(1025, 7, 18, 296);
    QPushButton* browse = button(QStringLiteral("..."), 1026, 307, 18, 20);
    label(QStringLiteral("比較ファイル名"), 7, 38, 100);
    m_edtPattern = edit(1017, 7, 49, 150);
    m_chkSubFolder = new QCheckBox(QStringLiteral("サブフォルダを含める"), this);
    m_chkSubFolder->setObjectName(QStringLiteral("1029"));
    m_chkSubFolder->setGeometry(Units(167, 51, 120, 10));
    label(QStringLiteral("比較設定有無"), 7, 72, 60);
    m_cmbFilter = new QComboBox(this);
    m_cmbFilter->setObjectName(QStringLiteral("1027"));
    m_cmbFilter->setGeometry(Units(67, 70, 60, 14));
    m_cmbFilter->addItems({QStringLiteral("全て"), QStringLiteral("有"), QStringLiteral("無")});
    QPushButton* search = button(QStringLiteral("検索"), 1018, 277, 70, 50);

    m_ctlGrid = new GridControl(this);
    m_ctlGrid->setObjectName(QStringLiteral("1021"));
    m_ctlGrid->setGeometry(Units(0, 90, 335, 192));
    // The grid's own font: at 9 points the five padded titles fit its width.
    m_ctlGrid->setFont(win::DialogFont(QStringLiteral("MS UI Gothic"), 9));
    m_ctlGrid->PutFixedRows(1);
    m_ctlGrid->PutFixedCols(0);
    m_ctlGrid->PutEditable(true);

    QPushButton* erase = button(QStringLiteral("削除"), 1014, 221, 286, 50);
    erase->hide();
    m_btnSave = button(QStringLiteral("保存"), 1015, 277, 286, 50);
    // Stays disabled until OnUpdateSaveState finds a changed row.
    m_btnSave->setEnabled(false);

    // Tab order follows the form from top to bottom; the hidden button is not in it.
    const QList<QWidget*> order{m_edtFolder, browse, m_edtPattern, m_chkSubFolder, m_cmbFilter,
                                search,      m_ctlGrid, m_btnSave};
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    connect(browse, &QPushButton::clicked, this, &CMaintenancePage::OnBnClickedBtnSearchFolder);
    connect(search, &QPushButton::clicked, this, &CMaintenancePage::OnBnClickedBtnSearch);
    connect(m_btnSave, &QPushButton::clicked, this, &CMaintenancePage::OnBnClickedBtnSave);
    // A direct connection runs the handler inside the grid's emit, so a change to cancel reaches
    // the grid before it starts the edit; a queued call could not report back.
    connect(m_ctlGrid, &GridControl::BeforeEdit, this, &CMaintenancePage::BeforeEditVsflexgridl, Qt::DirectConnection);
    connect(m_ctlGrid, &GridControl::ValidateEdit, this, &CMaintenancePage::ValidateEditVsflexgridl,
            Qt::DirectConnection);
}

void CMaintenancePage::DoDataExchange() {
    CParentPage::DoDataExchange();
    Trace("CMaintenancePage::DoDataExchange");
}

// m_pGrid is set only after the base InitDialog succeeds. Until then SetDataToCtrl,
// GetDataFromCtrl and IsChangeData return FALSE. The filter starts at its first entry, which lists
// every row.
BOOL CMaintenancePage::InitDialog() {
    BOOL result = FALSE;
    Guarded("CMaintenancePage::InitDialog", [&] {
        if (!CParentPage::InitDialog()) return;
        m_pGrid = m_ctlGrid;
        m_cmbFilter->setCurrentIndex(0);
        m_pGrid->PutCols(5);
        m_pGrid->PutFormatString(kHeader);
        Trace("CMaintenancePage::InitDialog");
        result = TRUE;
    });
    return result;
}

// The picker starts at the edit's current text, and the edit changes only when the picker returns
// true; cancelling leaves it as it was.
void CMaintenancePage::OnBnClickedBtnSearchFolder() {
    Guarded("CMaintenancePage::OnBnClickedBtnSearchFolder", [&] {
        QString chosen;
        if (win::BrowseForFolder(this, win::LoadResourceString(109), m_edtFolder->text(), chosen))
            m_edtFolder->setText(chosen);
        Trace("CMaintenancePage::OnBnClickedBtnSearchFolder");
    });
}

// The inputs are read first, then pending grid edits go through Save(TRUE). IDCANCEL abandons the
// search, and the grid keeps its rows.
void CMaintenancePage::OnBnClickedBtnSearch() {
    Guarded("CMaintenancePage::OnBnClickedBtnSearch", [&] {
        const QString folder = m_edtFolder->text();
        QString pattern = m_edtPattern->text();
        const BOOL subFolder = m_chkSubFolder->isChecked();
        if (Save(TRUE) == IDCANCEL) return;
        // With no folder, the picker opens after the message, but the search does not run again on
        // its own.
        if (folder.isEmpty()) {
            win::AppMessageBox(QStringLiteral("フォルダ名を入力してください。"), MB_OK);
            OnBnClickedBtnSearchFolder();
            Trace("CMaintenancePage::OnBnClickedBtnSearch_IsEmpty");
            return;
        }
        if (!PathFileExistsW(folder)) {
            win::AppMessageBox(114, MB_ICONEXCLAMATION);
            m_edtFolder->setFocus();
            Trace("CMaintenancePage::OnBnClickedBtnSearch_FileExists");
            return;
        }
        // An empty pattern becomes "*.*" and is written back, so the edit shows the pattern
        // actually used.
        if (pattern.isEmpty()) {
            pattern = QStringLiteral("*.*");
            m_edtPattern->setText(pattern);
        }
        const CWaitCursor wait;  // a large tree takes a moment to list and show
        const LogBatch lines;    // and writes many lines meanwhile, the library's among them
        // Cleared because GetFiles appends to the list.
        m_arrFileNames.clear();
        GetFiles(folder, pattern, subFolder, m_arrFileNames);
        SetDataToCtrl();
        Trace("CMaintenancePage::OnBnClickedBtnSearch");
    });
}

void CMaintenancePage::OnBnClickedBtnSave() {
    SaveData();
    Trace("CMaintenancePage::OnBnClickedBtnSave");
}

// One VisitedFolders object lives for the whole walk and starts at the root, so folders reached
// again through links are recognised across all levels.
void CMaintenancePage::GetFiles(const QString& folder, const QString& pattern, BOOL bSubFolder, QStringList& names) {
    VelmoraCOMMON::VisitedFolders visited;
    visited.Start(folder, bSubFolder);
    WalkFiles(folder, pattern, bSubFolder, names, visited);
}

// Each folder is listed twice: with the pattern for files, then with "*.*" for sub-folders, so a
// pattern such as "*.txt" does not hide the sub-folders. Only bare names are collected, so equal
// names in different folders repeat; CreatDispData merges them.
void CMaintenancePage::WalkFiles(const QString& folder, const QString& pattern, BOOL bSubFolder,
                                 QStringList& names, VelmoraCOMMON::VisitedFolders& visited) {
    Guarded("CMaintenancePage::GetFiles", [&] {
        std::vector<VelmoraCOMMON::FoundEntry> entries;
        VelmoraCOMMON::FindFolderEntries(folder, pattern, entries);
        for (const VelmoraCOMMON::FoundEntry& entry : entries)
            if (!entry.isDirectory) names << entry.name;
        if (!bSubFolder) return;
        entries.clear();
        VelmoraCOMMON::FindFolderEntries(folder, QStringLiteral("*.*"), entries);
        for (const VelmoraCOMMON::FoundEntry& entry : entries) {
            if (!entry.isDirectory) continue;
            const QString path = VelmoraCOMMON::JoinListedPath(folder, entry.name);
            // Enter returning false ends the descent into a folder already entered, for example a
            // link back to an ancestor.
            if (visited.Enter(path, entry.isLink)) WalkFiles(path, pattern, bSubFolder, names, visited);
        }
        Trace("CMaintenancePage::GetFiles");
    });
}

// Rows are cleared before the guarded block, so after a failure the caller gets the rows built up
// to that point.
void CMaintenancePage::CreatDispData(std::vector<stMaintenanceDispData>& rows) {
    rows.clear();
    Guarded("CMaintenancePage::CreatDispData", [&] {
        VelmoraLib::IFileIndividualSetsPtr sets = m_pProject->GetFileIndividualSets();
        const int filter = m_cmbFilter->currentIndex();
        QSet<QString> listed;  // upper-cased names of the rows so far
        for (const QString& name : std::as_const(m_arrFileNames)) {
            const bool text = m_pProject->CheckFileExtensionTxt(ToBstr(name)) != VARIANT_FALSE;
            // Names that are neither text nor image files get no row.
            if (!text && m_pProject->CheckFileExtensionImg(ToBstr(name)) == VARIANT_FALSE) continue;
            // Duplicates are found ignoring case: "A.TXT" in the root and "a.txt" in a sub-folder
            // give one row, the root's, because a folder's files are listed before its
            // sub-folders.
            const QString key = name.toUpper();
            if (listed.contains(key)) continue;
            listed.insert(key);

            stMaintenanceDispData row;
            row.FileName = name;
            VelmoraLib::IFileIndividualSetPtr record;
            // Only S_OK with a record fills the stored values. S_FALSE or a failure leaves Stored
            // empty, with state 0 for a text file and 1 for an image file.
            if (FindRecord(sets, name, record) == S_OK && record) {
                row.Stored = ValuesOf(record);
                row.EvidenceString1 = row.Stored->evidence1;
                row.EvidenceString2 = row.Stored->evidence2;
                row.IndividualSetCD = row.Stored->code;
                row.CheckState = IntegerValue(row.Stored->flag);
            } else {
                row.CheckState = text ? 0 : 1;
            }
            // Filter by combo index: 0 keeps every row, 1 only rows with a code, 2 only rows
            // without one. It applies after the duplicate check, so a filtered-out name still
            // hides later duplicates.
            const bool add = filter == 0 || (filter == 1 && !row.IndividualSetCD.isEmpty()) ||
                             (filter == 2 && row.IndividualSetCD.isEmpty());
            if (add) rows.push_back(row);
        }
        Trace("CMaintenancePage::CreatDispData");
    });
}

// A linear search over the image or text settings that stops at the first matching code with a
// non-empty name.
QString CMaintenancePage::GetComBSetIndex(const QString& code, int checkState) {
    QString name;
    Guarded("CMaintenancePage::GetComBSetIndex", [&] {
        if (checkState != 0) {
            VelmoraLib::IImageIndividualSetsPtr sets = m_pProject->GetImageIndividualSets();
            const long count = sets->GetCount();
            for (long i = 0; i < count && name.isEmpty(); ++i) {
                VelmoraLib::IImageIndividualSetPtr set = sets->GetImageIndividualSet(i);
                if (FromBstr(set->GetCD()) == code) name = FromBstr(set->GetName());
            }
        } else {
            VelmoraLib::ITextSetsPtr sets = m_pProject->GetTextSets();
            const long count = sets->GetCount();
            for (long i = 0; i < count && name.isEmpty(); ++i) {
                VelmoraLib::ITextSetPtr set = sets->GetTextSet(i);
                if (FromBstr(set->GetCD()) == code) name = FromBstr(set->GetName());
            }
        }
        Trace("CMaintenancePage::GetComBSetIndex");
    });
    return name;
}

BOOL CMaintenancePage::SetDataToCtrl() {
    if (!m_pGrid) {
        Trace("CMaintenancePage::SetDataToCtrl_NULL");
        return FALSE;
    }
    const LogBatch lines;  // a few lines for each name, the library's among them
    std::vector<stMaintenanceDispData> rows;
    CreatDispData(rows);
    // Rebuilt alongside the grid: entry i belongs to grid row i + 1, below the single fixed header
    // row.
    m_shownRows.clear();
    // Redraw stays off during the fill and is turned back on after the guarded block, even when it
    // failed.
    m_pGrid->PutRedraw(0);
    const bool done = Guarded("CMaintenancePage::SetDataToCtrl", [&] {
        m_pGrid->Clear(1);
        const int fixedRows = m_pGrid->GetFixedRows();
        // Cutting the row count back to the fixed rows removes every earlier data row before the
        // new count is set.
        m_pGrid->PutRows(fixedRows);
        m_pGrid->PutRows(fixedRows + int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            const stMaintenanceDispData& data = rows[i];
            const int r = i + 1;
            m_pGrid->PutRow(r);
            m_pGrid->PutTextMatrix(r, kColFile, data.FileName);
            m_pGrid->PutTextMatrix(r, kColEvidence1, data.EvidenceString1);
            m_pGrid->PutTextMatrix(r, kColEvidence2, data.EvidenceString2);
            const QString name = GetComBSetIndex(data.IndividualSetCD, data.CheckState);
            // Shows "code-name", for example "T01-Body"; with no code, only the looked-up name.
            m_pGrid->PutTextMatrix(r, kColSetting,
                                   data.IndividualSetCD.isEmpty() ? name : data.IndividualSetCD + u'-' + name);
            // The box cell is selected so that the alignment and check calls apply to it. Text
            // rows get empty text and no box.
            m_pGrid->Select(r, kColCommon);
            m_pGrid->PutCellPictureAlignment(4);
            if (data.CheckState == 0)
                m_pGrid->PutTextMatrix(r, kColCommon, QString());
            else
                m_pGrid->PutCellChecked(data.CheckState == 1 ? 1 : 2);
            // The row is read back from the grid rather than taken from data, so later comparisons
            // see exactly what the grid holds.
            m_shownRows.push_back({ReadRow(r), data.Stored});
            Trace("CMaintenancePage::SetDataToCtrl_PUT");
        }
        // The formats cover the data rows 1 to last; with no rows, last is 0 and nothing is
        // formatted.
        const int last = m_pGrid->GetRows() - 1;
        if (last > 0) {
            m_pGrid->PutCell(GridControl::CellBackColor, 1, kColFile, last, kColFile, kFileNameBack);
            m_pGrid->PutCell(GridControl::CellAlignment, 1, 0, last, m_pGrid->GetCols() - 1, 1);
        }
        m_pGrid->PutRow(0);
    });
    // Selecting each row's box scrolled the view; a new list shows from its start.
    m_pGrid->scrollToTop();
    m_pGrid->horizontalScrollBar()->setValue(0);
    m_pGrid->PutRedraw(1);
    if (!done) return FALSE;
    // Save's state is re-evaluated later, once the new grid is shown.
    UpdateSaveStateLater();
    Trace("CMaintenancePage::SetDataToCtrl");
    return TRUE;
}

// Text files and image files draw their drop-down from different setting lists. The list opens
// with index -1 showing " " for no setting, for example "#-1; |#0;T01-Body".
void CMaintenancePage::BeforeEditVsflexgridl(int row, int col, bool& cancel) {
    const bool done = Guarded("CMaintenancePage::BeforeEditVsflexgridl", [&] {
        const QString fileName = m_pGrid->GetTextMatrix(row, kColFile);
        // Any file that does not have a text extension is treated as an image file here.
        const bool image = m_pProject->CheckFileExtensionTxt(ToBstr(fileName)) == VARIANT_FALSE;
        if (col == kColSetting) {
            QString list = QStringLiteral("#-1; ");
            auto add = [&list](long index, const _bstr_t& code, const _bstr_t& name) {
                list += QStringLiteral("|#") + QString::number(index) + u';' + FromBstr(code) + u'-' + FromBstr(name);
                Trace("CMaintenancePage::SetDataToCtrl_GET");
            };
            if (image) {
                VelmoraLib::IImageIndividualSetsPtr sets = m_pProject->GetImageIndividualSets();
                const long count = sets->GetCount();
                for (long i = 0; i < count; ++i) {
                    VelmoraLib::IImageIndividualSetPtr set = sets->GetImageIndividualSet(i);
                    add(i, set->GetCD(), set->GetName());
                }
            } else {
                VelmoraLib::ITextSetsPtr sets = m_pProject->GetTextSets();
                const long count = sets->GetCount();
                for (long i = 0; i < count; ++i) {
                    VelmoraLib::ITextSetPtr set = sets->GetTextSet(i);
                    add(i, set->GetCD(), set->GetName());
                }
            }
            m_pGrid->PutComboList(list);
        } else {
            m_pGrid->PutComboList(QString());
            // The file-name column is never editable. The evidence and box columns are editable
            // only for image files.
            if (col == kColFile || !image) {
                cancel = true;
                Trace("CMaintenancePage::BeforeEditVsflexgridl_IF");
                return;
            }
        }
        Trace("CMaintenancePage::BeforeEditVsflexgridl");
    });
    // A failure inside the guarded block also cancels the edit.
    if (!done) cancel = true;  // no edit on a row the page could not judge
}

// Rejects nothing; it only schedules the Save button's re-evaluation.
void CMaintenancePage::ValidateEditVsflexgridl(int, int, bool&) {
    UpdateSaveStateLater();
    Trace("CMaintenancePage::ValidateEditVsflexgridl");
}

CMaintenancePage::GridRow CMaintenancePage::ReadRow(int row) const {
    return {m_pGrid->GetTextMatrix(row, kColFile), m_pGrid->GetTextMatrix(row, kColEvidence1),
            m_pGrid->GetTextMatrix(row, kColEvidence2), m_pGrid->GetTextMatrix(row, kColSetting),
            m_pGrid->GetCell(GridControl::CellChecked, row, kColCommon).toInt()};
}

// Maps a grid row to its m_shownRows index by subtracting the fixed rows. The header row (-1) and
// rows past the list give null.
const CMaintenancePage::ShownRow* CMaintenancePage::Shown(int row) const {
    const qsizetype index = row - m_pGrid->GetFixedRows();
    return index >= 0 && index < qsizetype(m_shownRows.size()) ? &m_shownRows[index] : nullptr;
}

// A row without shown state counts as changed, so it is always considered for writing.
bool CMaintenancePage::ChangedByUser(int row, const GridRow& data) const {
    const ShownRow* shown = Shown(row);
    return !shown || !data.SameValues(shown->grid);
}

// Conflict only when the record now differs both from the record as shown and from what this row
// would write. Example: shown with no record, now code "T02", row writes "T01" gives a conflict.
// If another program wrote "T01" too, there is none.
bool CMaintenancePage::ChangedElsewhere(int row, const GridRow& data, VelmoraLib::IFileIndividualSet* record) const {
    const ShownRow* shown = Shown(row);
    if (!shown) return false;
    const std::optional<MaintenanceRecordValues> now = record ? std::optional(ValuesOf(record)) : std::nullopt;
    return now != shown->stored && now != data.Written();
}

BOOL CMaintenancePage::GetDataFromCtrl() {
    if (!m_pGrid || !m_pProject) return FALSE;
    const LogBatch lines;  // a lookup's lines for each row
    BOOL result = FALSE;
    Guarded("CMaintenancePage::GetDataFromCtrl", [&] {
        VelmoraLib::IFileIndividualSetsPtr sets = m_pProject->GetFileIndividualSets();
        // The question is asked at most once per pass; after a yes, later conflicting rows are
        // written without asking.
        bool overwriteAsked = false;
        for (int i = m_pGrid->GetFixedRows(); i < m_pGrid->GetRows(); ++i) {
            m_pGrid->PutRow(i);
            const GridRow row = ReadRow(i);
            VelmoraLib::IFileIndividualSetPtr record;
            const HRESULT hr = FindRecord(sets, row.fileName, record);
            // A failed lookup skips only that row; the pass continues and can still return TRUE.
            if (FAILED(hr)) {
                Trace("CMaintenancePage::GetDataFromCtrl_SetsFailed");
                continue;
            }
            Trace("CMaintenancePage::GetDataFromCtrl_CreateNew");
            // Unchanged rows keep whatever the project holds, including values written there by
            // another program.
            if (!ChangedByUser(i, row)) continue;  // the record stays as the project holds it now
            if (!overwriteAsked && ChangedElsewhere(i, row, record)) {
                overwriteAsked = true;
                // Declining, or having no document to ask, ends the pass with FALSE after the rows
                // written so far are removed from the project.
                if (!Document() || !Document()->AskToWriteOverChange()) {
                    DropEditsFromProject();  // the rows written so far
                    DeclineSave();
                    return;
                }
            }
            const bool hasData = row.HasData();
            // With no record, a row without data needs nothing. Otherwise a new record is created
            // and added to the sets before its file name is set.
            if (!record) {
                if (!hasData) continue;
                if (FAILED(record.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)))) {
                    Trace("CMaintenancePage::GetDataFromCtrl_CreateInstanceFailde");
                    // A failed creation ends the pass with FALSE; rows written earlier in the pass
                    // stay in the project.
                    return;
                }
                sets->Add(record);
                record->PutFileName(ToBstr(row.fileName));
            }
            if (hasData) {
                record->PutIndividualSetCD(ToBstr(row.Code()));
                record->PutEvidenceString1(ToBstr(row.evidence1));
                record->PutEvidenceString2(ToBstr(row.evidence2));
                record->PutImgComSetFlag(ToBstr(QString::number(row.checkState)));
            } else {
                // A changed row without data removes the file's record.
                sets->DeleteByFileName(ToBstr(row.fileName));
            }
        }
        m_pGrid->PutRow(0);
        Trace("CMaintenancePage::GetDataFromCtrl");
        result = TRUE;
    });
    return result;
}

// Runs at every paint and stops at the first changed row. A row the user changed counts only if it
// differs from the record as it is now, so a row matching the current record leaves Save disabled.
BOOL CMaintenancePage::IsChangeData() {
    if (!m_pGrid || !m_pProject) return FALSE;
    const LogBatch lines;  // a lookup's lines for each row, at every paint
    BOOL changed = FALSE;
    Guarded("CMaintenancePage::IsChangeData", [&] {
        VelmoraLib::IFileIndividualSetsPtr sets = m_pProject->GetFileIndividualSets();
        for (int i = m_pGrid->GetFixedRows(); i < m_pGrid->GetRows(); ++i) {
            const GridRow row = ReadRow(i);
            VelmoraLib::IFileIndividualSetPtr record;
            if (FAILED(FindRecord(sets, row.fileName, record))) continue;
            if (!ChangedByUser(i, row)) continue;
            // No record but data in the row means saving would create one.
            if (!record) {
                if (!row.HasData()) continue;
                Trace("CMaintenancePage::IsChangeData_ISEMPTY");
                changed = TRUE;
                return;
            }
            if (row.evidence1 != FromBstr(record->GetEvidenceString1()) ||
                row.evidence2 != FromBstr(record->GetEvidenceString2()) ||
                row.Code() != FromBstr(record->GetIndividualSetCD()) ||
                QString::number(row.checkState) != FromBstr(record->GetImgComSetFlag())) {
                Trace("CMaintenancePage::IsChangeData_Changed");
                changed = TRUE;
                return;
            }
        }
        Trace("CMaintenancePage::IsChangeData");
    });
    return changed;
}

BOOL CMaintenancePage::SaveData() {
    DropEditsFromProject();  // a failed save's rows: written again from the grid
    if (!CParentPage::SaveData()) return FALSE;
    // The rows as saved are the rows as shown from now on.
    const int fixedRows = m_pGrid->GetFixedRows();
    // Only rows that differ from their shown state are replaced, taking the written record as
    // their stored state. Untouched rows keep the record as first read, so ChangedElsewhere still
    // compares with it.
    for (int i = 0; i < int(m_shownRows.size()); ++i) {
        const GridRow row = ReadRow(fixedRows + i);
        if (!row.SameValues(m_shownRows[i].grid)) m_shownRows[i] = {row, row.Written()};
    }
    return TRUE;
}

// Save is enabled exactly when IsChangeData reports a change.
void CMaintenancePage::OnUpdateSaveState() {
    m_btnSave->setEnabled(IsChangeData());
    Trace("CMaintenancePage::OnPaint");
}
