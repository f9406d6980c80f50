/*
 * Builds an evidence workbook from the images in a folder tree, for the scripting interface.
 * Execute takes the run guard, checks the inputs, keeps the listed paths that the project calls
 * images in m_arrImages, and calls CreatEvidence. CreatEvidence writes one block per image while a
 * status window shows progress, and leaves any failure cause in m_strFailureCause for Execute to
 * name. Execute then shows the result dialog. The status window exists only during CreatEvidence,
 * and every path out of CreatEvidence closes it.
 */
#include "engine/evidence/EvidenceFile.h"

#include <QFileInfo>

#include "com/comdef.h"
#include "common/PathHelpers.h"
#include "engine/dialogs/MessageDlg.h"
#include "engine/dialogs/PumpMessages.h"
#include "engine/dialogs/StatusDlg.h"
#include "engine/evidence/InsertImage.h"
#include "engine/excel/XlsHelpers.h"
#include "engine/excel/XlsSaveFailure.h"
#include "engine/excel/XlsWriterSession.h"
#include "engine/listing/FolderListing.h"
#include "model/project/OwnProject.h"
#include "win/modal.h"

using namespace settings;

namespace {

// Each block is 28 rows: the number and path in column A of its first row, the texts two rows
// lower in B, and the picture from the third row down in B. The second image therefore uses A29,
// B31 and B32.
constexpr int kBlockRows = 28;

QString Label(const char* member) { return QStringLiteral("CEvidenceFile::") + QLatin1String(member); }

// A run error: the message shown under "Abnormally Terminated".
struct RunError {
    QString Message;
};

// A string passed in: a BSTR copy that frees itself.
_bstr_t Bstr(const QString& text) {
    // SysAllocStringLen copies exactly text.size() UTF-16 units, and false makes the _bstr_t take
    // that BSTR without copying it again.
    return _bstr_t(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size())), false);
}

// The getter comes in as a member pointer, so both evidence strings are read through this one
// helper.
QString Text(IFileIndividualSet* set, HRESULT (STDMETHODCALLTYPE IFileIndividualSet::*getter)(BSTR*)) {
    BstrOut text;
    (set->*getter)(text.put());
    return text.text();
}

HRESULT GetText(const char* member, const QString& field, BSTR* pVal) {
    return GetTextMember(Label(member), field, pVal, GetterTrace::Always);
}

HRESULT PutText(const char* member, QString& field, BSTR newVal) { return PutTextMember(Label(member), field, newVal); }

}  // namespace

CEvidenceFile::CEvidenceFile() = default;
CEvidenceFile::~CEvidenceFile() = default;

HRESULT CEvidenceFile::FinalConstruct() {
    // ClearData calls m_pProject->ClearData, so this callback can only work once the own project
    // exists.
    return ConstructWithOwnProject(Label("FinalConstruct"), m_pProject, [this] { ClearData(); });
}

void CEvidenceFile::FinalRelease() {
    m_pProject.reset();
    Trace(Label("FinalRelease"));
    CloseStatusDialog();
}

STDMETHODIMP CEvidenceFile::get_Directory(BSTR* pVal) { return GetText("get_Directory", m_strDirectory, pVal); }

STDMETHODIMP CEvidenceFile::put_Directory(BSTR newVal) { return PutText("put_Directory", m_strDirectory, newVal); }

STDMETHODIMP CEvidenceFile::get_EvidenceFile(BSTR* pVal) {
    return GetText("get_EvidenceFile", m_strEvidenceFile, pVal);
}

STDMETHODIMP CEvidenceFile::put_EvidenceFile(BSTR newVal) {
    return PutText("put_EvidenceFile", m_strEvidenceFile, newVal);
}

STDMETHODIMP CEvidenceFile::get_Project(IMBXProject** pVal) {
    return GetOwnProject(Label("get_Project"), m_pProject, pVal);
}

// The caller's object is copied, never kept.
STDMETHODIMP CEvidenceFile::put_Project(IMBXProject* newVal) {
    return CopyToOwnProject(Label("put_Project"), m_pProject, newVal);
}

STDMETHODIMP CEvidenceFile::ClearData() {
    return MemberFrame(Label("ClearData"), [&] {
        m_pProject->ClearData();
        m_strDirectory.clear();
        m_strEvidenceFile.clear();
        m_arrImages.clear();
        Trace(Label("ClearData"));
        return S_OK;
    });
}

