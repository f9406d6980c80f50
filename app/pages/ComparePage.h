// The compare page (310): source, compare and output folders, the number of
// folder levels paired by position, the workbook name, and 実行, which hands
// them with the project to a new comparison object of the library. In image
// mode (1) two boxes switch the common and individual image settings; in
// text mode (0) they are hidden and both flags go off.
#pragma once

#include "RunPage.h"

class QCheckBox;

class CComparePage : public CRunPage {
    Q_OBJECT
public:
    CComparePage();

    BOOL InitDialog() override;
    void OnBnClickedBtnFolderA();
    void OnBnClickedBtnFolderB();
    void OnBnClickedBtnResultFolder();
    BOOL SelectFolder(int editId);
    BOOL KillFocusSelectFolder(int editId);
    void OnBnClickedBtnSubmit();

    // The value put as DirHierarchyCount for the text of field 1005: its
    // decimal value, held to the range of the property (above 32767: 32767).
    static short DirHierarchyCountOf(const QString& text);

    int m_nCompareMode = 0;
    QCheckBox* m_chkCommon;
    QCheckBox* m_chkIndividual;
};
