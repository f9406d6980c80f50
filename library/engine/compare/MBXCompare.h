// CMBXCompare: the comparison object (coclass MBXCompare). A caller hands it a
// project (copied at once), a source folder, a compare folder, the evidence
// workbook's path and three options, then starts the image run (Execute) or
// the text run (ExecuteText). Both runs go through one frame (RunFrame):
// input checks, listing of the source folder, one record per file of the
// run's kind, the comparison loop, the evidence workbook, the result dialog.
// The object is also the line matcher of the text run (CTextMatcher), whose
// layout and rules it reads from its own project (FileSettingRead). The text
// run parks the result lines of each compared pair in a temporary file
// (CLineSpill) until the workbook writes that pair's sheet. Its comparison loop
// matches pairs ahead of their turn on worker threads (engine/text/MatchAhead.h)
// and keeps every trace line, dialog step and record as matching them one
// after the other gives.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "engine/compare/ImageRunInfo.h"
#include "engine/image/ImageCompare.h"
#include "engine/listing/FolderListing.h"
#include "engine/text/MatchAhead.h"
#include "engine/text/TextMatch.h"
#include "model/settings/ComClass.h"

class CStatusDlg;

class CMBXCompare : public com::CoClass<CMBXCompare, IMBXCompare>, public CTextMatcher {
public:
    CMBXCompare();
    ~CMBXCompare() override;

    // Creates the own project and clears the object.
    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_Project)(IMBXProject** pVal) override;
    STDMETHOD(put_Project)(IMBXProject* newVal) override;
    STDMETHOD(get_SourceDirectory)(BSTR* pVal) override;
    STDMETHOD(put_SourceDirectory)(BSTR newVal) override;
    STDMETHOD(get_CompareDirectory)(BSTR* pVal) override;
    STDMETHOD(put_CompareDirectory)(BSTR newVal) override;
    STDMETHOD(get_EvidenceFile)(BSTR* pVal) override;
    STDMETHOD(put_EvidenceFile)(BSTR newVal) override;
    STDMETHOD(get_DirHierarchyCount)(SHORT* pVal) override;
    STDMETHOD(put_DirHierarchyCount)(SHORT newVal) override;
    STDMETHOD(get_CommonEnableFlag)(VARIANT_BOOL* pVal) override;
    STDMETHOD(put_CommonEnableFlag)(VARIANT_BOOL newVal) override;
    STDMETHOD(get_IndividualEnableFlag)(VARIANT_BOOL* pVal) override;
    STDMETHOD(put_IndividualEnableFlag)(VARIANT_BOOL newVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(Execute)() override;
    STDMETHOD(ExecuteText)() override;

    // The steps of one run kind inside the shared frame. Each step is a member
    // of this class; the frame calls them in this order.
    struct RunSteps {
        bool TextRun;                                           // sorted records; ClearData at the end
        bool (CMBXCompare::*IsRunKind)(const QString& path);    // the project classifies the file
        void (CMBXCompare::*ClearRecords)();                    // before the records are made
        void (CMBXCompare::*AddRecord)(const VelmoraCOMMON::FileListRow& row);
        int (CMBXCompare::*CompareAll)();                       // Compare_Text / Compare_Image
        BOOL (CMBXCompare::*WriteEvidence)();                   // CreatTextEvidence / CreatEvidence
    };
    static const RunSteps kTextRun;
    static const RunSteps kImageRun;  // ImageRun.cpp

    // The shared run frame: checks, records, comparison, workbook, result dialog.
    HRESULT RunFrame(const RunSteps& steps);

    // TRUE when the own project has a name and its folder exists; otherwise
    // FALSE with the run's message.
    BOOL IsProjectFile(QString& message);
    // Destroys the run's progress dialog, if any.
    void CloseStatusDialog();
    // A non-empty message (a folder ListFolderTree could not read) ends the
    // run as a run error with that message, logged.
    static void ThrowIfUnreadable(const QString& message);
    // What the comparison loop found, for a run whose workbook could not be
    // made: the result line's outcome and counts, and for the image run the
    // folder that holds its result bitmaps, when it wrote any.
    QString ComparisonReport(const RunSteps& steps) const;

    // Text run.
    bool IsTextFile(const QString& path);
    bool IsImageFile(const QString& path);
    void ClearTextRecords();
    void AddTextRecord(const VelmoraCOMMON::FileListRow& row);
    int Compare_Text();
    int CompareTextAll();
    // Pairs a source file with a compare row (marked "DEL" when taken).
    BOOL SearchFile(QString& comPath, const QString& sorPath, const QString& sorKey,
                    VelmoraCOMMON::FileListing& comRows);
    // Appends a compare-only text record for every compare row nothing was paired with.
    void AddCompareOnlyTextRecords(const VelmoraCOMMON::FileListing& comRows);
    // The per-file setting of the file's name and its text setting, from the own project.
    bool FileSettingRead(const QString& path, int32_t& fileType, char16_t& delimiter, char16_t& quote) override;
    // The reading part of FileSettingRead: FALSE when the project has no setting for the
    // file that it should have; `setting` empty when the file has no per-file setting.
    bool ReadFileSetting(const QString& path, std::optional<stTextFileSetting>& setting);
    // ReadFileSetting done ahead of its turn: its result with the lines it wrote.
    stSettingRead ReadSettingAhead(const QString& path);
    // The text run's evidence workbook.
    BOOL CreatTextEvidence();

    // Image run (ImageRun.cpp): the records, the loop and the workbook.
    void ClearImageRecords();
    void AddImageRecord(const VelmoraCOMMON::FileListRow& row);
    int Compare_Image();
    BOOL CompareImageAll();
    // CompareImage in two parts: the settings read from the own project (the record's
    // evidence texts too), and the record updated from the pair's comparison.
    BOOL ReadImageSettings(stImageCompareInfo& record, VelmoraIMAGE::ImageHaniSettings& settings);
    static BOOL UsePairOutcome(stImageCompareInfo& record, const VelmoraIMAGE::ImageCompareOutcome& outcome,
                               const QString& caught);
    void AddCompareOnlyImageRecords(const VelmoraCOMMON::FileListing& comRows);
    BOOL CreatEvidence();
    const std::vector<stImageCompareInfo>& ImageRecords() const { return m_imageRun.Records; }

    const std::vector<std::unique_ptr<CFileTextInfo>>& TextRecords() const { return m_arrTextInfo; }
    LONG CompareCount() const { return m_nCompareCount; }
    LONG DifferCount() const { return m_nDifferCount; }

private:
    QString m_strSourceDirectory;
    QString m_strCompareDirectory;
    QString m_strEvidenceFile;
    SHORT m_nDirHierarchyCount = 0;
    VARIANT_BOOL m_bCommonEnableFlag = VARIANT_TRUE;
    VARIANT_BOOL m_bIndividualEnableFlag = VARIANT_TRUE;
    LONG m_nCompareCount = 0;  // pairs compared in the current run
    LONG m_nDifferCount = 0;   // of them, pairs that differ
    QString m_strFailureCause;  // why the run's workbook could not be made (saved or opened), named in its result
    std::vector<std::unique_ptr<CFileTextInfo>> m_arrTextInfo;
    CLineSpill m_lineSpill;  // the text records' lines between their comparison and their sheet
    settings::ComRef<IMBXProject> m_pProject;  // own copy, never shared
    std::unique_ptr<CStatusDlg> m_pStatusDlg;  // only while a run is under way
    CImageRunState m_imageRun;  // the image run's records and state (ImageRun.cpp)
};
