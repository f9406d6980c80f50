/*
 * Runs the wizard. Pages are added by the caller. DoModal takes the first page's font, then
 * OnInitDialog stacks and rescales every page, sizes the sheet from the largest page and places
 * the buttons under it, activates page 0 and centres the sheet. Back, Next and Finish ask the
 * active page before moving, and each successful move queues a new placement of the page. Pages
 * are held through QPointer, so a page deleted elsewhere reads as null rather than dangling.
 */
#include "textset/ChangePropertySheetFont.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <algorithm>
#include <stdexcept>

#include "win/dialogunits.h"
#include "win/modal.h"

namespace {

// The button row under the pages, in dialog units of the page font.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kMargin = 7;
constexpr int kGap = 4;

}  // namespace

CChangePropertySheetFont::CChangePropertySheetFont(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_stack(new QStackedWidget(this)),
      m_btnBack(new QPushButton(QStringLiteral("< 戻る(B)"), this)),
      m_btnNext(new QPushButton(QStringLiteral("次へ(N) >"), this)),
      m_btnFinish(new QPushButton(QStringLiteral("完了"), this)),
      m_btnCancel(new QPushButton(QStringLiteral("キャンセル"), this))
{
    setWindowTitle(caption);
    m_btnBack->setObjectName(QStringLiteral("12323"));
    m_btnNext->setObjectName(QStringLiteral("12324"));
    m_btnFinish->setObjectName(QStringLiteral("12325"));
    m_btnCancel->setObjectName(QStringLiteral("2"));
    m_btnBack->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
    m_btnNext->setShortcut(QKeySequence(Qt::ALT | Qt::Key_N));
    // Finish stays hidden until SetWizardButtons asks for it; it then takes Next's place.
    m_btnFinish->hide();
    // Without auto-default, focusing a button does not take the default from Next or Finish, so
    // Enter always presses the visible forward button.
    for (QPushButton* button : {m_btnBack, m_btnNext, m_btnFinish, m_btnCancel})
        button->setAutoDefault(false);
    m_btnNext->setDefault(true);
    connect(m_btnBack, &QPushButton::clicked, this, &CChangePropertySheetFont::OnWizardBack);
    connect(m_btnNext, &QPushButton::clicked, this, &CChangePropertySheetFont::OnWizardNext);
    connect(m_btnFinish, &QPushButton::clicked, this, &CChangePropertySheetFont::OnWizardFinish);
    // Cancel goes through the overridden reject, as do Esc and the close box, so all of them end
    // with IDCANCEL.
    connect(m_btnCancel, &QPushButton::clicked, this, &CChangePropertySheetFont::reject);
}

CChangePropertySheetFont::~CChangePropertySheetFont()
{
    // The pages are the caller's: they leave before the stack would delete them.
    for (const QPointer<CPropertyPage>& page : m_pages) {
        // A page the caller has already deleted reads null here and is skipped.
        if (page) {
            page->SetSheet(nullptr);
            page->hide();
            // Adding a page to the stack made it the stack's child; unparenting it keeps the
            // stack's destruction from deleting it.
            page->setParent(nullptr);
        }
    }
}

void CChangePropertySheetFont::AddPage(CPropertyPage* page)
{
    // The page must not be null. It is only reparented later, when OnInitDialog puts it on the
    // stack.
    page->SetSheet(this);
    m_pages.emplace_back(page);
}

CPropertyPage* CChangePropertySheetFont::GetPage(int index) const
{
    // Before any page is active, m_nActive is -1 and the answer is null.
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)];
}

CPropertyPage* CChangePropertySheetFont::GetActivePage() const
{
    return GetPage(m_nActive);
}

int CChangePropertySheetFont::DoModal()
{
    BuildPropPageArray();
    OnInitDialog();
    // SetActivePage(0) refused, so m_nActive is still -1 and the dialog is never run.
    if (!GetActivePage())
        return IDCANCEL;  // the first page refused: nothing to show
    const int result = win::execModal(*this);
    // Every other result, including reject's, becomes IDCANCEL.
    return result == ID_WIZFINISH ? ID_WIZFINISH : IDCANCEL;
}

