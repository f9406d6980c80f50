/*
 * Lets the user pick a project folder and then either one of that folder's project files or a new
 * project name, and hands both back in m_strProjectDirectory and m_strProjectName. The constructor
 * lays out fixed controls in dialog units and filters the events of every child. The first show
 * runs OnInitDialog, which loads the caller's folder and name into the controls. The list is
 * rebuilt whenever the folder changes, through the browse button or by leaving the folder edit
 * with different text, and its entry 0 is the blank new-project choice. 実行 and Enter check the
 * input with GetDataFromCtrl and close with IDOK only when the check passes.
 */
#include "SelectProjectDlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "common/FolderSearch.h"
#include "ShellLog.h"
#include "win/dialogunits.h"
#include "win/pickers.h"
#include "win/shell.h"
#include "win/strings.h"

namespace {
const QString kProjectExtension = QStringLiteral(".mbxproj");
constexpr qsizetype kMaxName = 255;

// Why a project cannot have this name, or empty when it can: its project
// file must lie in the chosen folder itself (no folder separator, not "."
// or ".."), and "<name>.mbxproj" must fit the 255 bytes of UTF-8 a file name
// may take.
QString NameRefusal(const QString& name) {
    if (name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
        return QStringLiteral("プロジェクト名に「/」「\\」は使えません。「.」「..」もプロジェクト名にできません。");
    // The limit counts bytes, not characters. 247 ASCII characters plus the 8 bytes of ".mbxproj"
    // make 255 and pass, while 248 make 256 and are refused. A kanji takes 3 bytes, so 82 of them
    // give 246 + 8 = 254 and pass, while 83 give 257.
    if ((name + kProjectExtension).toUtf8().size() > kMaxName)
        return QStringLiteral("プロジェクト名が長すぎます。プロジェクトファイル名「プロジェクト名.mbxproj」は"
                              "UTF-8で255バイトまでです（プロジェクト名は半角英数字なら247文字、"
                              "漢字・かなでは82文字まで）。");
    return QString();
}
}  // namespace

CSelectProjectDlg::CSelectProjectDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setFont(win::DialogFont(QStringLiteral("MS UI Gothic"), 12));
    setWindowTitle(QStringLiteral("プロジェクト選択"));
    const win::DialogUnits units(font());
    // The client size is 278 × 86 dialog units, turned into pixels from this font; the user cannot
    // resize the dialog.
    setFixedSize(units.Map(0, 0, 278, 86).size());

    auto label = [&](const QString& text, const QRect& rect) {
        auto* l = new QLabel(text, this);
        l->setGeometry(rect);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    };
    label(QStringLiteral("設定情報パス"), units.Map(7, 9, 66, 10));
    m_edtProjectFolder = new QLineEdit(this);
    m_edtProjectFolder->setObjectName(QStringLiteral("1011"));
    m_edtProjectFolder->setGeometry(units.Map(76, 7, 172, 14));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("1014"));
    browse->setGeometry(units.Map(251, 7, 20, 14));
    // Not auto-default, so focusing it does not make it the button Enter presses; Enter is handled
    // by the event filter in any case.
    browse->setAutoDefault(false);

    label(QStringLiteral("既存プロジェクト"), units.Map(7, 28, 66, 10));
    m_cmbProjectOpen = new QComboBox(this);
    m_cmbProjectOpen->setObjectName(QStringLiteral("1013"));
    m_cmbProjectOpen->setGeometry(units.Map(76, 26, 195, 14));
    m_cmbProjectOpen->setMaxVisibleItems(10);

    label(QStringLiteral("新規プロジェクト"), units.Map(7, 47, 66, 10));
    m_edtProjectNew = new QLineEdit(this);
    m_edtProjectNew->setObjectName(QStringLiteral("1012"));
    m_edtProjectNew->setGeometry(units.Map(76, 45, 195, 14));

    m_btnExec = new QPushButton(QStringLiteral("実行"), this);
    m_btnExec->setObjectName(QStringLiteral("1015"));
    m_btnExec->setGeometry(units.Map(167, 66, 50, 14));
    m_btnExec->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("1016"));
    cancel->setGeometry(units.Map(221, 66, 50, 14));
    cancel->setAutoDefault(false);

    setTabOrder(m_edtProjectFolder, browse);
    setTabOrder(browse, m_cmbProjectOpen);
    setTabOrder(m_cmbProjectOpen, m_edtProjectNew);
    setTabOrder(m_edtProjectNew, m_btnExec);
    setTabOrder(m_btnExec, cancel);

    connect(browse, &QPushButton::clicked, this, &CSelectProjectDlg::OnBnClickedBtnSelectFolder);
    connect(m_btnExec, &QPushButton::clicked, this, &CSelectProjectDlg::OnBnClickedBtnExec);
    connect(cancel, &QPushButton::clicked, this, &CSelectProjectDlg::OnClickedBtnCancel);
    connect(m_cmbProjectOpen, &QComboBox::currentIndexChanged, this,
            &CSelectProjectDlg::OnCbnSelchangeCmbProjectOpen);
    // Every child made above, labels included, gets the filter; a control added after this line
    // would not.
    for (QWidget* control : findChildren<QWidget*>()) control->installEventFilter(this);
    Trace("CSelectProjectDlg::DoDataExchange");
}

void CSelectProjectDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs once, on the first show, so the controls show the folder and name the caller set after
    // construction, and a later show keeps the user's edits.
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
}

BOOL CSelectProjectDlg::OnInitDialog() {
    SetDataToCtrl();
    // The list gets the focus, then the dialog manager gives it to the first tab stop.
    m_edtProjectFolder->setFocus();
    // Keeps the folder text as it is now, so leaving the edit unchanged does not rebuild the list.
    OnEnSetfocusEdtProjectFolder();
    Trace("CSelectProjectDlg::OnInitDialog");
    return TRUE;
}

BOOL CSelectProjectDlg::SetDataToCtrl() {
    try {
        // Set before CreatComb, which reads the folder from the edit, not from the member.
        m_edtProjectFolder->setText(m_strProjectDirectory);
        CreatComb();
        // An exact-name match, same case first; -1 leaves nothing selected when the stored project
        // is not in the folder.
        m_cmbProjectOpen->setCurrentIndex(FindEntry(m_strProjectName, false));
        // Called directly: CreatComb leaves index -1 with signals blocked, so setCurrentIndex(-1)
        // emits nothing and the new-name edit would otherwise keep its old enabled state.
        OnCbnSelchangeCmbProjectOpen();
        Trace("CSelectProjectDlg::SetDataToCtrl");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CSelectProjectDlg::SetDataToCtrl", error);
    }
    return FALSE;
}

BOOL CSelectProjectDlg::CreatComb() {
    try {
        // Signals stay blocked while the list is rebuilt, so clearing and filling it do not run
        // the selection handler halfway through.
        const QSignalBlocker quiet(m_cmbProjectOpen);
        m_cmbProjectOpen->clear();
        // Entry 0 is the blank new-project choice; GetDataFromCtrl reads any index of 0 or less as
        // a typed name.
        m_cmbProjectOpen->addItem(QString());
        QStringList names;
        const QString folder = m_edtProjectFolder->text();
        std::vector<VelmoraCOMMON::FoundEntry> entries;
        // An empty folder edit skips the search and leaves only the blank entry.
        if (!folder.isEmpty()) VelmoraCOMMON::FindFolderEntries(folder, u'*' + kProjectExtension, entries);
        // The files in the order the folder gives them, and only names that end
        // exactly in ".mbxproj": the library opens name + ".mbxproj".
        for (const VelmoraCOMMON::FoundEntry& entry : entries)
            if (!entry.isDirectory && entry.name.endsWith(kProjectExtension, Qt::CaseSensitive))
                names << entry.name.chopped(kProjectExtension.size()).left(kMaxName);
        if (names.isEmpty()) {
            // Signals are blocked, so the handler is called by hand to enable the new-name edit.
            m_cmbProjectOpen->setCurrentIndex(-1);
            OnCbnSelchangeCmbProjectOpen();
            Trace("CSelectProjectDlg::CreatComb_False");
            return FALSE;
        }
        m_cmbProjectOpen->addItems(names);
        // Nothing is selected after filling; the caller picks the entry.
        m_cmbProjectOpen->setCurrentIndex(-1);
        Trace("CSelectProjectDlg::CreatComb");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CSelectProjectDlg::CreatComb", error);
    }
    return FALSE;
}

