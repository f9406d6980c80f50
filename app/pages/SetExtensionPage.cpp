/*
 * Edits the project's text extensions, their "no extension" flag and its image extensions through
 * two sorted lists. SetDataToCtrl splits the project's ":"-joined strings into list entries,
 * GetDataFromCtrl joins the lists back in their order and stores them, and IsChangeData compares
 * the same joined forms against the stored ones. Add normalises an entry with CheckExtension and
 * inserts it only when no entry matches ignoring case, and Delete removes the selected entry after
 * a confirmation. IsCheckCtrlData reports an extension held by both lists.
 */
#include "SetExtensionPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ComText.h"
#include "ShellLog.h"
#include "win/strings.h"

namespace {

// An entry of the lists: ordered ignoring case, ties by UTF-16 code unit.
class ExtensionItem : public QListWidgetItem {
public:
    explicit ExtensionItem(const QString& text) : QListWidgetItem(text) {}
    // Case-insensitive order first, then code units as a tie-break, so the order is strict and
    // sorting stays stable: "Txt" and "txt" compare equal ignoring case, and then "Txt" comes
    // first because 'T' (0x54) is below 't' (0x74).
    bool operator<(const QListWidgetItem& other) const override {
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text() < other.text();
    }
};


// Despite the name, the match ignores case. It returns the first such item, or null when the list
// has none.
QListWidgetItem* FindExact(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return list->item(i);
    return nullptr;
}

// Each insertion re-sorts the list, so the joined string is in sorted order. An empty list gives
// an empty string.
QString Joined(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
    return entries.join(u':');
}

void Fill(QListWidget* list, const QString& joined) {
    list->clear();
    // Empty parts are dropped: "txt::csv:" gives two entries, listed as csv, txt. Repeated entries
    // in the stored string are kept.
    for (const QString& entry : joined.split(u':', Qt::SkipEmptyParts)) list->addItem(new ExtensionItem(entry));
    list->sortItems();
}

// Not valid in a file name, a wildcard or a path separator.
bool RefusedCharacter(QChar c) {
    // Control characters, DEL and the listed characters are refused. ':' is among them, so an
    // entry can never split the joined string.
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("\"<>|*?\\/:").contains(c);
}

}  // namespace

CSetExtensionPage::CSetExtensionPage() : CParentPage(313, 286, 261) {
    auto group = [this](const QString& title, int x) {
        auto* box = new QGroupBox(title, this);
        box->setGeometry(Units(x, 7, 132, 222));
    };
    auto button = [this](const QString& text, int id, int x, int y) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        b->setGeometry(Units(x, y, 34, 14));
        return b;
    };
    auto edit = [this](int id, int x) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        e->setGeometry(Units(x, 22, 84, 14));
        return e;
    };
    auto list = [this](int id, int x) {
        auto* l = new QListWidget(this);
        l->setObjectName(QString::number(id));
        l->setGeometry(Units(x, 42, 120, 146));
        return l;
    };
    group(QStringLiteral("テキストファイル"), 7);
    m_edtTxt = edit(1075, 13);
    QPushButton* txtAdd = button(QStringLiteral("追加"), 1078, 99, 22);
    m_lstTxt = list(1076, 13);
    QPushButton* txtDel = button(QStringLiteral("削除"), 1079, 99, 192);
    m_chkTxtNone = new QCheckBox(QStringLiteral("拡張子なし"), this);
    m_chkTxtNone->setObjectName(QStringLiteral("1077"));
    m_chkTxtNone->setGeometry(Units(13, 212, 80, 10));
    group(QStringLiteral("画像ファイル"), 147);
    m_edtImg = edit(1080, 153);
    QPushButton* imgAdd = button(QStringLiteral("追加"), 1084, 239, 22);
    m_lstImg = list(1081, 153);
    QPushButton* imgDel = button(QStringLiteral("削除"), 1082, 239, 192);
    QPushButton* save = button(QStringLiteral("保存"), 1015, 229, 238);
    // Only the size changes: the save button keeps its position and becomes 50 units wide, against
    // 34 for the other buttons.
    save->resize(Units(0, 0, 50, 14).size());

    const QList<QWidget*> order{m_edtTxt, txtAdd, m_lstTxt, txtDel, m_chkTxtNone, m_edtImg, imgAdd, m_lstImg,
                                imgDel, save};
    // The tab order follows the layout: the text group, then the image group, then save.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    connect(txtAdd, &QPushButton::clicked, this, &CSetExtensionPage::OnBnClickedBtnTxtAdd);
    connect(imgAdd, &QPushButton::clicked, this, &CSetExtensionPage::OnBnClickedBtnImgAdd);
    connect(txtDel, &QPushButton::clicked, this, &CSetExtensionPage::OnBnClickedBtnTxtDel);
    connect(imgDel, &QPushButton::clicked, this, &CSetExtensionPage::OnBnClickedBtnImgDel);
    connect(save, &QPushButton::clicked, this, &CSetExtensionPage::OnBnClickedBtnSave);
}

