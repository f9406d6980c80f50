/*
 * Holds the project object and the list of attached views. OnNewDocument creates a fresh project
 * object and opens the folder and name from the settings. OpenProject gives a project without a
 * file the default extension lists and saves it at once. SaveProject falls back to asking whether
 * to write over a file that was changed elsewhere. Wait cursors live in optionals so that they can
 * be dropped before any message box appears.
 */
#include "MOBRIXDoc.h"

#include <QWidget>
#include <algorithm>
#include <optional>

#include "ComText.h"
#include "DocumentView.h"
#include "MOBRIXApp.h"
#include "common/InitData.h"
#include "model/project/IMBXProjectFile.h"
#include "ShellLog.h"
#include "win/shell.h"
#include "win/strings.h"
#include "win/waitcursor.h"

namespace {
// ":"-joined lists that are written only into a project that has no file yet.
const QString kNewExtensionsImg = QStringLiteral("bmp:png");
const QString kNewExtensionsTxt = QStringLiteral("csv:dat:htm:html:log:tab:txt:xml");

QString OverwriteQuestion(const QString& file) {
    return QStringLiteral("プロジェクトファイル（%1）は他のプログラムによって変更されています。上書きしますか？\n\n"
                          "はい: この画面の設定で上書きします（他のプログラムの変更は失われます）。\n"
                          "いいえ: 保存しません（編集内容は画面に残ります）。")
        .arg(file);
}
}  // namespace

CMOBRIXDoc::CMOBRIXDoc() = default;
CMOBRIXDoc::~CMOBRIXDoc() = default;

QString CMOBRIXDoc::ProjectFilePath(const QString& folder, const QString& name) {
    // For example, folder "D" and name "N" give "D/N.mbxproj".
    return folder + u'/' + name + QStringLiteral(".mbxproj");
}

BOOL CMOBRIXDoc::OnNewDocument() {
    try {
        VelmoraLib::IMBXProjectPtr project;
        // A failed creation leaves the previous project object in place.
        if (FAILED(project.CreateInstance(__uuidof(VelmoraLib::MBXProject), nullptr, CLSCTX_ALL))) {
            // The project in use (after Ctrl+N) stays.
            win::AppMessageBox(108, MB_ICONEXCLAMATION);
            return FALSE;
        }
        // Replaced before opening, so after a failed open the document holds the new object rather
        // than the old one.
        m_pProject = project;
        if (OpenProject(CMBXInitData::GetProjectDirectory(), CMBXInitData::GetProjectName())) {
            Trace("CMOBRIXDoc::OnNewDocument");
            return TRUE;
        }
        // During start-up there is no main window yet, so only the FALSE result ends start-up.
        if (QWidget* mainWindow = AfxGetMainWnd()) mainWindow->close();  // ID_APP_EXIT
    } catch (const std::exception& error) {
        LogCaught("CMOBRIXDoc::OnNewDocument", error);
    } catch (const _com_error& error) {
        LogCaught("CMOBRIXDoc::OnNewDocument", error);
    }
    return FALSE;
}

BOOL CMOBRIXDoc::OpenProject(QString folder, QString name) {
    std::optional<CWaitCursor> wait(std::in_place);
    try {
        // Reset first so that only a project created by this call is marked as new.
        m_bNewProject = 0;
        m_pProject->ClearData();
        m_pProject->PutProjectDirectory(ToBstr(folder));
        m_pProject->PutProjectName(ToBstr(name));
        HRESULT hr;
        // Open may report failure either through its result or by throwing; both end up in hr.
        try {
            hr = m_pProject->Open();
        } catch (const _com_error& error) {
            hr = error.Error();
        }
        // S_FALSE means no project file could be read; a file that is there
        // but does not load is a failed open, never replaced by the defaults.
        if (FAILED(hr) || (hr == S_FALSE && PathFileExistsW(ProjectFilePath(folder, name)))) {
            wait.reset();
            win::AppMessageBox(115, MB_ICONEXCLAMATION);
            return FALSE;
        }
        // Reached only when no project file exists.
        if (hr == S_FALSE) {
            m_pProject->PutExtensionsImg(ToBstr(kNewExtensionsImg));
            m_pProject->PutExtensionsTxt(ToBstr(kNewExtensionsTxt));
            m_pProject->PutExtensionsTxtNone(VARIANT_FALSE);
            wait.reset();
            SaveProject();  // a failed first save still shows the new project
            // Set after the save, whether or not the save succeeded.
            m_bNewProject = 1;
        }
        SetTitle(name);
        Trace("CMOBRIXDoc::OpenProject");
        return TRUE;
    } catch (const std::exception& error) {
        wait.reset();
        LogCaught("CMOBRIXDoc::OpenProject", error);
    } catch (const _com_error& error) {
        wait.reset();
        LogCaught("CMOBRIXDoc::OpenProject", error);
    }
    return FALSE;
}

