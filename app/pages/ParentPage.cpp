/*
 * Base class for the pages. It sets up each page as an embedded child dialog measured in dialog
 * units and offers helpers that name every control by its id. It also runs the cycle that loads,
 * checks, writes and saves the page's values around the project. Create runs DoDataExchange and
 * then OnInitDialog, and InitDialog fails until Bind supplies a project. Each later InitDialog
 * clears the delete, save-failed and held-edits state and reloads the controls. Save chooses
 * between asking, dropping the edits and saving, and Save-button refreshes are merged into one
 * queued OnUpdateSaveState.
 */
#include "ParentPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "MOBRIXDoc.h"
#include "ShellLog.h"
#include "win/dialogunits.h"
#include "win/strings.h"

CParentPage::CParentPage(UINT dialogId, int width, int height, const QString& face, int pointSize)
    : QDialog(nullptr), m_nDialogId(dialogId) {
    // The Qt::Widget flag makes this QDialog an embedded child instead of a top-level window.
    setWindowFlags(Qt::Widget);
    setObjectName(QString::number(dialogId));
    setFont(win::DialogFont(face, pointSize));
    // Width and height are in dialog units, which map to pixels through the page's font, so
    // setFont has to come before this line.
    resize(Units(0, 0, width, height).size());
}

// Assigning null releases the page's reference to the project.
CParentPage::~CParentPage() { m_pProject = nullptr; }

QRect CParentPage::Units(int x, int y, int width, int height) const {
    return win::DialogUnits(font()).Map(x, y, width, height);
}

namespace {
template <class Control>
Control* placed(Control* control, int id, QRect rect) {
    // An id of 0 leaves the control unnamed, so a lookup by number can never find it.
    if (id) control->setObjectName(QString::number(id));
    control->setGeometry(rect);
    return control;
}
}  // namespace

QLabel* CParentPage::AddLabel(const QString& text, int id, QRect rect) {
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    return placed(label, id, rect);
}

QLineEdit* CParentPage::AddEdit(int id, QRect rect) { return placed(new QLineEdit(this), id, rect); }

QPushButton* CParentPage::AddButton(const QString& text, int id, QRect rect) {
    auto* button = new QPushButton(text, this);
    // If autoDefault were on, a focused button would take Return away from the page's default
    // button.
    button->setAutoDefault(false);
    return placed(button, id, rect);
}

void CParentPage::Create(QWidget* parent) {
    setParent(parent, Qt::Widget);
    hide();
    // At Create, InitDialog usually has no project yet and returns FALSE, and OnInitDialog only
    // traces that result.
    DoDataExchange();
    OnInitDialog();
}

void CParentPage::Bind(CMOBRIXDoc* document) {
    m_pDocument = document;
    // Binding null clears both pointers; m_pProject keeps whatever project the document holds at
    // the moment of this call.
    m_pProject = document ? document->m_pProject : nullptr;
}

BOOL CParentPage::OnInitDialog() {
    const BOOL result = InitDialog();
    Trace(result ? "CParentPage::OnInitDialog" : "CParentPage::OnInitDialog_False");
    return result;
}

void CParentPage::DoDataExchange() { Trace("CParentPage::DoDataExchange"); }

BOOL CParentPage::InitDialog() {
    // With no project there is nothing to load, and the state flags are left as they were.
    if (!m_pProject) {
        Trace("CParentPage::InitDialog_FALSE");
        return FALSE;
    }
    // Reloading the controls discards the page's edits, so the delete flag and both save flags
    // start clear again.
    m_bDelete = 0;
    m_bSaveFailed = false;
    m_bProjectHoldsEdits = false;
    SetDataToCtrl();
    Trace("CParentPage::InitDialog");
    return TRUE;
}