STDMETHODIMP CEvidenceFile::Execute() {
    // Only the first of nested guards is entered. A second Execute, reached for instance while
    // events are pumped, returns at once and leaves this object's state untouched.
    CRunGuard guard;
    if (!guard.IsEntered()) return E_FAIL;  // a run under way already

    CMessageDlg dlg;
    QString error;
    // failed stays true unless the try block reaches its end, so both catch paths share the
    // failure branch below.
    bool failed = true;
    try {
        if (m_strDirectory.isEmpty()) throw RunError{QStringLiteral("フォルダが設定されていません")};
        if (!QFileInfo::exists(m_strDirectory))
            throw RunError{QStringLiteral("フォルダ(%1)が存在しません").arg(m_strDirectory)};
        if (m_strEvidenceFile.isEmpty()) throw RunError{QStringLiteral("エビデンスファイルが設定されていません")};

        // A folder that cannot be read would leave its images out unnoticed.
        VelmoraCOMMON::FileListing rows;
        // A non-empty result names a folder that could not be read, and it becomes the run error.
        const QString unreadable = VelmoraCOMMON::ListFolderTree(m_strDirectory, QStringLiteral("フォルダ"), rows);
        if (!unreadable.isEmpty()) throw RunError{unreadable};
        // The list is rebuilt on each run, in listing order, and keeps only the paths whose
        // extension the project accepts as an image.
        m_arrImages.clear();
        for (const VelmoraCOMMON::FileListRow& row : rows) {
            VARIANT_BOOL image = VARIANT_FALSE;
            m_pProject->CheckFileExtensionImg(Bstr(row.Path).GetBSTR(), &image);
            if (image != VARIANT_FALSE) m_arrImages.push_back(row.Path);
        }

        // Cleared so that a cause left by an earlier run is not attached to this run's message.
        m_strFailureCause.clear();
        if (!CreatEvidence())
            throw RunError{FollowedByCause(QStringLiteral("エビデンスの作成に失敗しました"), m_strFailureCause)};
        dlg.SetMessages(QStringLiteral("Succeeded"), QStringLiteral("Evidence File was created."), QString());
        Trace(Label("Execute"));
        failed = false;
    } catch (const RunError& e) {
        error = e.Message;
    } catch (const std::exception& e) {
        // The exception text is cut to 1023 characters.
        error = QString::fromUtf8(e.what()).left(1023);
    }
    if (failed) {
        dlg.SetMessages(QStringLiteral("Abnormally Terminated"), error, QString());
        WriteLog(QStringLiteral("E"), Label("Execute") + u'\t' + error);
    }
    dlg.DoModal();
    return failed ? E_FAIL : S_OK;
}

BOOL CEvidenceFile::CreatEvidence() {
    CXlsWriterSession xls;
    try {
        xls.StartExcel();
        xls.CreateWorkbook();
        xls.TakeShapes();

        if (!m_arrImages.empty()) {
            // m_nTotal is set before ShowWindow, which resets the bar to the range 0..m_nTotal.
            // With no images, no status window is made and the workbook gets no blocks.
            m_pStatusDlg = std::make_unique<CStatusDlg>();
            m_pStatusDlg->m_nTotal = int(m_arrImages.size());
            m_pStatusDlg->Create();
            m_pStatusDlg->ShowWindow();
        }

        int row = 1;
        for (size_t i = 0; i < m_arrImages.size(); ++i) {
            const QString& path = m_arrImages[i];
            const QString name = VelmoraCOMMON::GetFileName(path);
            // Step 3 leaves the step text unchanged. n counts from 1, so the bar is full while the
            // last image is being written.
            if (m_pStatusDlg) m_pStatusDlg->UpdateStatus(int(i + 1), 3, name);
            PumpMessages();
            xls.SetText(QStringLiteral("A%1").arg(row), QString::number(i + 1) + u'.' + path);

            ComRef<IFileIndividualSets> fileSets;
            // The collection is fetched again for each image. If it cannot be had, the run ends
            // with FALSE and no cause is recorded.
            m_pProject->get_FileIndividualSets(fileSets.put());
            if (!fileSets) {
                Trace(QStringLiteral("CMBXCompare::CompareImage_get_FileIndividualSets"));
                CloseStatusDialog();
                xls.Close();
                return FALSE;
            }
            QString text1, text2;
            ComRef<IFileIndividualSet> fileSet;
            // The setting is found by file name alone, so images with the same name in different
            // folders get the same texts. Without a match both texts stay empty.
            if (fileSets->get_FileIndividualSetByFileName(Bstr(name).GetBSTR(), fileSet.put()) == S_OK && fileSet) {
                text1 = Text(fileSet.get(), &IFileIndividualSet::get_EvidenceString1);
                text2 = Text(fileSet.get(), &IFileIndividualSet::get_EvidenceString2);
            }
            xls.SetText(QStringLiteral("B%1").arg(row + 2), text1 + QStringLiteral("     ") + text2);

            double left = 0, top = 0;
            // The picture's top left corner is put at the position of the cell one row below the
            // texts.
            xls.CellPosition(QStringLiteral("B%1").arg(row + 3), left, top);
            VelmoraCOMMON::InsertImageForXLS(xls.Shapes(), path, left, top);
            row += kBlockRows;
        }
        CloseStatusDialog();

        // A workbook that could not be saved is reported once, with its
        // cause, by the result dialog: not called created.
        if (!xls.Save(m_strEvidenceFile)) {
            // The cause is kept so that Execute's result dialog names it.
            m_strFailureCause = xls.SaveFailure();
            WriteLog(QStringLiteral("E"), Label("CreatEvidence") + u'\t' + m_strFailureCause);
            xls.Close();
            Trace(Label("ClearData"));
            return FALSE;
        }
        Trace(Label("ClearData_Save"));
        xls.Close();
        Trace(Label("ClearData"));
        return TRUE;
    } catch (const CXlsError& error) {
        CloseStatusDialog();
        // A workbook error shows its own box first, and the result dialog follows it from Execute.
        MessageBoxW(nullptr, error.BoxText(), QStringLiteral("エラー"), MB_OK);  // OK only, no icon
        m_strFailureCause = error.Cause();
        WriteLog(QStringLiteral("E"), Label("CreatEvidence") + u'\t' + error.Message());
    } catch (const std::exception& e) {
        CloseStatusDialog();
        // Other exceptions are only traced, so no cause reaches the result message.
        TraceCaught(Label("CreatEvidence"), e);
    }
    // This is the shared exit of both catch paths.
    xls.Close();
    Trace(Label("ClearData"));
    return FALSE;
}

void CEvidenceFile::CloseStatusDialog() {
    if (!m_pStatusDlg) return;
    m_pStatusDlg->DestroyWindow();
    // Resetting the pointer makes a later call, such as the one in FinalRelease, do nothing.
    m_pStatusDlg.reset();
}