int CSelectProjectDlg::FindEntry(const QString& text, bool prefix) const {
    const int count = m_cmbProjectOpen->count();
    auto search = [&](Qt::CaseSensitivity cs) {
        // Steps 1 to count wrap with %, so entry 0 comes last. With the blank entry, "a" and "b",
        // the order is 1, 2, 0.
        for (int step = 1; step <= count; ++step) {
            const int index = step % count;
            const QString entry = m_cmbProjectOpen->itemText(index);
            if (prefix ? entry.startsWith(text, cs) : entry.compare(text, cs) == 0) return index;
        }
        return -1;
    };
    // A prefix search ignores case from the start.
    if (prefix) return search(Qt::CaseInsensitive);
    // Two files whose names differ only in case are two projects here: the
    // stored name picks its own one first.
    const int same = search(Qt::CaseSensitive);
    return same >= 0 ? same : search(Qt::CaseInsensitive);
}

BOOL CSelectProjectDlg::GetDataFromCtrl() {
    try {
        const QString folder = m_edtProjectFolder->text();
        // The folder is checked first: when it does not exist, message 114 appears and the focus
        // goes back to the folder edit.
        if (!PathFileExistsW(folder)) {
            win::AppMessageBox(114, MB_ICONEXCLAMATION);
            m_edtProjectFolder->setFocus();
            Trace("CSelectProjectDlg::GetDataFromCtrl_Path_False");
            return FALSE;
        }
        // Taken as soon as the folder passes, before the name checks below.
        m_strProjectDirectory = folder;
        const int selected = m_cmbProjectOpen->currentIndex();
        // Index 0 (blank) or -1 (none) means the typed new name; any other index means the listed
        // project.
        const QString name = selected <= 0 ? m_edtProjectNew->text() : m_cmbProjectOpen->itemText(selected);
        if (name.isEmpty()) {
            win::AppMessageBox(113, MB_ICONEXCLAMATION);
            m_edtProjectNew->setFocus();
            Trace("CSelectProjectDlg::GetDataFromCtrl_Empty_False");
            return FALSE;
        }
        if (const QString refusal = NameRefusal(name); !refusal.isEmpty()) {
            win::AppMessageBox(refusal, MB_ICONEXCLAMATION);
            // The focus goes to the control the refused name came from.
            if (selected <= 0)
                m_edtProjectNew->setFocus();
            else
                m_cmbProjectOpen->setFocus();
            Trace("CSelectProjectDlg::GetDataFromCtrl_Name_False");
            return FALSE;
        }
        m_strProjectName = name;
        Trace("CSelectProjectDlg::GetDataFromCtrl");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CSelectProjectDlg::GetDataFromCtrl", error);
    }
    return FALSE;
}

void CSelectProjectDlg::OnBnClickedBtnExec() {
    // Enter in any control also arrives here, through the event filter.
    if (!GetDataFromCtrl()) {
        Trace("CSelectProjectDlg::OnBnClickedBtnExec_False");
        return;
    }
    // Posted: the dialog closes once the current event is done.
    QMetaObject::invokeMethod(this, [this] { done(IDOK); }, Qt::QueuedConnection);
    Trace("CSelectProjectDlg::OnBnClickedBtnExec");
}

void CSelectProjectDlg::OnBnClickedBtnSelectFolder() {
    try {
        QString chosen;
        if (win::BrowseForFolder(this, win::LoadResourceString(109), m_edtProjectFolder->text(), chosen))
            m_edtProjectFolder->setText(chosen);
        // The list is rebuilt even when the picker is cancelled, and the focus moves to it so a
        // project can be chosen next.
        CreatComb();
        m_cmbProjectOpen->setFocus();
        Trace("CSelectProjectDlg::OnBnClickedBtnSelectFolder");
    } catch (const std::exception& error) {
        LogCaught("CSelectProjectDlg::OnBnClickedBtnSelectFolder", error);
    }
}

