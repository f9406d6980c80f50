// CMBXProject: the root of the settings model (coclass MBXProject). It holds
// the project's folder and name, the extension lists that decide which files
// are text files and which are images, and owns its four children for its
// whole life. Open and Save read and write the project file (ProjectFile.cpp).
// It also answers IMBXProjectFile, which the type library does not list.
#pragma once

#include <QString>
#include <libxml/tree.h>

#include "model/project/IMBXProjectFile.h"
#include "model/project/ProjectFileState.h"
#include "model/settings/ComClass.h"

class CMBXProject : public com::CoClass<CMBXProject, IMBXProject>, public IMBXProjectFile {
public:
    CMBXProject() = default;

    // The class's interfaces and IMBXProjectFile.
    HRESULT InternalQueryInterface(REFIID riid, void** ppv);

    // Creates the four children directly (not through COM) and clears the project.
    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_ProjectDirectory)(BSTR* pVal) override;
    STDMETHOD(put_ProjectDirectory)(BSTR newVal) override;
    STDMETHOD(get_ProjectName)(BSTR* pVal) override;
    STDMETHOD(put_ProjectName)(BSTR newVal) override;
    STDMETHOD(get_ImageCommonSet)(IImageCommonSet** pVal) override;
    STDMETHOD(put_ImageCommonSet)(IImageCommonSet* newVal) override;
    STDMETHOD(get_ImageIndividualSets)(IImageIndividualSets** pVal) override;
    STDMETHOD(put_ImageIndividualSets)(IImageIndividualSets* newVal) override;
    STDMETHOD(get_FileIndividualSets)(IFileIndividualSets** pVal) override;
    STDMETHOD(put_FileIndividualSets)(IFileIndividualSets* newVal) override;
    STDMETHOD(get_ExtensionFlag)(BYTE byteType, VARIANT_BOOL* pVal) override;
    STDMETHOD(put_ExtensionFlag)(BYTE byteType, VARIANT_BOOL newVal) override;
    STDMETHOD(get_TextSets)(ITextSets** pVal) override;
    STDMETHOD(put_TextSets)(ITextSets* newVal) override;
    STDMETHOD(get_ExtensionsTxt)(BSTR* pVal) override;
    STDMETHOD(put_ExtensionsTxt)(BSTR newVal) override;
    STDMETHOD(get_ExtensionsImg)(BSTR* pVal) override;
    STDMETHOD(put_ExtensionsImg)(BSTR newVal) override;
    STDMETHOD(get_ExtensionsTxtNone)(VARIANT_BOOL* pVal) override;
    STDMETHOD(put_ExtensionsTxtNone)(VARIANT_BOOL newVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(IMBXProject* pVal) override;
    STDMETHOD(Open)() override;
    STDMETHOD(Save)() override;
    STDMETHOD(CheckFileExtensionTxt)(BSTR bstrFileName, VARIANT_BOOL* pVal) override;
    STDMETHOD(CheckFileExtensionImg)(BSTR bstrFileName, VARIANT_BOOL* pVal) override;
    STDMETHOD(get_SaveRefusedForChange)(VARIANT_BOOL* pVal) override;
    STDMETHOD(SaveOver)() override;
    STDMETHOD(RevertToSaved)() override;

    // The project file: the folder, "/", the name and ".mbxproj", untrimmed.
    QString CreatProjectFileName();
    // Writes the whole project to its file; the old file stays byte for byte
    // unless the new one is complete and flushed. S_OK, or E_FAIL after an
    // error (a "Save Error" box naming the file and the reason). A file that
    // another program changed after this object read or wrote it is not
    // overwritten: that is an error too, unless `overChange` (SaveOver).
    HRESULT WriteXML(bool overChange = false);
    // Empties the project and refills it from its file. S_OK; S_FALSE when the
    // file is missing or not well-formed (only the children are emptied);
    // E_FAIL for a file without MBXPROJECTS (nothing changed) or after an error
    // (a file larger than project::kMaxProjectFileBytes is one, found before
    // it is read).
    // The folder and the name stay as set: the file's ProjectName element is
    // not read, so a project saves back to the file it was read from.
    HRESULT ReadXML();

private:
    // Empties the project and refills it from the document's root element,
    // folder and name kept.
    void FillFrom(xmlNodePtr root);
    // CreatProjectFileName without its trace line.
    QString ProjectFilePath() const;
    // ReadXML for the extension checks. When the object holds exactly what
    // its file holds (read from it, nothing changed since in the model or in
    // the file), reading it again would change nothing: the object is left
    // as it is (its elements stay the same objects) and only the reading's
    // trace lines are written, as recorded when it was last read from that
    // state.
    void Reload();
    // Whether no one but the project's collections holds one of their
    // elements, so that a reading releases every one of them.
    bool ElementsHeldOnlyHere() const;
    // Shared body of the two extension checks.
    HRESULT CheckFileExtension(const char* member, BSTR bstrFileName, VARIANT_BOOL* pVal, bool text);

    QString m_strProjectDirectory;
    QString m_strProjectName;
    settings::ComRef<IImageCommonSet> m_pImageCommonSet;
    settings::ComRef<IImageIndividualSets> m_pImageIndividualSets;
    settings::ComRef<IFileIndividualSets> m_pFileIndividualSets;
    settings::ComRef<ITextSets> m_pTextSets;
    VARIANT_BOOL m_ExtensionFlag[MAX_COUNT_EXTENSION_TYPE] = {};  // in memory only
    QString m_strExtensionsTxt;
    QString m_strExtensionsImg;
    VARIANT_BOOL m_ExtensionsTxtNone = VARIANT_FALSE;
    ProjectFileState m_fileState;
    bool m_bSaveRefusedForChange = false;
};
