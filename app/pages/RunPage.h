// What the two run pages share: rows of a required folder or name field with
// its label, mark and "..." button, the folder picker, the existence check
// of a typed folder, and the comparison library's run started from 実行
// (the page's default button, so Return in a field presses it).
#pragma once

#include "ParentPage.h"

class QLineEdit;
class QPushButton;

class CRunPage : public CParentPage {
    Q_OBJECT
public:
    using CParentPage::CParentPage;

    // The edit of control `id`.
    QLineEdit* Edit(int id) const;
    QPushButton* Button(int id) const;

protected:
    // A label with the required mark at (x, y) and an edit below it; with a
    // button id, a "..." button beside the edit.
    QLineEdit* AddField(int editId, const QString& label, int x, int y, int width, bool required, int buttonId = 0);
    QPushButton* AddSubmit(int x, int y);
    void AddGroupFrame(int x, int y, int width, int height);
    void AddHiddenLog();

    // The folder picker (string 109) starting at the edit's text; a chosen
    // folder replaces it.
    void PickFolder(int editId);
    // What a field that names a folder takes: any existing path, or a folder only.
    enum class Takes { AnyPath, FolderOnly };
    // Empty or an existing path it takes: true; else string 114 and the focus to the edit.
    bool FolderExists(int editId, Takes takes);
};
