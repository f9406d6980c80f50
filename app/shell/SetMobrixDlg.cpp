/*
 * Lets the user choose ERROR or FLOW as the log level and stores the choice in the application
 * object's m_strLogLevel. The first show fills the list and selects the entry that matches the
 * stored level. 実行 writes the selection back and, when it differs from what GetLogLevel returns,
 * tells the user to restart. キャンセル closes with nothing stored.
 */
#include "SetMobrixDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "MOBRIXApp.h"
#include "ShellLog.h"
#include "win/dialogunits.h"
#include "win/strings.h"

CSetMobrixDlg::CSetMobrixDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setFont(win::DialogFont(QStringLiteral("MS UI Gothic"), 12));
    setWindowTitle(QStringLiteral("MO-BRIX設定"));
    const win::DialogUnits units(font());
    // A fixed size of 304 × 136 dialog units, converted to pixels from this font.
    setFixedSize(units.Map(0, 0, 304, 136).size());

    auto* caption = new QLabel(QStringLiteral("ログ出力レベル"), this);
    caption->setGeometry(units.Map(14, 33, 62, 10));
    m_cmbLogLevel = new QComboBox(this);
    m_cmbLogLevel->setObjectName(QStringLiteral("1041"));
    m_cmbLogLevel->setGeometry(units.Map(82, 32, 100, 14));

    auto* ok = new QPushButton(QStringLiteral("実行"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setGeometry(units.Map(193, 114, 50, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    cancel->setGeometry(units.Map(247, 114, 50, 14));
    cancel->setAutoDefault(false);
    // Tab goes from 実行 to キャンセル, then to the list.
    setTabOrder(ok, cancel);
    setTabOrder(cancel, m_cmbLogLevel);
    connect(ok, &QPushButton::clicked, this, &CSetMobrixDlg::OnBnClickedOk);
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

void CSetMobrixDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs once, so the two entries are never added twice.
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
}

BOOL CSetMobrixDlg::OnInitDialog() {
    try {
        m_cmbLogLevel->addItem(QStringLiteral("ERROR"));
        m_cmbLogLevel->addItem(QStringLiteral("FLOW"));
        // Replaces the dialog-unit placement from the constructor with fixed pixel coordinates and
        // keeps the current height.
        m_cmbLogLevel->setGeometry(165, 65, 200, m_cmbLogLevel->height());
        // The entry that begins with the level (case ignored); none for an empty level.
        const QString level = CMOBRIXApp::Instance()->m_strLogLevel;
        int selected = -1;
        // For example, "flow" or "F" selects FLOW (index 1), while an empty level leaves index -1.
        for (int i = 0; i < m_cmbLogLevel->count() && !level.isEmpty(); ++i)
            if (m_cmbLogLevel->itemText(i).startsWith(level, Qt::CaseInsensitive)) {
                selected = i;
                break;
            }
        m_cmbLogLevel->setCurrentIndex(selected);
        // Found by the object name the constructor gave it.
        findChild<QPushButton*>(QStringLiteral("IDOK"))->setFocus();
        Trace("CSetMobrixDlg::OnInitDialog");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CSetMobrixDlg::OnInitDialog", error);
    }
    return FALSE;
}

void CSetMobrixDlg::OnBnClickedOk() {
    try {
        CMOBRIXApp* app = CMOBRIXApp::Instance();
        // With no selection, an empty level is stored.
        app->m_strLogLevel = m_cmbLogLevel->currentIndex() < 0 ? QString() : m_cmbLogLevel->currentText();
        if (app->m_strLogLevel != GetLogLevel())
            win::AppMessageBox(QStringLiteral("ログレベル設定を有効にするには、MO-BRIXを再起動してください。"), MB_OK);
        done(IDOK);
        Trace("CSetMobrixDlg::OnBnClickedOk");
    } catch (const std::exception& error) {
        LogCaught("CSetMobrixDlg::OnBnClickedOk", error);
    }
}