int CParentPage::Save(BOOL bAsk) {
    // When the controls match the project and no earlier save failed, IDNO means nothing was saved
    // and the caller may move on.
    if (!IsChangeData() && !m_bSaveFailed) {
        Trace("CParentPage::Save_IDON");
        return IDNO;
    }
    if (bAsk) {
        Trace("CParentPage::Save_ShowDlg");
        const int answer = win::AppMessageBox(126, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        // Cancel keeps the page and its edits exactly as they are.
        if (answer == IDCANCEL) return IDCANCEL;
        if (answer == IDNO) {
            // Answering No reverts any values a failed SaveData left in the project object, then
            // reloads the controls from the project.
            DropEditsFromProject();
            InitDialog();
            Trace("CParentPage::Save_IDCANCEL");
            return IDNO;
        }
    }
    // This point is reached without asking when bAsk is FALSE, or after Yes; a failed SaveData
    // answers IDCANCEL so the caller stays on the page.
    if (!SaveData()) {
        Trace("CParentPage::Save_IDYES");
        return IDCANCEL;
    }
    InitDialog();
    Trace("CParentPage::Save_IDCANCEL");
    return IDYES;
}

BOOL CParentPage::SetDataToCtrl() {
    Trace("CParentPage::SetDataToCtrl");
    return TRUE;
}

BOOL CParentPage::GetDataFromCtrl() {
    const BOOL result = IsCheckCtrlData();
    Trace(result ? "CParentPage::GetDataFromCtrl" : "CParentPage::GetDataFromCtrl_FALSE");
    return result;
}

BOOL CParentPage::IsCheckCtrlData() {
    Trace("CParentPage::IsCheckCtrlData");
    return TRUE;
}

// The base versions load nothing, pass every input, and always count as changed, so a page that
// does not override this is saved or asked about every time.
BOOL CParentPage::IsChangeData() {
    Trace("CParentPage::IsChangeData");
    return TRUE;
}

BOOL CParentPage::SaveData() {
    m_bProjectHoldsEdits = true;  // GetDataFromCtrl writes into the project
    // The decline flag is cleared before each attempt, so box 116 is suppressed only by a
    // DeclineSave made during this GetDataFromCtrl.
    m_bSaveDeclined = false;
    if (!GetDataFromCtrl()) {
        if (!m_bSaveDeclined) win::AppMessageBox(116, MB_ICONEXCLAMATION);
        Trace("CParentPage::SaveData_GetDataFromCtrl");
        // On this path m_bProjectHoldsEdits stays true, so a later Save answered with No reverts
        // the project object.
        UpdateSaveStateLater();
        return FALSE;
    }
    Trace("CMOBRIXView::SaveProject");
    // A missing document counts as a failed save.
    if (!m_pDocument || !m_pDocument->SaveProject()) {
        Trace("CParentPage::SaveData_SaveProject");
        // The project keeps what the page wrote into it, so the next save
        // writes it; the page stays changed, so leaving it asks again.
        m_bSaveFailed = true;
        UpdateSaveStateLater();
        return FALSE;
    }
    m_bDelete = 0;
    m_bSaveFailed = false;
    m_bProjectHoldsEdits = false;
    UpdateSaveStateLater();
    Trace("CParentPage::SaveData");
    return TRUE;
}

void CParentPage::DropEditsFromProject() {
    // The project is reverted only when this page wrote into it and no save followed; the flag is
    // cleared either way.
    if (m_bProjectHoldsEdits && m_pDocument) m_pDocument->RevertProject();
    m_bProjectHoldsEdits = false;
}

void CParentPage::NoUpdate() {
    m_bDelete = 0;
    Trace("CParentPage::NoUpdate");
}

void CParentPage::OnBnClickedCancel() {
    // A page is no dialog of its own to end: Esc leaves it as it is.
    Trace("CParentPage::OnBnClickedCancel");
}

// Esc in a QDialog calls reject, which would close it; sending it to OnBnClickedCancel instead
// keeps the page open.
void CParentPage::reject() { OnBnClickedCancel(); }

void CParentPage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;  // a restore from minimised is no selection
    // Every show made by the program reloads the controls from the project.
    SetDataToCtrl();
    Trace("CParentPage::OnShowWindow_SetData");
    Trace("CParentPage::OnShowWindow");
}

void CParentPage::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) Trace("CParentPage::OnShowWindow");
}

void CParentPage::UpdateSaveStateLater() {
    // While a call is already queued the flag stays set, so several changes in one turn produce a
    // single OnUpdateSaveState.
    if (m_bSaveStateQueued) return;
    m_bSaveStateQueued = true;
    // A zero timeout with this page as its context runs on the next event-loop turn, and it is
    // dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_bSaveStateQueued = false;
        OnUpdateSaveState();
    });
}
