/*
 * Implements the comparison object's COM surface: construction and release, the property
 * accessors, ClearData and the checks that the run frame uses. Every accessor goes through one of
 * four local helpers, which run the access inside MemberFrame under the label
 * "CMBXCompare::<member>" and write a trace line with that label. FinalConstruct has to create the
 * own project before anything else touches it, because ClearData and IsProjectFile call into
 * m_pProject.
 */
#include "engine/compare/MBXCompare.h"

#include <QFileInfo>

#include "engine/dialogs/StatusDlg.h"
#include "model/project/OwnProject.h"

using namespace settings;

namespace {

// Builds the frame and trace label, for example "get_SourceDirectory" becomes
// "CMBXCompare::get_SourceDirectory".
QString Label(const char* member) { return QStringLiteral("CMBXCompare::") + QLatin1String(member); }

HRESULT GetText(const char* member, const QString& field, BSTR* pVal) {
    return GetTextMember(Label(member), field, pVal, GetterTrace::Always);
}

HRESULT PutText(const char* member, QString& field, BSTR newVal) { return PutTextMember(Label(member), field, newVal); }

// A null pVal answers E_POINTER with no trace line; otherwise the field is copied out and traced.
template <class T>
HRESULT GetValue(const char* member, const T& field, T* pVal) {
    return MemberFrame(Label(member), [&] {
        if (!pVal) return E_POINTER;
        *pVal = field;
        Trace(Label(member));
        return S_OK;
    });
}

// The value is stored as given, with no range check, so a negative DirHierarchyCount or any
// VARIANT_BOOL bit pattern is kept.
template <class T>
HRESULT PutValue(const char* member, T& field, T newVal) {
    return MemberFrame(Label(member), [&] {
        field = newVal;
        Trace(Label(member));
        return S_OK;
    });
}

}  // namespace

CMBXCompare::CMBXCompare() = default;
CMBXCompare::~CMBXCompare() = default;

HRESULT CMBXCompare::FinalConstruct() {
    // ClearData is passed as the callback so that it runs only once the own project exists, since
    // it calls m_pProject->ClearData.
    return ConstructWithOwnProject(Label("FinalConstruct"), m_pProject, [this] { ClearData(); });
}

// The project is released first, then the progress dialog is closed and the text records, image
// records and match state are dropped.
void CMBXCompare::FinalRelease() {
    m_pProject.reset();
    Trace(Label("FinalRelease"));
    CloseStatusDialog();
    ClearTextRecords();
    ClearImageRecords();
    ClearMatchState();
}

STDMETHODIMP CMBXCompare::get_Project(IMBXProject** pVal) {
    return GetOwnProject(Label("get_Project"), m_pProject, pVal);
}

// The caller's object is copied, never kept.
STDMETHODIMP CMBXCompare::put_Project(IMBXProject* newVal) {
    return CopyToOwnProject(Label("put_Project"), m_pProject, newVal);
}

STDMETHODIMP CMBXCompare::get_SourceDirectory(BSTR* pVal) {
    return GetText("get_SourceDirectory", m_strSourceDirectory, pVal);
}

STDMETHODIMP CMBXCompare::put_SourceDirectory(BSTR newVal) {
    return PutText("put_SourceDirectory", m_strSourceDirectory, newVal);
}

STDMETHODIMP CMBXCompare::get_CompareDirectory(BSTR* pVal) {
    return GetText("get_CompareDirectory", m_strCompareDirectory, pVal);
}

STDMETHODIMP CMBXCompare::put_CompareDirectory(BSTR newVal) {
    return PutText("put_CompareDirectory", m_strCompareDirectory, newVal);
}

STDMETHODIMP CMBXCompare::get_EvidenceFile(BSTR* pVal) { return GetText("get_EvidenceFile", m_strEvidenceFile, pVal); }

STDMETHODIMP CMBXCompare::put_EvidenceFile(BSTR newVal) {
    return PutText("put_EvidenceFile", m_strEvidenceFile, newVal);
}

STDMETHODIMP CMBXCompare::get_DirHierarchyCount(SHORT* pVal) {
    return GetValue("get_DirHierarchyCount", m_nDirHierarchyCount, pVal);
}

STDMETHODIMP CMBXCompare::put_DirHierarchyCount(SHORT newVal) {
    return PutValue("put_DirHierarchyCount", m_nDirHierarchyCount, newVal);
}

STDMETHODIMP CMBXCompare::get_CommonEnableFlag(VARIANT_BOOL* pVal) {
    return GetValue("get_CommonEnableFlag", m_bCommonEnableFlag, pVal);
}

STDMETHODIMP CMBXCompare::put_CommonEnableFlag(VARIANT_BOOL newVal) {
    return PutValue("put_CommonEnableFlag", m_bCommonEnableFlag, newVal);
}

STDMETHODIMP CMBXCompare::get_IndividualEnableFlag(VARIANT_BOOL* pVal) {
    return GetValue("get_IndividualEnableFlag", m_bIndividualEnableFlag, pVal);
}

STDMETHODIMP CMBXCompare::put_IndividualEnableFlag(VARIANT_BOOL newVal) {
    return PutValue("put_IndividualEnableFlag", m_bIndividualEnableFlag, newVal);
}

// The two counts stay: each run resets them.
STDMETHODIMP CMBXCompare::ClearData() {
    return MemberFrame(Label("ClearData"), [&] {
        m_pProject->ClearData();
        m_strSourceDirectory.clear();
        m_strCompareDirectory.clear();
        m_strEvidenceFile.clear();
        ClearImageRecords();
        m_nDirHierarchyCount = 0;
        m_bCommonEnableFlag = VARIANT_TRUE;
        m_bIndividualEnableFlag = VARIANT_TRUE;
        ClearTextRecords();
        ClearMatchState();
        Trace(Label("ClearData"));
        return S_OK;
    });
}

// The name is checked before the folder, so an empty name gives the first message even when the
// folder is missing. QFileInfo::exists accepts any existing path, whether it is a file or a
// folder.
BOOL CMBXCompare::IsProjectFile(QString& message) {
    BstrOut name;
    m_pProject->get_ProjectName(name.put());
    if (name.text().isEmpty()) {
        message = QStringLiteral("プロジェクトが設定されていません");
        Trace(Label("IsProjectFile_IsEmpty"));
        return FALSE;
    }
    BstrOut folder;
    m_pProject->get_ProjectDirectory(folder.put());
    if (!QFileInfo::exists(folder.text())) {
        message = QStringLiteral("プロジェクト(%1)が存在しません").arg(folder.text());
        Trace(Label("IsProjectFile_PathFileExists"));
        return FALSE;
    }
    Trace(Label("IsProjectFile"));
    return TRUE;
}

// With no dialog this returns at once, so it can be called whether or not a run showed one.
void CMBXCompare::CloseStatusDialog() {
    if (!m_pStatusDlg) return;
    m_pStatusDlg->DestroyWindow();
    m_pStatusDlg.reset();
}
