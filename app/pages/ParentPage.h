// The protocol every page of the navigation view follows: load the controls
// from the project (SetDataToCtrl), check them (IsCheckCtrlData), write them
// back (GetDataFromCtrl), tell whether they differ (IsChangeData), and Save,
// the one question asked before the selection leaves a page.
//
// A page is a caption-less child dialog of the view. It gets the document at
// binding (Bind) and keeps its own counted reference to the project. Esc does
// nothing in a page; Return presses the page's default button. A page that
// enables a Save button by its state overrides OnUpdateSaveState, which runs
// once per event-loop turn after UpdateSaveStateLater, never while painting.
#pragma once

#include <QDialog>

#include "VelmoraLib.tlh"
#include "com/types.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CMOBRIXDoc;

class CParentPage : public QDialog {
    Q_OBJECT
public:
    // `dialogId` names the page's dialog resource; size and font are the template's.
    CParentPage(UINT dialogId, int width, int height, const QString& face = QStringLiteral("MS UI Gothic"),
                int pointSize = 12);
    ~CParentPage() override;

    UINT DialogId() const { return m_nDialogId; }

    // Creates the page as a hidden child of `parent`: the page's own
    // initialisation (OnInitDialog) runs now, before it has a project.
    void Create(QWidget* parent);
    // Hands over the document's project: the old reference is released.
    void Bind(CMOBRIXDoc* document);

    virtual BOOL InitDialog();
    virtual int Save(BOOL bAsk);
    virtual BOOL SetDataToCtrl();
    virtual BOOL GetDataFromCtrl();
    virtual BOOL IsCheckCtrlData();
    virtual BOOL IsChangeData();
    virtual BOOL SaveData();
    virtual void NoUpdate();

    VelmoraLib::IMBXProjectPtr m_pProject;
    int m_bDelete = 0;
    // The last SaveData failed and nothing reloaded the controls since: the
    // page counts as changed although the project object holds its values.
    bool HasUnsavedEdits() const { return m_bSaveFailed; }

protected:
    // The page's one-time initialisation at Create; answers InitDialog's result.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange();
    void OnBnClickedCancel();
    // The page's edits are dropped: when it wrote them into the project
    // object and they were not saved, the object goes back to its state as
    // last opened or saved (the file is not read).
    void DropEditsFromProject();
    // For GetDataFromCtrl when the user chose not to save at a question of
    // the page's own: SaveData then fails without its box.
    void DeclineSave() { m_bSaveDeclined = true; }
    // Queues one OnUpdateSaveState for the next event-loop turn.
    void UpdateSaveStateLater();
    virtual void OnUpdateSaveState() {}

    CMOBRIXDoc* Document() const { return m_pDocument; }
    // A template rectangle of this page in pixels.
    QRect Units(int x, int y, int width, int height) const;
    // Controls of the page at a rectangle, named by their control id (0: no
    // name). Labels show their text as given; buttons are no default buttons
    // unless a page makes one so.
    QLabel* AddLabel(const QString& text, int id, QRect rect);
    QLineEdit* AddEdit(int id, QRect rect);
    QPushButton* AddButton(const QString& text, int id, QRect rect);

    // OnShowWindow: a page shown reloads its controls; shown or hidden, it traces.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    UINT m_nDialogId;
    CMOBRIXDoc* m_pDocument = nullptr;
    bool m_bSaveStateQueued = false;
    bool m_bSaveFailed = false;
    bool m_bSaveDeclined = false;
    // SaveData wrote into the project object and no save has followed.
    bool m_bProjectHoldsEdits = false;
};
