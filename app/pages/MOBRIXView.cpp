/*
 * Shows a navigation tree on the left and, in a scroll area on the right, the page of the selected
 * node. The kNodes table drives the tree; each item keeps its node number under Qt::UserRole, and
 * PageOfNode maps that number to a page. The constructor parents and hides the pages.
 * OnInitialUpdate creates, binds and initialises them, places them and builds the tree. A replaced
 * selection model asks the shown page to save before each change, and the open and settings
 * commands do the same before their dialogs.
 */
#include "MOBRIXView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

#include "ComparePage.h"
#include "CreateEvidencePage.h"
#include "MOBRIXApp.h"
#include "MOBRIXDoc.h"
#include "MaintenancePage.h"
#include "PageIcons.h"
#include "PlaceholderPages.h"
#include "SelectProjectDlg.h"
#include "SetCompImgPage.h"
#include "SetCompTxtPage.h"
#include "SetExtensionPage.h"
#include "SetMobrixDlg.h"
#include "ShellLog.h"
#include "TreeSelectionModel.h"
#include "common/InitData.h"
#include "win/dialogunits.h"
#include "win/strings.h"

namespace {

// One row of the tree table; SetDataTree needs each parent to come before its children, and the
// table keeps that order.
struct Node {
    UINT stringId;
    int parent;  // node number, -1 for the root
    bool groupIcon;
    bool asks;  // a settings page: asked to save when left
};

// Node number -> string, parent, icon and whether leaving it asks.
constexpr std::array<Node, 11> kNodes{{
    {101, -1, false, true},   // 0 拡張子設定
    {118, -1, true, false},   // 1 比較設定
    {103, 1, false, true},    // 2 テキスト比較 (settings)
    {104, 1, true, false},    // 3 画像比較 (settings)
    {119, 3, false, true},    // 4 共通
    {120, 3, false, true},    // 5 個別
    {105, 1, false, true},    // 6 メンテナンス
    {106, -1, true, false},   // 7 ファイル比較
    {361, 7, false, false},   // 8 テキスト比較 (run)
    {360, 7, false, false},   // 9 画像比較 (run)
    {107, -1, false, false},  // 10 エビデンス作成
}};

// A new project starts on node 0 and an existing one on node 7; SetDataTree picks between them by
// m_bNewProject.
constexpr int kStartNodeNew = 0;
constexpr int kStartNodeExisting = 7;

}  // namespace

CMOBRIXView::CMOBRIXView(CMOBRIXDoc* document, QWidget* parent)
    : CDocumentView(document, parent),
      m_ctrlTree(new QTreeWidget(this)),
      m_pageArea(new QScrollArea(this)),
      m_pgExtension(new CSetExtensionPage),
      m_pgText(new CSetCompTxtPage),
      m_pgImageCommon(new CSetCompImgPage),
      m_pgImageIndividual(new CSetCompImgPage),
      m_pgFileCompareCaption(new CompDummyPage),
      m_pgImageRun(new CComparePage),
      m_pgTextRun(new CComparePage),
      m_pgMaintenance(new CMaintenancePage),
      m_pgEvidence(new CCreateEvidencePage),
      m_pgSettingsCaption(new CSetCompDummyPage),
      m_pgImageSettingsCaption(new CImgCompDummyPage) {
    setObjectName(QStringLiteral("101"));
    // The font is set first because the dialog units below are measured from it.
    setFont(win::DialogFont(QStringLiteral("MS UI Gothic"), 12));
    const win::DialogUnits units(font());
    m_formSize = units.Map(0, 0, 453, 368).size();
    m_treeRect = units.Map(5, 7, 59, 356);
    // The page area holds the form right of the tree; the pages' rectangle is in its coordinates.
    m_pageRect = units.Map(65, 7, 386, 356).translated(-PageAreaLeft(), 0);
    auto* pages = new QWidget;
    // The minimum size makes the scroll area scroll once the view is smaller than the form.
    pages->setMinimumSize(m_formSize.width() - PageAreaLeft(), m_formSize.height());
    m_pageArea->setFrameShape(QFrame::NoFrame);
    m_pageArea->setWidgetResizable(true);
    m_pageArea->setWidget(pages);

    m_ctrlTree->setObjectName(QStringLiteral("1000"));
    m_ctrlTree->setHeaderHidden(true);
    m_ctrlTree->setRootIsDecorated(true);
    m_ctrlTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ctrlTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_ctrlTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ctrlTree->header()->setStretchLastSection(false);
    m_ctrlTree->setIconSize(QSize(16, 16));
    m_ctrlTree->setFocusPolicy(Qt::StrongFocus);
    m_ctrlTree->setGeometry(m_treeRect);
    QItemSelectionModel* old = m_ctrlTree->selectionModel();
    // The replacement model runs this check before each selection change; only IDCANCEL from the
    // shown page's Save keeps the old node selected.
    m_ctrlTree->setSelectionModel(new CTreeSelectionModel(m_ctrlTree->model(), m_ctrlTree, [this] {
        return Guarded("CMOBRIXView::OnTvnSelchangingTree1", [this] { return CloseCurrenPage(TRUE) != IDCANCEL; },
                       true);
    }));
    // setSelectionModel does not delete the model it replaces, so the old one is deleted here.
    delete old;
    // The connection goes to the new model, since the old one no longer exists.
    connect(m_ctrlTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CMOBRIXView::OnTvnSelchangedTree1);
    m_ctrlTree->viewport()->installEventFilter(this);
    Trace("CMOBRIXView::DoDataExchange");
    // The pages belong to the scroll area's widget and stay hidden until ShowPage picks one.
    for (CParentPage* page : CreationOrder()) page->setParent(pages, Qt::Widget);
    for (CParentPage* page : CreationOrder()) page->hide();
    Trace("CMOBRIXView::PreCreateWindow");
}

