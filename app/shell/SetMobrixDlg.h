// The application settings dialog (342): the log level for the next start.
// The level in force does not change; a different choice is announced as
// taking effect after a restart.
#pragma once

#include <QDialog>

#include "com/types.h"

class QComboBox;

class CSetMobrixDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetMobrixDlg(QWidget* parent = nullptr);

    BOOL OnInitDialog();
    void OnBnClickedOk();

    QComboBox* m_cmbLogLevel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitialized = false;
};
