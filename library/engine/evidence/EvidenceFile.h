// CEvidenceFile: the evidence-file object (coclass EvidenceFile). It builds
// an evidence workbook from the images under one folder, without any
// comparison: per image its number and full path, the evidence texts of its
// per-file setting and the picture. A caller sets Project (copied at once),
// Directory and EvidenceFile, then calls Execute.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "model/settings/ComClass.h"

class CStatusDlg;

class CEvidenceFile : public com::CoClass<CEvidenceFile, IEvidenceFile> {
public:
    CEvidenceFile();
    ~CEvidenceFile() override;

    // Creates the own project and clears the object.
    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_Directory)(BSTR* pVal) override;
    STDMETHOD(put_Directory)(BSTR newVal) override;
    STDMETHOD(get_EvidenceFile)(BSTR* pVal) override;
    STDMETHOD(put_EvidenceFile)(BSTR newVal) override;
    STDMETHOD(get_Project)(IMBXProject** pVal) override;
    STDMETHOD(put_Project)(IMBXProject* newVal) override;
    STDMETHOD(ClearData)() override;
    // Checks the inputs, lists the images, writes the workbook and shows the
    // result dialog. S_OK, or E_FAIL after a run error.
    STDMETHOD(Execute)() override;

    // The workbook writer: a new workbook, one block of 28 rows per image.
    // FALSE when Excel, the workbook, its sheet or shapes could not be had,
    // when the project has no per-file settings, or when saving failed (its
    // cause then kept for the result).
    BOOL CreatEvidence();

    const std::vector<QString>& Images() const { return m_arrImages; }

private:
    void CloseStatusDialog();

    std::unique_ptr<CStatusDlg> m_pStatusDlg;  // only while CreatEvidence runs
    QString m_strDirectory;
    QString m_strEvidenceFile;
    std::vector<QString> m_arrImages;          // full paths of the last Execute's images
    QString m_strFailureCause;                 // why the workbook could not be made, named in the result
    settings::ComRef<IMBXProject> m_pProject;  // own copy, never shared
};