CMOBRIXView::~CMOBRIXView() {
    // Disconnecting first keeps selection changes during teardown from reaching
    // OnTvnSelchangedTree1.
    m_ctrlTree->selectionModel()->disconnect(this);
    // The pages' project references go before the document's.
    for (CParentPage* page : CreationOrder()) page->m_pProject = nullptr;
}

// Gives the order in which pages are created, bound and placed; it differs from the node order of
// PageOfNode.
std::array<CParentPage*, 11> CMOBRIXView::CreationOrder() const {
    return {m_pgExtension,  m_pgText,        m_pgImageCommon,     m_pgImageIndividual,
            m_pgFileCompareCaption, m_pgMaintenance, m_pgEvidence, m_pgSettingsCaption,
            m_pgImageSettingsCaption, m_pgImageRun, m_pgTextRun};
}

// Caption nodes 1, 3 and 7 get placeholder pages; any number outside 0 to 10 gives nullptr, which
// ShowPage refuses.
CParentPage* CMOBRIXView::PageOfNode(int node) const {
    switch (node) {
    case 0: return m_pgExtension;
    case 1: return m_pgSettingsCaption;
    case 2: return m_pgText;
    case 3: return m_pgImageSettingsCaption;
    case 4: return m_pgImageCommon;
    case 5: return m_pgImageIndividual;
    case 6: return m_pgMaintenance;
    case 7: return m_pgFileCompareCaption;
    case 8: return m_pgTextRun;
    case 9: return m_pgImageRun;
    case 10: return m_pgEvidence;
    default: return nullptr;
    }
}

void CMOBRIXView::OnInitialUpdate() {
    Guarded("CMOBRIXView::OnInitialUpdate", [this] {
        // Pages are created only once; a later call rebinds and reinitialises the existing ones.
        if (!m_bPagesCreated) {
            for (CParentPage* page : CreationOrder()) page->Create(m_pageArea->widget());
            m_bPagesCreated = true;
            Trace("CMOBRIXView::OnInitialUpdate_Create");
        }
        for (CParentPage* page : CreationOrder()) page->Bind(GetDocument());
        static_cast<CSetCompImgPage*>(m_pgImageCommon)->m_bCommonMode = 1;
        static_cast<CSetCompImgPage*>(m_pgImageIndividual)->m_bCommonMode = 0;
        // The modes are set before InitPage because CComparePage::InitDialog reads m_nCompareMode
        // to show or hide its boxes.
        m_pgImageRun->m_nCompareMode = 1;
        m_pgTextRun->m_nCompareMode = 0;
        InitPage();
        Trace("CMOBRIXView::OnInitialUpdate_Init");
        for (CParentPage* page : CreationOrder()) page->setGeometry(m_pageRect);
        // The tree comes after the pages are ready and placed, since selecting its start node
        // shows a page.
        SetDataTree();
        LayOut(size());
        Trace("CMOBRIXView::OnInitialUpdate_Set");
        return true;
    }, false);
}

BOOL CMOBRIXView::InitPage() {
    return Guarded("CMOBRIXView::InitPage", [this]() -> BOOL {
        // Each page's InitDialog runs and its result is ignored; TRUE is returned afterwards.
        for (CParentPage* page : {m_pgExtension, m_pgText, m_pgImageCommon, m_pgImageIndividual, m_pgMaintenance,
                                  m_pgFileCompareCaption, static_cast<CParentPage*>(m_pgImageRun),
                                  static_cast<CParentPage*>(m_pgTextRun), static_cast<CParentPage*>(m_pgEvidence),
                                  m_pgSettingsCaption, m_pgImageSettingsCaption})
            page->InitDialog();
        return TRUE;
    }, FALSE);
}