void CSelectProjectDlg::OnEnSetfocusEdtProjectFolder() {
    m_strFolderOnFocus = m_edtProjectFolder->text();
    Trace("CSelectProjectDlg::OnEnSetfocusEdtProjectFolder");
}

void CSelectProjectDlg::OnEnKillfocusEdtProjectFolder() {
    try {
        // If the text is unchanged since the edit took the focus, the list and its selection are
        // kept.
        if (m_edtProjectFolder->text() == m_strFolderOnFocus) {
            Trace("CSelectProjectDlg::OnEnKillfocusEdtProjectFolder_IsEmpty");
            return;
        }
        CreatComb();
        Trace("CSelectProjectDlg::OnEnKillfocusEdtProjectFolder");
    } catch (const std::exception& error) {
        LogCaught("CSelectProjectDlg::OnEnKillfocusEdtProjectFolder", error);
    }
}

void CSelectProjectDlg::OnCbnSelchangeCmbProjectOpen() {
    try {
        // The new-name edit is enabled only while no project is selected, or the blank entry is.
        m_edtProjectNew->setEnabled(m_cmbProjectOpen->currentIndex() <= 0);
        Trace("CSelectProjectDlg::OnCbnSelchangeCmbProjectOpen");
    } catch (const std::exception& error) {
        LogCaught("CSelectProjectDlg::OnCbnSelchangeCmbProjectOpen", error);
    }
}

void CSelectProjectDlg::OnKillfocusEdtProjectNew() {
    try {
        const QString typed = m_edtProjectNew->text();
        // An empty name is the beginning of every entry: it selects nothing.
        const int index = typed.isEmpty() ? -1 : FindEntry(typed, true);
        // A typed prefix of a listed project selects that project, ignoring case. Typing "ab" with
        // "Abc" in the list selects "Abc", then clears and disables the edit; no match leaves the
        // typed name as a new project.
        if (index > 0) {
            m_cmbProjectOpen->setCurrentIndex(index);
            m_edtProjectNew->clear();
            m_edtProjectNew->setEnabled(false);
        }
        Trace("CSelectProjectDlg::OnKillfocusEdtProjectNew");
    } catch (const std::exception& error) {
        LogCaught("CSelectProjectDlg::OnKillfocusEdtProjectNew", error);
    }
}

void CSelectProjectDlg::OnClickedBtnCancel() {
    Trace("CSelectProjectDlg::OnClickedBtnCancel");
    // Closes with IDCANCEL at once, without any check.
    done(IDCANCEL);
}

bool CSelectProjectDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed here, so neither the default button nor the dialog runs 実行 a second
        // time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Trace("CSelectProjectDlg::PreTranslateMessage_RETURN");
            OnBnClickedBtnExec();
            return true;
        }
        // Esc is swallowed so QDialog never rejects on it.
        if (key == Qt::Key_Escape) return true;
    } else if (event->type() == QEvent::FocusIn && watched == m_edtProjectFolder) {
        OnEnSetfocusEdtProjectFolder();
    } else if (event->type() == QEvent::FocusOut && watched == m_edtProjectFolder) {
        OnEnKillfocusEdtProjectFolder();
    } else if (event->type() == QEvent::FocusOut && watched == m_edtProjectNew) {
        OnKillfocusEdtProjectNew();
    }
    // The focus events above, and all other events, still go on to normal handling.
    return QDialog::eventFilter(watched, event);
}

void CSelectProjectDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc that reach the dialog itself (no control has the focus).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Trace("CSelectProjectDlg::PreTranslateMessage_RETURN");
        OnBnClickedBtnExec();
        return;
    }
    // QDialog::keyPressEvent would reject the dialog on Esc, so Esc stops here.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
