// The evidence page (316): a folder of images, an output folder and a
// workbook name; 実行 hands them with the project to a new evidence-file
// object of the library, which writes the workbook and shows its result.
#pragma once

#include "RunPage.h"

class CCreateEvidencePage : public CRunPage {
    Q_OBJECT
public:
    CCreateEvidencePage();

    BOOL InitDialog() override;
    void OnBnClickedBtnFolderB();
    void OnBnClickedBtnResultFolder();
    BOOL SelectFolder(int editId);
    BOOL KillFocusSelectFolder(int editId);
    void OnBnClickedBtnSubmit();

protected:
    void DoDataExchange() override;
};