void CSetExtensionPage::DoDataExchange() {
    CParentPage::DoDataExchange();
    Trace("CSetExtensionPage::DoDataExchange");
}

BOOL CSetExtensionPage::SetDataToCtrl() {
    return Guarded("CSetExtensionPage::SetDataToCtrl", [this]() -> BOOL {
        if (!m_pProject) return TRUE;
        m_chkTxtNone->setChecked(m_pProject->GetExtensionsTxtNone() != VARIANT_FALSE);
        Fill(m_lstTxt, FromBstr(m_pProject->GetExtensionsTxt()));
        Fill(m_lstImg, FromBstr(m_pProject->GetExtensionsImg()));
        Trace("CSetExtensionPage::SetDataToCtrl");
        return TRUE;
    }, FALSE);
}

BOOL CSetExtensionPage::GetDataFromCtrl() {
    return Guarded("CSetExtensionPage::GetDataFromCtrl", [this]() -> BOOL {
        m_pProject->PutExtensionsTxt(ToBstr(Joined(m_lstTxt)));
        m_pProject->PutExtensionsTxtNone(m_chkTxtNone->isChecked() ? VARIANT_TRUE : VARIANT_FALSE);
        m_pProject->PutExtensionsImg(ToBstr(Joined(m_lstImg)));
        Trace("CSetExtensionPage::GetDataFromCtrl");
        return TRUE;
    }, FALSE);
}

BOOL CSetExtensionPage::IsChangeData() {
    return Guarded("CSetExtensionPage::IsChangeData", [this]() -> BOOL {
        const int stored = m_pProject->GetExtensionsTxtNone();
        const bool changed = Joined(m_lstTxt) != FromBstr(m_pProject->GetExtensionsTxt()) ||
                             Joined(m_lstImg) != FromBstr(m_pProject->GetExtensionsImg()) ||
                             stored != (m_chkTxtNone->isChecked() ? -1 : 0);
        Trace(changed ? "CSetExtensionPage::IsChangeData_ChangeData" : "CSetExtensionPage::IsChangeData");
        return changed;
    }, FALSE);
}

BOOL CSetExtensionPage::IsCheckCtrlData() {
    return Guarded("CSetExtensionPage::IsCheckCtrlData", [this]() -> BOOL {
        // Runs in both directions, and each direction is enough to find a shared entry. One
        // extension in both lists, ignoring case, gives FALSE.
        for (int i = 0; i < m_lstTxt->count(); ++i)
            if (FindExact(m_lstImg, m_lstTxt->item(i)->text())) return FALSE;
        for (int i = 0; i < m_lstImg->count(); ++i)
            if (FindExact(m_lstTxt, m_lstImg->item(i)->text())) return FALSE;
        return TRUE;
    }, FALSE);
}