void CChangePropertySheetFont::BuildPropPageArray()
{
    // A null front entry is a first page deleted after it was added. The exception leaves DoModal
    // before anything is shown.
    if (m_pages.empty() || !m_pages.front())
        throw std::invalid_argument("the sheet has no page");
    // The pages are laid out on their template's font; it becomes the sheet's.
    m_fntPage = m_pages.front()->font();
}

BOOL CChangePropertySheetFont::OnInitDialog()
{
    // This relies on m_fntPage, which BuildPropPageArray sets, so it must have run first.
    ChangeDialogFont(this, *m_fntPage);
    QSize pageSize;
    for (const QPointer<CPropertyPage>& page : m_pages) {
        // This reparents the page into the stack, which the destructor later undoes.
        m_stack->addWidget(page);
        page->Initialize();
        ChangeDialogFont(page, *m_fntPage);
        // After rescaling, the largest width and the largest height are taken separately, so every
        // page fits the area.
        pageSize = pageSize.expandedTo(page->size());
    }

    // The buttons at the bottom right; the page area ends 2 pixels above Back.
    const win::DialogUnits units(*m_fntPage);
    const QRect button = units.Map(0, 0, kButtonWidth, kButtonHeight);
    const QRect margin = units.Map(0, 0, kMargin, kMargin);
    const int gap = units.Map(0, 0, kGap, 0).width();
    const int buttonTop = pageSize.height() + margin.height();
    const int width = pageSize.width();
    setFixedSize(width, buttonTop + button.height() + margin.height());
    // For example, with a button mapping to 75 px, a margin of 11 px, a gap of 6 px and a width of
    // 400: Cancel is at 314, Next at 233 and Back at 158. Back's right edge (233) touches Next, so
    // the gap only separates Cancel.
    int x = width - margin.width() - button.width();
    m_btnCancel->setGeometry(x, buttonTop, button.width(), button.height());
    x -= gap + button.width();
    m_btnNext->setGeometry(x, buttonTop, button.width(), button.height());
    // Finish shares Next's rectangle, so swapping their visibility swaps them in place.
    m_btnFinish->setGeometry(m_btnNext->geometry());
    x -= button.width();
    m_btnBack->setGeometry(x, buttonTop, button.width(), button.height());
    // Corner points are inclusive, so with Back at y 300 the area ends on row 297, leaving rows
    // 298 and 299 free.
    m_rctPage = QRect(QPoint(0, 0), QPoint(width - 1, m_btnBack->geometry().top() - 2 - 1));

    SetActivePage(0);
    // The first placement is done directly; only later page changes are queued.
    OnResizePage();
    // This comes after setFixedSize, so frameGeometry already has the sheet's final size.
    CentreOverOwner();
    return TRUE;
}

void CChangePropertySheetFont::CentreOverOwner()
{
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = (owner ? owner->screen() : screen())->availableGeometry();
    QRect placed(QPoint(0, 0), frameGeometry().size());
    // A hidden owner is treated like no owner, and the sheet goes to the screen's centre.
    placed.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : area.center());
    // Within the screen: its top-left corner first where it is larger.
    placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
    placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    move(placed.topLeft());
}

