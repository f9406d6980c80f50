/*
 * Builds the evidence page and passes its folder, output folder and workbook name to a new
 * evidence-file object of the library. The constructor lays out the three fields, two browse
 * buttons and the run button, and wires them. OnBnClickedBtnSubmit requires every field to be
 * filled and both folders to pass KillFocusSelectFolder, then sets the object's data and runs it.
 * Exceptions in the handlers are logged through LogCaught.
 */
#include "CreateEvidencePage.h"

#include <QLineEdit>
#include <QPushButton>

#include "ComText.h"
#include "ShellLog.h"
#include "win/strings.h"

namespace {
// Field ids; 1025 and 1026 are the browse buttons of the first two, and 1028 is the run button.
constexpr int kFolder = 1021, kOutput = 1022, kBook = 1023;
}

CCreateEvidencePage::CCreateEvidencePage() : CRunPage(316, 367, 322) {
    AddGroupFrame(7, 7, 353, 150);
    AddField(kFolder, QStringLiteral("フォルダ名"), 26, 18, 300, true, 1025);
    AddField(kOutput, QStringLiteral("出力フォルダ名"), 26, 50, 300, true, 1026);
    AddField(kBook, QStringLiteral("エビデンス ファイル名"), 26, 82, 300, true);
    AddSubmit(310, 165);
    AddHiddenLog();
    const QList<QWidget*> order{Edit(kFolder), Button(1025), Edit(kOutput), Button(1026), Edit(kBook), Button(1028)};
    // Tab moves through each field, its browse button and then the run button in the listed order.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    connect(Button(1025), &QPushButton::clicked, this, &CCreateEvidencePage::OnBnClickedBtnFolderB);
    connect(Button(1026), &QPushButton::clicked, this, &CCreateEvidencePage::OnBnClickedBtnResultFolder);
    connect(Button(1028), &QPushButton::clicked, this, &CCreateEvidencePage::OnBnClickedBtnSubmit);
}

void CCreateEvidencePage::DoDataExchange() {
    CParentPage::DoDataExchange();
    Trace("CCreateEvidencePage::DoDataExchange");
}

BOOL CCreateEvidencePage::InitDialog() {
    try {
        const BOOL result = CParentPage::InitDialog();
        // The trace tells a failed base initialisation apart; the result is passed on unchanged.
        Trace(result ? "CCreateEvidencePage::InitDialog" : "CCreateEvidencePage::InitDialog_False");
        return result;
    } catch (const std::exception& error) {
        LogCaught("CCreateEvidencePage::InitDialog", error);
    }
    return FALSE;
}

void CCreateEvidencePage::OnBnClickedBtnFolderB() {
    SelectFolder(kFolder);
    Trace("CCreateEvidencePage::OnBnClickedBtnFolderB");
}

void CCreateEvidencePage::OnBnClickedBtnResultFolder() {
    SelectFolder(kOutput);
    Trace("CCreateEvidencePage::OnBnClickedBtnResultFolder");
}

BOOL CCreateEvidencePage::SelectFolder(int editId) {
    try {
        PickFolder(editId);
        Trace("CCreateEvidencePage::SelectFolder");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CCreateEvidencePage::SelectFolder", error);
    }
    return FALSE;
}

BOOL CCreateEvidencePage::KillFocusSelectFolder(int editId) {
    try {
        // An empty field passes here; the submit handler has already refused empty fields before
        // it calls this.
        if (Edit(editId)->text().isEmpty()) {
            Trace("CCreateEvidencePage::KillFocusSelectFolder_TRUE");
            return TRUE;
        }
        // Unlike the compare page, this check asks for Takes::FolderOnly.
        if (!FolderExists(editId, Takes::FolderOnly)) {
            Trace("CCreateEvidencePage::KillFocusSelectFolder_FALSE");
            return FALSE;
        }
        Trace("CCreateEvidencePage::KillFocusSelectFolder");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CCreateEvidencePage::KillFocusSelectFolder", error);
    }
    return FALSE;
}

void CCreateEvidencePage::OnBnClickedBtnSubmit() {
    try {
        // Empty fields are reported in form order, one per click; an empty folder opens its browse
        // dialog, an empty workbook name takes the focus.
        if (Edit(kFolder)->text().isEmpty()) {
            win::AppMessageBox(QStringLiteral("フォルダ名を入力してください"), MB_OK);
            OnBnClickedBtnFolderB();
            Trace("CCreateEvidencePage::OnBnClickedBtnSubmit_csFolderNull");
            return;
        }
        if (Edit(kOutput)->text().isEmpty()) {
            win::AppMessageBox(QStringLiteral("出力フォルダ名を入力してください"), MB_OK);
            OnBnClickedBtnResultFolder();
            Trace("CCreateEvidencePage::OnBnClickedBtnSubmit_csOutputFolderNull");
            return;
        }
        if (Edit(kBook)->text().isEmpty()) {
            win::AppMessageBox(QStringLiteral("エビデンス ファイル名を入力してください。"), MB_OK);
            Edit(kBook)->setFocus();
            Trace("CCreateEvidencePage::OnBnClickedBtnSubmit_csEvidenceNameNull");
            return;
        }
        // Both folders must pass in order, and the first failure ends the click with no object
        // created.
        for (int id : {kFolder, kOutput})
            if (!KillFocusSelectFolder(id)) return;

        VelmoraLib::IEvidenceFilePtr evidence;
        // A failed creation is reported in an exclamation box, and nothing else runs.
        if (FAILED(evidence.CreateInstance(__uuidof(VelmoraLib::EvidenceFile), nullptr, CLSCTX_ALL))) {
            win::AppMessageBox(QStringLiteral("EvidenceFile failed in CreateInstance"), MB_ICONEXCLAMATION);
            Trace("CCreateEvidencePage::OnBnClickedBtnSubmit_Instance");
            return;
        }
        try {
            evidence->ClearData();
            // put_Project is the raw method returning an HRESULT, so unlike the Put wrappers a
            // failure here throws nothing and the steps go on.
            evidence->put_Project(m_pProject);  // its answer is not looked at
            evidence->PutDirectory(ToBstr(Edit(kFolder)->text()));
            // The workbook path is the output folder and the file name joined with a slash.
            evidence->PutEvidenceFile(ToBstr(Edit(kOutput)->text() + u'/' + Edit(kBook)->text()));
            // A failed run has been told once, with its cause, in the
            // library's result dialog: the page adds no box of its own.
            if (FAILED(evidence->raw_Execute()))
                WriteLog(QStringLiteral("E"), QStringLiteral("CCreateEvidencePage::OnBnClickedBtnSubmit_COMERROR"));
            else
                Trace("CCreateEvidencePage::OnBnClickedBtnSubmit");
        } catch (const _com_error&) {
            // A call before the run failed: nothing has been told yet.
            WriteLog(QStringLiteral("E"), QStringLiteral("CCreateEvidencePage::OnBnClickedBtnSubmit_COMERROR"));
            win::AppMessageBox(QStringLiteral("エビデンスの作成に失敗しました"), MB_OK);
        }
        // Releases the object before the outer try ends.
        evidence = nullptr;
    } catch (const std::exception& error) {
        LogCaught("CCreateEvidencePage::OnBnClickedBtnSubmit", error);
    }
}