BOOL CMOBRIXView::SetDataTree() {
    return Guarded("CMOBRIXView::SetDataTree", [this]() -> BOOL {
        m_ctrlTree->clear();
        std::array<QTreeWidgetItem*, kNodes.size()> items{};
        const QIcon groupIcon = TreeGroupIcon();
        for (int node = 0; node < int(kNodes.size()); ++node) {
            const Node& spec = kNodes[node];
            Trace("CMOBRIXView::SetDataTree_nID");
            // items[spec.parent] is already filled, because each parent comes before its children
            // in kNodes.
            QTreeWidgetItem* parent = spec.parent >= 0 ? items[spec.parent] : nullptr;
            auto* item = new QTreeWidgetItem(QStringList{win::LoadResourceString(spec.stringId)});
            if (spec.groupIcon) item->setIcon(0, groupIcon);
            // SelectedNode and NodeItem read this stored node number back.
            item->setData(0, Qt::UserRole, node);
            if (parent)
                parent->addChild(item);
            else
                m_ctrlTree->addTopLevelItem(item);
            items[node] = item;
            Trace("CMOBRIXView::SetDataTree_hTree");
        }
        Trace("CMOBRIXView::SetDataTree_ForEND");
        // Node 3 is a child of node 1, so opening both shows the image settings children.
        for (int node : {1, 7, 3}) items[node]->setExpanded(true);
        // An m_bNewProject of 0 starts on node 7; any other value starts on node 0.
        const int start = GetDocument()->m_bNewProject == 0 ? kStartNodeExisting : kStartNodeNew;
        m_ctrlTree->setCurrentItem(items[start]);
        QPalette palette = m_ctrlTree->palette();
        palette.setColor(QPalette::Base, QColor(220, 230, 242));
        m_ctrlTree->setPalette(palette);
        m_ctrlTree->setAutoFillBackground(true);
        Trace("CMOBRIXView::SetDataTree");
        return TRUE;
    }, FALSE);
}