BOOL CMOBRIXDoc::SaveProject() {
    std::optional<CWaitCursor> wait(std::in_place);
    try {
        try {
            m_pProject->Save();
        } catch (const _com_error&) {
            wait.reset();
            switch (SaveOverChangeIfAsked()) {
            case OverChange::Saved: break;
            case OverChange::Declined: return FALSE;  // the user's choice, no failure
            case OverChange::NotAsked:
            case OverChange::Failed: win::AppMessageBox(116, MB_ICONEXCLAMATION); return FALSE;
            }
        }
        Trace("CMOBRIXDoc::SaveProject");
        return TRUE;
    } catch (const std::exception& error) {
        wait.reset();
        LogCaught("CMOBRIXDoc::SaveProject", error);
    }
    return FALSE;
}

void CMOBRIXDoc::RevertProject() {
    Guarded("CMOBRIXDoc::RevertProject", [this] {
        // Queries the project for IMBXProjectFile; an object without it is left as it is.
        const _com_ptr_t<IMBXProjectFile> file(m_pProject.GetInterfacePtr());
        if (file) file->RevertToSaved();
    });
}

CMOBRIXDoc::OverChange CMOBRIXDoc::SaveOverChangeIfAsked() try {
    const _com_ptr_t<IMBXProjectFile> file(m_pProject.GetInterfacePtr());
    VARIANT_BOOL refused = VARIANT_FALSE;
    // NotAsked covers a missing interface, a failed query, and a save refused for any other
    // reason. SaveProject then shows message 116.
    if (!file || FAILED(file->get_SaveRefusedForChange(&refused)) || !refused) return OverChange::NotAsked;
    if (!AskToWriteOverChange()) return OverChange::Declined;
    CWaitCursor wait;
    // Only S_OK counts as saved; any other result counts as failed.
    return file->SaveOver() == S_OK ? OverChange::Saved : OverChange::Failed;
} catch (const _com_error&) {
    return OverChange::Failed;
}

BOOL CMOBRIXDoc::AskToWriteOverChange() {
    const QString path =
        ProjectFilePath(FromBstr(m_pProject->GetProjectDirectory()), FromBstr(m_pProject->GetProjectName()));
    // No is the default button, so Enter declines to overwrite.
    return win::AppMessageBox(OverwriteQuestion(path), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

BOOL CMOBRIXDoc::SaveModified() {
    try {
        for (CDocumentView* view : m_views)
            if (view->CloseCurrenPage(TRUE) == IDCANCEL) return FALSE;
        Trace("CMOBRIXDoc::SaveModified");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CMOBRIXDoc::SaveModified", error);
    }
    return FALSE;
}

void CMOBRIXDoc::AddView(CDocumentView* view) { m_views.push_back(view); }

// Removes every entry for the view; an unknown view is ignored.
void CMOBRIXDoc::RemoveView(CDocumentView* view) { std::erase(m_views, view); }

void CMOBRIXDoc::SetTitle(const QString& title) {
    m_strTitle = title;
    // Listeners receive the new title through the signal.
    emit titleChanged(title);
}