// Its error line is written under the text delete handler's name.
QString CSetExtensionPage::CheckExtension(const QString& text) {
    // Input is trimmed, lowercased and loses one leading dot: " .TXT " becomes "txt". "..txt"
    // keeps a dot and is refused, as is "tar.gz". A lone "." ends up empty and comes back empty
    // without any message.
    return Guarded("CSetExtensionPage::OnBnClickedBtnTxtDel", [&] {
        QString entry = text.trimmed();
        if (entry.isEmpty()) {
            win::AppMessageBox(QStringLiteral("追加内容を入力してください。"), MB_OK);
            return QString();
        }
        entry = entry.toLower().trimmed();
        if (entry.startsWith(u'.')) entry.remove(0, 1);
        for (QChar c : entry)
            if (RefusedCharacter(c) || c == u'.') {
                win::AppMessageBox(QStringLiteral("追加内容を確認してください。"), MB_OK);
                return QString();
            }
        return entry;
    }, QString());
}

void CSetExtensionPage::Add(QLineEdit* edit, QListWidget* list, const char* trace) {
    Guarded(trace, [&] {
        // An empty result covers both a refused entry, which has already shown its message, and
        // the lone-dot case. Either way the focus goes back to the edit and nothing is added.
        const QString entry = CheckExtension(edit->text());
        if (entry.isEmpty()) {
            edit->setFocus();
            return;
        }
        QListWidgetItem* item = FindExact(list, entry);
        // A case-insensitive match is not added again. The existing entry is selected instead, and
        // the edit is cleared in both cases.
        if (!item) {
            item = new ExtensionItem(entry);
            list->addItem(item);
            list->sortItems();
        }
        list->setCurrentItem(item);
        edit->clear();
        Trace(trace);
    });
}

void CSetExtensionPage::OnBnClickedBtnTxtAdd() { Add(m_edtTxt, m_lstTxt, "CSetExtensionPage::OnBnClickedBtnTxtAdd"); }

void CSetExtensionPage::OnBnClickedBtnImgAdd() { Add(m_edtImg, m_lstImg, "CSetExtensionPage::OnBnClickedBtnImgAdd"); }

// Both delete handlers write their error line as the text list's.
void CSetExtensionPage::Delete(QListWidget* list, const char* trace) {
    Guarded("CSetExtensionPage::OnBnClickedBtnTxtDel", [&] {
        QListWidgetItem* item = list->currentItem();
        // A current item that is not selected also counts as having no choice.
        if (!item || !item->isSelected()) {
            win::AppMessageBox(QStringLiteral("削除対象を選択してください。"), MB_OK);
            return;
        }
        // The entry goes in as text, never as a format.
        const int answer =
            win::AppMessageBox(item->text() + QStringLiteral("を削除します。よろしいでしょうか。"), MB_OKCANCEL);
        if (answer == IDOK) {
            // Deleting a QListWidgetItem also removes it from its list.
            delete item;
            // As a list box after a deletion: no entry is selected.
            list->setCurrentItem(nullptr);
            list->clearSelection();
        }
        // The trace line is written whether the user confirmed or cancelled.
        Trace(trace);
    });
}

void CSetExtensionPage::OnBnClickedBtnTxtDel() { Delete(m_lstTxt, "CSetExtensionPage::OnBnClickedBtnTxtDel"); }

void CSetExtensionPage::OnBnClickedBtnImgDel() { Delete(m_lstImg, "CSetExtensionPage::OnBnClickedBtnImgDel"); }

void CSetExtensionPage::OnBnClickedBtnSave() {
    // The duplicate warning does not stop the save: SaveData runs either way.
    if (!IsCheckCtrlData()) win::AppMessageBox(QStringLiteral("拡張子の設定が重複しております。"), MB_OK);
    SaveData();
    Trace("CSetExtensionPage::OnBnClickedBtnSave");
}