QTreeWidgetItem* CMOBRIXView::NodeItem(int node) const {
    // Searches every item linearly by stored node number and returns nullptr when none matches.
    for (QTreeWidgetItemIterator it(m_ctrlTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == node) return *it;
    return nullptr;
}

int CMOBRIXView::SelectedNode() const {
    const QList<QTreeWidgetItem*> selected = m_ctrlTree->selectedItems();
    // Gives -1 when nothing is selected, a case OnTvnSelchangedTree1 only traces.
    return selected.isEmpty() ? -1 : selected.first()->data(0, Qt::UserRole).toInt();
}

BOOL CMOBRIXView::ShowPage(int node) {
    return Guarded("CMOBRIXView::ShowPage", [this, node]() -> BOOL {
        CParentPage* shown = PageOfNode(node);
        if (!shown) {
            Trace("CMOBRIXView::ShowPage_False");
            return FALSE;
        }
        // Hiding every other page leaves exactly one page visible.
        for (CParentPage* page : CreationOrder())
            if (page != shown) page->hide();
        shown->show();
        // Selecting the node already shown keeps its scroll position.
        if (node != m_nShownNode) {  // another page shows from its top left
            m_pageArea->verticalScrollBar()->setValue(0);
            m_pageArea->horizontalScrollBar()->setValue(0);
        }
        m_nShownNode = node;
        Trace("CMOBRIXView::ShowPage");
        return TRUE;
    }, FALSE);
}

void CMOBRIXView::OnTvnSelchangedTree1() {
    Guarded("CMOBRIXView::OnTvnSelchangedTree1", [this] {
        const int node = SelectedNode();
        if (node < 0) {
            Trace("CMOBRIXView::OnTvnSelchangedTree1_get");
        } else if (!ShowPage(node)) {
            Trace("CMOBRIXView::OnTvnSelchangedTree1_Cehck");
        }
        Trace("CMOBRIXView::OnTvnSelchangedTree1");
        return true;
    }, false);
}

int CMOBRIXView::CloseCurrenPage(BOOL bAsk) {
    return Guarded("CMOBRIXView::CloseCurrenPage", [this, bAsk]() -> int {
        // The page showing is the one asked (the tree keeps its node selected).
        const int node = m_nShownNode;
        // Caption and run nodes do not ask: node 8 returns IDNO without a Save, while node 2
        // returns m_pgText->Save(bAsk).
        if (node < 0 || node >= int(kNodes.size()) || !kNodes[node].asks) return IDNO;
        Trace("CMOBRIXView::CloseCurrenPage");
        return PageOfNode(node)->Save(bAsk);
    }, 0);
}

bool CMOBRIXView::HandlesCommand(UINT id) const { return id == ID_MBX_SET || id == ID_FILE_OPEN; }

void CMOBRIXView::OnCommand(UINT id) {
    if (id == ID_MBX_SET) OnMbxSet();
    if (id == ID_FILE_OPEN) OnFileOpen();
}

void CMOBRIXView::OnFileOpen() {
    Guarded("CMOBRIXView::OnFileOpen", [this] {
        // The shown page gets its chance to save first; cancelling there stops the open.
        if (CloseCurrenPage(TRUE) == IDCANCEL) {
            Trace("CMOBRIXView::OnFileOpen_CANCEL");
            return true;
        }
        CSelectProjectDlg dialog(window());
        // The dialog starts from the current project folder and name.
        dialog.m_strProjectDirectory = CMBXInitData::GetProjectDirectory();
        dialog.m_strProjectName = CMBXInitData::GetProjectName();
        if (win::execModal(dialog) != IDOK) {
            Trace("CMOBRIXView::OnFileOpen_OK");
            return true;
        }
        const QString previousFolder = CMBXInitData::GetProjectDirectory();
        const QString previousName = CMBXInitData::GetProjectName();
        // The new folder and name are stored before OpenProject; if opening fails, RestoreProject
        // puts the previous ones back.
        CMBXInitData::SetProjectDirectory(dialog.m_strProjectDirectory);
        CMBXInitData::SetProjectName(dialog.m_strProjectName);
        if (GetDocument()->OpenProject(dialog.m_strProjectDirectory, dialog.m_strProjectName))
            InitPage();
        else
            RestoreProject(previousFolder, previousName);
        Trace("CMOBRIXView::OnFileOpen");
        return true;
    }, false);
}

void CMOBRIXView::RestoreProject(const QString& folder, const QString& name) {
    // The object was cleared under the new name: never let a page save it
    // over that project's file.
    CMBXInitData::SetProjectDirectory(folder);
    CMBXInitData::SetProjectName(name);
    const BOOL reopened = GetDocument()->OpenProject(folder, name);
    // Pages are reinitialised whether or not the previous project reopened.
    InitPage();
    if (!reopened)
        if (QWidget* mainWindow = AfxGetMainWnd()) mainWindow->close();
}

void CMOBRIXView::OnMbxSet() {
    Guarded("CMOBRIXView::OnMbxSet", [this] {
        if (CloseCurrenPage(TRUE) == IDCANCEL) {
            Trace("CMOBRIXView::OnMbxSet_CANCEL");
            return true;
        }
        CSetMobrixDlg dialog(window());
        Trace(win::execModal(dialog) == IDOK ? "CMOBRIXView::OnMbxSet" : "CMOBRIXView::OnMbxSet_OK");
        return true;
    }, false);
}

void CMOBRIXView::OnFileSave() {
    // FALSE saves without asking, and the answer is not used.
    CloseCurrenPage(FALSE);
    Trace("CMOBRIXView::OnFileSave");
}

void CMOBRIXView::LayOut(const QSize& client) {
    QRect tree = m_treeRect;
    // The tree keeps the form's bottom margin: its height is the client height minus (form height
    // - tree height), never below 0.
    tree.setHeight(std::max(0, client.height() - (m_formSize.height() - m_treeRect.height())));
    m_ctrlTree->setGeometry(tree);
    // The page area fills everything right of PageAreaLeft at full height.
    m_pageArea->setGeometry(PageAreaLeft(), 0, std::max(0, client.width() - PageAreaLeft()), client.height());
}

void CMOBRIXView::resizeEvent(QResizeEvent* event) {
    CDocumentView::resizeEvent(event);
    LayOut(event->size());
    Trace("CMOBRIXView::OnSize");
}

// Accepting the event stops the context menu request from going on to the parent.
void CMOBRIXView::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

bool CMOBRIXView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ctrlTree->viewport() && event->type() == QEvent::Paint) OnNMCustomdrawTree1();
    // The paint is only observed: the base filter's answer decides, so the tree still paints.
    return CDocumentView::eventFilter(watched, event);
}

void CMOBRIXView::OnNMCustomdrawTree1() { Trace("CMOBRIXView::OnNMCustomdrawTree1"); }

void CMOBRIXView::mouseReleaseEvent(QMouseEvent* event) {
    CDocumentView::mouseReleaseEvent(event);
    // Only a right button release is traced, after the base handling.
    if (event->button() == Qt::RightButton) Trace("CMOBRIXView::OnRButtonUp");
}
