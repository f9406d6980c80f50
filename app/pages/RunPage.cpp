/*
 * Layout and input helpers for run pages, which find their controls again by object name, the
 * control id in decimal. Edit and Button return null for an id no control was given. AddField lays
 * out one row from fixed unit offsets. PickFolder and FolderExists need editId to name an edit
 * made that way.
 */
#include "RunPage.h"

#include <algorithm>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "PageIcons.h"
#include "win/pickers.h"
#include "win/shell.h"
#include "win/strings.h"

QLineEdit* CRunPage::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

QPushButton* CRunPage::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void CRunPage::AddGroupFrame(int x, int y, int width, int height) {
    auto* frame = new QGroupBox(this);
    frame->setGeometry(Units(x, y, width, height));
    // lower puts the frame beneath all of its sibling controls, so it never covers the row it
    // surrounds.
    frame->lower();
}

QLineEdit* CRunPage::AddField(int editId, const QString& label, int x, int y, int width, bool required, int buttonId) {
    if (required) {
        auto* mark = new QLabel(this);
        mark->setPixmap(RequiredMark());
        // The mark is placed 12 units to the left of the label and 1 unit above it.
        mark->setGeometry(Units(x - 12, y - 1, 10, 10));
    }
    auto* caption = new QLabel(label, this);
    // The label is at least 160 units wide even when the edit is narrower; for example, a width of
    // 100 still gives a 160-unit label.
    caption->setGeometry(Units(x, y, std::max(width, 160), 10));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(editId));
    // The edit starts 11 units below the label's top and is 14 units tall; a "..." button goes 4
    // units to its right.
    edit->setGeometry(Units(x, y + 11, width, 14));
    if (buttonId) {
        auto* button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QString::number(buttonId));
        button->setAutoDefault(false);
        button->setGeometry(Units(x + width + 4, y + 11, 20, 14));
    }
    return edit;
}

QPushButton* CRunPage::AddSubmit(int x, int y) {
    auto* submit = new QPushButton(QStringLiteral("実行"), this);
    // Every submit button is named 1028, so Button(1028) finds it.
    submit->setObjectName(QStringLiteral("1028"));
    submit->setGeometry(Units(x, y, 50, 14));
    submit->setDefault(true);
    return submit;
}

void CRunPage::AddHiddenLog() {
    auto* log = new QLabel(QStringLiteral("ログ"), this);
    log->hide();
}

void CRunPage::PickFolder(int editId) {
    QLineEdit* edit = Edit(editId);
    QString chosen;
    // If the picker is cancelled, the edit keeps its text.
    if (win::BrowseForFolder(this, win::LoadResourceString(109), edit->text(), chosen)) edit->setText(chosen);
}

bool CRunPage::FolderExists(int editId, Takes takes) {
    QLineEdit* edit = Edit(editId);
    // An empty field passes this check.
    if (edit->text().isEmpty()) return true;
    // AnyPath accepts any existing file or folder, while FolderOnly accepts a directory only.
    if (takes == Takes::AnyPath ? PathFileExistsW(edit->text()) : PathIsDirectoryW(edit->text())) return true;
    win::AppMessageBox(114, MB_ICONEXCLAMATION);
    edit->setFocus();
    return false;
}
