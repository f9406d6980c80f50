// The program's only view (form 101): the navigation tree on the left, the
// eleven pages over one frame rectangle on the right, exactly one visible.
// Before the tree's selection leaves a settings page the page is asked to
// save (CParentPage::Save). The view also carries project selection (Ctrl+O),
// the application settings (Ctrl+R) and save-current-page.
#pragma once

#include <array>

#include "DocumentView.h"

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
    void SizeTree(int clientHeight);
    // Reopens the previous project after a failed open; closes the program
    // when that fails too.
    void RestoreProject(const QString& folder, const QString& name);

    bool m_bPagesCreated = false;
    int m_nShownNode = -1;  // the node whose page ShowPage showed last
    QSize m_formSize;
    QRect m_treeRect;
    QRect m_pageRect;
};