void CChangePropertySheetFont::ChangeDialogFont(QWidget* window, const QFont& font)
{
    const QFontMetrics oldMetrics(window->font());
    const QFontMetrics newMetrics(font);
    // Floors of 1 keep a font with zero metrics from dividing by zero.
    const int oldWidth = std::max(1, oldMetrics.averageCharWidth());
    const int oldHeight = std::max(1, oldMetrics.height() + oldMetrics.leading());
    const int newWidth = newMetrics.averageCharWidth();
    const int newHeight = newMetrics.height() + newMetrics.leading();
    const QSize size = window->size();
    // The product is taken in 64 bits before dividing, e.g. 300 px with widths 6 to 7 gives 350,
    // and a large size times a width cannot overflow int.
    const QSize scaled(static_cast<int>(static_cast<qint64>(size.width()) * newWidth / oldWidth),
                       static_cast<int>(static_cast<qint64>(size.height()) * newHeight / oldHeight));
    if (scaled != size) {
        const QPoint centre = window->geometry().center();
        // A window fixed before stays fixed at the new size; a plain resize would be held back by
        // its equal minimum and maximum.
        if (window->minimumSize() == window->maximumSize())
            window->setFixedSize(scaled);
        else
            window->resize(scaled);
        // Rescaling keeps the window's old centre.
        window->move(centre - QPoint(scaled.width() / 2, scaled.height() / 2));
    }
    // Layouts and the template places keep the children; they take the font.
    window->setFont(font);
    // Only direct children are set here; widgets nested deeper are not touched by this loop.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(font);
}

LRESULT CChangePropertySheetFont::OnResizePage()
{
    // The stack covers the whole page area, and the active page is fixed to all of it at the
    // stack's origin.
    m_stack->setGeometry(m_rctPage);
    if (CPropertyPage* page = GetActivePage()) {
        page->setFixedSize(m_rctPage.size());
        page->move(0, 0);
    }
    return 0;
}

void CChangePropertySheetFont::SetWizardButtons(DWORD flags)
{
    m_btnBack->setEnabled((flags & PSWIZB_BACK) != 0);
    const bool finish = (flags & PSWIZB_FINISH) != 0;
    m_btnFinish->setVisible(finish);
    m_btnNext->setVisible(!finish);
    // Next's enabled state is kept even while it is hidden, so it is right when Finish gives way
    // again.
    m_btnNext->setEnabled((flags & PSWIZB_NEXT) != 0);
    // The default follows whichever button is visible, so Enter presses Finish on the last step.
    m_btnFinish->setDefault(finish);
    m_btnNext->setDefault(!finish);
}

void CChangePropertySheetFont::OnWizardNext()
{
    CPropertyPage* page = GetActivePage();
    // On the last page Next does nothing, and no page hook runs.
    if (!page || m_nActive + 1 >= GetPageCount())
        return;
    // OnKillActive is asked only after OnWizardNext has accepted. Either veto keeps the page, and
    // Back never asks OnKillActive.
    if (page->OnWizardNext() == -1 || !page->OnKillActive())
        return;
    // The page is placed again only when the next page accepted its activation.
    if (SetActivePage(m_nActive + 1))
        PostResizePage();
}

void CChangePropertySheetFont::OnWizardBack()
{
    CPropertyPage* page = GetActivePage();
    if (!page || m_nActive == 0)
        return;
    if (page->OnWizardBack() == -1)
        return;
    if (SetActivePage(m_nActive - 1))
        PostResizePage();
}

void CChangePropertySheetFont::OnWizardFinish()
{
    CPropertyPage* page = GetActivePage();
    // With no active page, Finish ends the wizard without asking any page.
    if (page && !page->OnWizardFinish())
        return;
    done(ID_WIZFINISH);
}

void CChangePropertySheetFont::reject()
{
    done(IDCANCEL);
}

bool CChangePropertySheetFont::SetActivePage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page)
        return false;
    CPropertyPage* previous = GetActivePage();
    // The page is made current before its activation runs, so Activate sees itself shown.
    m_stack->setCurrentWidget(page);
    if (!page->Activate()) {
        // On refusal the previous page is shown again and m_nActive is not changed. At the first
        // activation there is no previous page to restore.
        if (previous)
            m_stack->setCurrentWidget(previous);
        return false;
    }
    m_nActive = index;
    return true;
}

void CChangePropertySheetFont::PostResizePage()
{
    // After the page change has been handled, as the framework's own placing.
    QMetaObject::invokeMethod(this, &CChangePropertySheetFont::OnResizePage, Qt::QueuedConnection);
}
