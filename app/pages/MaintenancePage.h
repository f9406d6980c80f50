// The maintenance page (311): lists the text and image files of a folder
// that a name pattern finds, one row per name (ignoring case), and edits
// each name's per-file settings on a grid: the two evidence strings (image
// files), the text or image setting that applies, and whether the project's
// common rectangles apply (image files). Saving writes the rows into the
// project's FileIndividualSets.
//
// A row's setting text is "code-name" (or a single space for none): its code
// is the text before the first "-", empty without one. A row has data when
// it has a code, an evidence string or an unchecked box; a row without data
// has no record.
//
// The page keeps each row as it showed it (or last saved it), with its
// record as read then. Saving writes only the rows the user changed, so a
// reload of the project file (every extension check) never puts the grid's
// old values over another program's; a changed row whose record was changed
// elsewhere too asks first whether to write over that change.
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "ParentPage.h"
#include "common/FolderSearch.h"

class GridControl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// A per-file record's values as the project holds them.
struct MaintenanceRecordValues {
    QString evidence1, evidence2, code, flag;
    bool operator==(const MaintenanceRecordValues&) const = default;
};

// One grid row, built by CreatDispData for one SetDataToCtrl.
struct stMaintenanceDispData {
    QString FileName;
    QString EvidenceString1;
    QString EvidenceString2;
    QString IndividualSetCD;
    int CheckState = 1;  // 0 text file (no box), 1 common rectangles apply, 2 they do not
    std::optional<MaintenanceRecordValues> Stored;  // the record as read; none without one
};

class CMaintenancePage : public CParentPage {
    Q_OBJECT
public:
    CMaintenancePage();

    BOOL InitDialog() override;
    BOOL SetDataToCtrl() override;
    BOOL GetDataFromCtrl() override;
    BOOL IsChangeData() override;
    BOOL SaveData() override;

    void OnBnClickedBtnSearchFolder();
    void OnBnClickedBtnSearch();
    void OnBnClickedBtnSave();
    // Appends the names of folder's files that pattern finds, then (when
    // bSubFolder) those of its sub-folders, depth first; each real folder
    // is entered once.
    void GetFiles(const QString& folder, const QString& pattern, BOOL bSubFolder, QStringList& names);
    void CreatDispData(std::vector<stMaintenanceDispData>& rows);
    // The name of the setting with code: an image setting when checkState is
    // not 0, else a text setting; empty when none has it.
    QString GetComBSetIndex(const QString& code, int checkState);
    void BeforeEditVsflexgridl(int row, int col, bool& cancel);
    void ValidateEditVsflexgridl(int row, int col, bool& cancel);

    QLineEdit* m_edtFolder;
    QLineEdit* m_edtPattern;
    QCheckBox* m_chkSubFolder;
    QComboBox* m_cmbFilter;
    QPushButton* m_btnSave;
    GridControl* m_ctlGrid;          // control 1021
    GridControl* m_pGrid = nullptr;  // the grid once InitDialog attached it
    QStringList m_arrFileNames;      // names found by the last search, duplicates included

protected:
    void DoDataExchange() override;
    void OnUpdateSaveState() override;  // the paint handler's Save re-evaluation

private:
    // A data row as the grid holds it: texts of columns 0 to 3, box of 4.
    struct GridRow {
        QString fileName, evidence1, evidence2, setting;
        int checkState;
        QString Code() const;
        bool HasData() const;
        // The values saving stores (the setting by its code).
        bool SameValues(const GridRow& other) const;
        // The record saving leaves: none for a row without data.
        std::optional<MaintenanceRecordValues> Written() const;
    };
    // A row as the page showed it or last saved it, and its record then.
    struct ShownRow {
        GridRow grid;
        std::optional<MaintenanceRecordValues> stored;
    };
    GridRow ReadRow(int row) const;
    // The shown state of grid row `row`; null when the page has none for it.
    const ShownRow* Shown(int row) const;
    // Whether the user changed grid row `row` (holding `data`) since shown.
    bool ChangedByUser(int row, const GridRow& data) const;
    // Whether the record of a changed row was changed elsewhere since shown,
    // to other values than the row's.
    bool ChangedElsewhere(int row, const GridRow& data, VelmoraLib::IFileIndividualSet* record) const;
    void WalkFiles(const QString& folder, const QString& pattern, BOOL bSubFolder, QStringList& names,
                   VelmoraCOMMON::VisitedFolders& visited);

    std::vector<ShownRow> m_shownRows;  // one per data row
};
