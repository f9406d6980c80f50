// The project selection dialog (312): a project folder, then an existing
// project of it (its project files "<name>.mbxproj", in the folder's order)
// or the name of a new one. The caller fills in folder and name and reads
// both back after IDOK.
// Enter anywhere runs 実行 once; Esc is ignored; only 実行 (after its check)
// and キャンセル close it.
#pragma once

#include <QDialog>
#include <QString>

#include "com/types.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CSelectProjectDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSelectProjectDlg(QWidget* parent = nullptr);

    BOOL OnInitDialog();
    BOOL SetDataToCtrl();
    // Fills the list with the folder's projects; TRUE when it held one.
    BOOL CreatComb();
    // Checks the folder and the name and takes them; FALSE keeps the dialog open.
    // A name must keep its project file in the folder: no "/" or "\\", not
    // "." or "..".
    BOOL GetDataFromCtrl();

    void OnBnClickedBtnExec();
    void OnBnClickedBtnSelectFolder();
    void OnEnSetfocusEdtProjectFolder();
    void OnEnKillfocusEdtProjectFolder();
    void OnCbnSelchangeCmbProjectOpen();
    void OnKillfocusEdtProjectNew();
    void OnClickedBtnCancel();

    QLineEdit* m_edtProjectFolder;
    QComboBox* m_cmbProjectOpen;
    QLineEdit* m_edtProjectNew;
    QString m_strProjectDirectory;
    QString m_strProjectName;
    QString m_strFolderOnFocus;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The list entry of that text (prefix: beginning with it), searched from
    // entry 1 on and wrapping, case ignored; for the whole text an entry of
    // the same case wins over one that differs only in case. -1 when none.
    int FindEntry(const QString& text, bool prefix) const;

    QPushButton* m_btnExec;
    bool m_bInitialized = false;
};
