// The program's only view (form 101): the navigation tree on the left, the
// eleven pages over one frame rectangle on the right, exactly one visible.
// Only the pages scroll: where the client area is smaller than the form, the
// page area beside the tree scrolls (scroll bars, the mouse wheel) and the
// tree stays, as tall as the client area allows.
// Before the tree's selection leaves a settings page the page is asked to
// save (CParentPage::Save). The view also carries project selection (Ctrl+O),
// the application settings (Ctrl+R) and save-current-page.
#pragma once

#include <array>

#include "DocumentView.h"

class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class CParentPage;
class CComparePage;
class CCreateEvidencePage;

class CMOBRIXView : public CDocumentView {
    Q_OBJECT
public:
    CMOBRIXView(CMOBRIXDoc* document, QWidget* parent);
    ~CMOBRIXView() override;

    void OnInitialUpdate() override;
    int CloseCurrenPage(BOOL bAsk) override;
    bool HandlesCommand(UINT id) const override;
    void OnCommand(UINT id) override;
    // The whole form: the frame's first size shows it where the screen allows.
    QSize sizeHint() const override { return m_formSize; }

    BOOL InitPage();
    BOOL SetDataTree();
    BOOL ShowPage(int node);
    void OnFileOpen();
    void OnMbxSet();
    void OnFileSave();

    // The page of tree node 0 to 10, or null.
    CParentPage* PageOfNode(int node) const;
    // The node number of the selected item, or -1.
    int SelectedNode() const;
    QTreeWidgetItem* NodeItem(int node) const;

    QTreeWidget* m_ctrlTree;
    // Holds the pages at their places in the form, right of the tree.
    QScrollArea* m_pageArea;
    CParentPage* m_pgExtension;
    CParentPage* m_pgText;
    CParentPage* m_pgImageCommon;
    CParentPage* m_pgImageIndividual;
    CParentPage* m_pgFileCompareCaption;
    CComparePage* m_pgImageRun;
    CComparePage* m_pgTextRun;
    CParentPage* m_pgMaintenance;
    CCreateEvidencePage* m_pgEvidence;
    CParentPage* m_pgSettingsCaption;
    CParentPage* m_pgImageSettingsCaption;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // No context menu; a right click is only traced.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Every paint of the tree passes OnNMCustomdrawTree1, which draws nothing itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTvnSelchangedTree1();
    void OnNMCustomdrawTree1();
    // The pages in creation and binding order.
    std::array<CParentPage*, 11> CreationOrder() const;
    // The tree keeps the form's margins above and below it; the page area
    // takes the rest of the client area.
    void LayOut(const QSize& client);
    // The page area's left edge: where the tree ends.
    int PageAreaLeft() const { return m_treeRect.x() + m_treeRect.width(); }
    // Reopens the previous project after a failed open; closes the program
    // when that fails too.
    void RestoreProject(const QString& folder, const QString& name);

    bool m_bPagesCreated = false;
    int m_nShownNode = -1;  // the node whose page ShowPage showed last
    QSize m_formSize;
    QRect m_treeRect;
    QRect m_pageRect;  // in the page area's coordinates
};
