/*
 * Provides the project COM object: directory, name, two colon-separated extension lists, a flag
 * for extensionless text files, indexed extension flags, and four child setting objects created
 * once in FinalConstruct. Child getters hand out the stored child itself, and child putters copy
 * contents into it, so each child keeps its identity for the object's lifetime. Open, Save and
 * SaveOver go to ReadXML and WriteXML. The extension checks first call Reload, which reads the
 * file again, replays a kept trace, or does nothing, depending on whether m_fileState still holds
 * the file at the current change count.
 */
#include "model/project/MBXProject.h"

#include <QList>

#include "common/PathHelpers.h"
#include "model/settings/FileIndividualSets.h"
#include "model/settings/ImageCommonSet.h"
#include "model/settings/ImageIndividualSets.h"
#include "model/settings/MemberFrame.h"
#include "model/settings/TextSets.h"

using namespace settings;

namespace {

// Gives both the MemberFrame name and the trace text, for example Label("Open") gives
// "CMBXProject::Open".
QString Label(const char* member) { return QStringLiteral("CMBXProject::") + QLatin1String(member); }

// Creates a child of class T inside the library, without its class factory;
// the child holds the one reference the creation hands out.
template <class T, class I>
HRESULT MakeChild(ComRef<I>& child) {
    T* object = nullptr;
    const HRESULT hr = com::CreateObject(&object);
    // The reference from CreateObject is adopted into child rather than added to. On failure child
    // stays empty and hr is passed back.
    if (SUCCEEDED(hr)) *child.put() = object;
    return hr;
}

// The child getter: the stored child itself, with one added reference.
template <class I>
HRESULT GetChild(const char* member, const ComRef<I>& child, I** pVal) {
    return MemberFrame(Label(member), [&] {
        // The out pointer is checked before anything else and nulled before the query.
        if (!pVal) return E_POINTER;
        *pVal = nullptr;
        Trace(Label(member));
        // QueryInterface on the stored child adds the reference that the caller must release.
        return child->QueryInterface(InterfaceId<I>::value, reinterpret_cast<void**>(pVal));
    });
}

// The child put: the stored child copies the given object's contents.
template <class I>
HRESULT PutChild(const char* member, const ComRef<I>& child, I* newVal) {
    return MemberFrame(Label(member), [&] {
        Trace(Label(member));
        // The stored child is never replaced, so pointers handed out earlier by the getter see the
        // copied contents.
        return child->CopyData(newVal);
    });
}

// Hands the other project's child to this project's own child's CopyData.
template <class I>
void CopyChild(IMBXProject* source, HRESULT (STDMETHODCALLTYPE IMBXProject::*getter)(I**), const ComRef<I>& child) {
    ComRef<I> other;
    (source->*getter)(other.put());
    child->CopyData(other.get());
}

QString CopyString(IMBXProject* source, HRESULT (STDMETHODCALLTYPE IMBXProject::*getter)(BSTR*)) {
    BstrOut text;
    (source->*getter)(text.put());
    return text.text();
}

}  // namespace

HRESULT CMBXProject::InternalQueryInterface(REFIID riid, void** ppv) {
    // Only IMBXProjectFile is answered here. Every other IID goes to the class's usual table.
    if (riid != IID_IMBXProjectFile) return CoClass::InternalQueryInterface(riid, ppv);
    if (!ppv) return E_POINTER;
    *ppv = static_cast<IMBXProjectFile*>(this);
    // The AddRef goes through IMBXProject to pick one IUnknown base unambiguously.
    static_cast<IMBXProject*>(this)->AddRef();
    return S_OK;
}

HRESULT CMBXProject::FinalConstruct() {
    try {
        // The children are created in a fixed order, and each failure traces which child failed
        // and returns that HRESULT at once.
        HRESULT hr = MakeChild<CImageCommonSet>(m_pImageCommonSet);
        if (FAILED(hr)) {
            Trace(Label("FinalConstruct_pImageCommonSet"));
            return hr;
        }
        hr = MakeChild<CImageIndividualSets>(m_pImageIndividualSets);
        if (FAILED(hr)) {
            Trace(Label("FinalConstruct_pImageIndividualSets"));
            return hr;
        }
        hr = MakeChild<CFileIndividualSets>(m_pFileIndividualSets);
        if (FAILED(hr)) {
            Trace(Label("FinalConstruct_pFileIndividualSets"));
            return hr;
        }
        hr = MakeChild<CTextSets>(m_pTextSets);
        if (FAILED(hr)) {
            Trace(Label("FinalConstruct_pTextSets"));
            return hr;
        }
        // ClearData calls into all four children, so it can run only after each of them was
        // created. It also sets the initial values, with ExtensionsTxtNone true.
        ClearData();
        Trace(Label("FinalConstruct"));
        return S_OK;
    } catch (const std::exception& e) {
        // m_pTextSets is created last, so an exception thrown after it exists (in ClearData or
        // Trace) still yields S_OK below.
        TraceCaught(Label("FinalConstruct"), e);
    }
    // An object without all four children must not be handed out.
    return m_pTextSets ? S_OK : E_OUTOFMEMORY;
}

void CMBXProject::FinalRelease() {
    // Drops the project's references to the children. A client that got a child from a getter
    // still holds its own reference.
    m_pImageCommonSet.reset();
    m_pImageIndividualSets.reset();
    m_pFileIndividualSets.reset();
    m_pTextSets.reset();
    Trace(Label("FinalRelease"));
}

STDMETHODIMP CMBXProject::get_ProjectDirectory(BSTR* pVal) {
    return GetTextMember(Label("get_ProjectDirectory"), m_strProjectDirectory, pVal, GetterTrace::Always);
}

STDMETHODIMP CMBXProject::put_ProjectDirectory(BSTR newVal) {
    return PutTextMember(Label("put_ProjectDirectory"), m_strProjectDirectory, newVal);
}

STDMETHODIMP CMBXProject::get_ProjectName(BSTR* pVal) {
    return GetTextMember(Label("get_ProjectName"), m_strProjectName, pVal, GetterTrace::Always);
}

STDMETHODIMP CMBXProject::put_ProjectName(BSTR newVal) {
    return PutTextMember(Label("put_ProjectName"), m_strProjectName, newVal);
}

STDMETHODIMP CMBXProject::get_ImageCommonSet(IImageCommonSet** pVal) {
    return GetChild("get_ImageCommonSet", m_pImageCommonSet, pVal);
}

STDMETHODIMP CMBXProject::put_ImageCommonSet(IImageCommonSet* newVal) {
    return PutChild("put_ImageCommonSet", m_pImageCommonSet, newVal);
}

STDMETHODIMP CMBXProject::get_ImageIndividualSets(IImageIndividualSets** pVal) {
    return GetChild("get_ImageIndividualSets", m_pImageIndividualSets, pVal);
}

STDMETHODIMP CMBXProject::put_ImageIndividualSets(IImageIndividualSets* newVal) {
    return PutChild("put_ImageIndividualSets", m_pImageIndividualSets, newVal);
}

STDMETHODIMP CMBXProject::get_FileIndividualSets(IFileIndividualSets** pVal) {
    return GetChild("get_FileIndividualSets", m_pFileIndividualSets, pVal);
}

STDMETHODIMP CMBXProject::put_FileIndividualSets(IFileIndividualSets* newVal) {
    return PutChild("put_FileIndividualSets", m_pFileIndividualSets, newVal);
}

// An index past the thirteen flags is refused; nothing outside them is touched.
STDMETHODIMP CMBXProject::get_ExtensionFlag(BYTE byteType, VARIANT_BOOL* pVal) {
    return MemberFrame(Label("get_ExtensionFlag"), [&] {
        if (!pVal) return E_POINTER;
        // BYTE is unsigned, so only the upper bound needs checking.
        if (byteType >= MAX_COUNT_EXTENSION_TYPE) return E_INVALIDARG;
        *pVal = m_ExtensionFlag[byteType];
        Trace(Label("get_ExtensionFlag"));
        return S_OK;
    });
}

STDMETHODIMP CMBXProject::put_ExtensionFlag(BYTE byteType, VARIANT_BOOL newVal) {
    return MemberFrame(Label("put_ExtensionFlag"), [&] {
        if (byteType >= MAX_COUNT_EXTENSION_TYPE) return E_INVALIDARG;
        m_ExtensionFlag[byteType] = newVal;
        Trace(Label("put_ExtensionFlag"));
        return S_OK;
    });
}

STDMETHODIMP CMBXProject::get_TextSets(ITextSets** pVal) { return GetChild("get_TextSets", m_pTextSets, pVal); }

STDMETHODIMP CMBXProject::put_TextSets(ITextSets* newVal) { return PutChild("put_TextSets", m_pTextSets, newVal); }

// The six extension-list accessors have no trace line and no handler.
STDMETHODIMP CMBXProject::get_ExtensionsTxt(BSTR* pVal) { return ToBstr(m_strExtensionsTxt, pVal); }

STDMETHODIMP CMBXProject::put_ExtensionsTxt(BSTR newVal) {
    // The change count raised here is what Reload passes to m_fileState.HoldsTheFile.
    m_strExtensionsTxt = FromBstr(newVal);
    CountModelChange();
    return S_OK;
}

STDMETHODIMP CMBXProject::get_ExtensionsImg(BSTR* pVal) { return ToBstr(m_strExtensionsImg, pVal); }

STDMETHODIMP CMBXProject::put_ExtensionsImg(BSTR newVal) {
    m_strExtensionsImg = FromBstr(newVal);
    CountModelChange();
    return S_OK;
}

STDMETHODIMP CMBXProject::get_ExtensionsTxtNone(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_ExtensionsTxtNone;
    return S_OK;
}

STDMETHODIMP CMBXProject::put_ExtensionsTxtNone(VARIANT_BOOL newVal) {
    m_ExtensionsTxtNone = newVal;
    CountModelChange();
    return S_OK;
}

// ExtensionFlag is left alone.
STDMETHODIMP CMBXProject::ClearData() {
    return MemberFrame(Label("ClearData"), [&] {
        // The change is counted before any member is touched.
        CountModelChange();
        m_strProjectDirectory.clear();
        m_strProjectName.clear();
        // Children are cleared in place, keeping their identity.
        m_pImageCommonSet->ClearData();
        m_pImageIndividualSets->ClearData();
        m_pFileIndividualSets->ClearData();
        m_pTextSets->ClearData();
        m_strExtensionsTxt.clear();
        m_strExtensionsImg.clear();
        // With VARIANT_TRUE, a cleared project's text check accepts file names without an
        // extension.
        m_ExtensionsTxtNone = VARIANT_TRUE;
        Trace(Label("ClearData"));
        return S_OK;
    });
}

// Copies through the other project's interface; the children keep their
// identity and copy contents. The single steps' results are not examined.
STDMETHODIMP CMBXProject::CopyData(IMBXProject* pVal) {
    return MemberFrame(Label("CopyData"), [&] {
        if (!pVal) return E_POINTER;
        CountModelChange();
        m_strProjectDirectory = CopyString(pVal, &IMBXProject::get_ProjectDirectory);
        m_strProjectName = CopyString(pVal, &IMBXProject::get_ProjectName);
        CopyChild(pVal, &IMBXProject::get_ImageCommonSet, m_pImageCommonSet);
        CopyChild(pVal, &IMBXProject::get_ImageIndividualSets, m_pImageIndividualSets);
        CopyChild(pVal, &IMBXProject::get_TextSets, m_pTextSets);
        CopyChild(pVal, &IMBXProject::get_FileIndividualSets, m_pFileIndividualSets);
        m_strExtensionsTxt = CopyString(pVal, &IMBXProject::get_ExtensionsTxt);
        m_strExtensionsImg = CopyString(pVal, &IMBXProject::get_ExtensionsImg);
        // Starts from the current value, so a getter that fails without writing leaves the flag as
        // it was.
        VARIANT_BOOL none = m_ExtensionsTxtNone;
        pVal->get_ExtensionsTxtNone(&none);
        m_ExtensionsTxtNone = none;
        Trace(Label("CopyData"));
        return S_OK;
    });
}

STDMETHODIMP CMBXProject::Open() {
    try {
        Trace(Label("Open"));
        // ReadXML's result is returned as is. An exception gives S_FALSE below.
        return ReadXML();
    } catch (const std::exception& e) {
        TraceCaught(Label("Open"), e);
    }
    return S_FALSE;
}

// The writer catches its own errors.
STDMETHODIMP CMBXProject::Save() {
    Trace(Label("Save"));
    return WriteXML();
}

STDMETHODIMP CMBXProject::get_SaveRefusedForChange(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_bSaveRefusedForChange ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CMBXProject::SaveOver() {
    Trace(Label("SaveOver"));
    // The true argument selects the writing-over variant; Save calls WriteXML without it.
    return WriteXML(true);
}

void CMBXProject::Reload() {
    // When the object still holds the file at this path and change count, and no trace lines are
    // wanted, nothing is read.
    const bool upToDate = m_fileState.HoldsTheFile(ProjectFilePath(), ModelChangeCount());
    if (upToDate && !WritesTraceLines()) return;
    // Replaying is allowed only when the file is held and all three child lists report
    // ElementsHeldOnlyHere.
    const bool replayable = upToDate && ElementsHeldOnlyHere();
    if (replayable && m_fileState.ReloadTrace()) {
        WriteLogLines(*m_fileState.ReloadTrace());
        return;
    }
    // Not held, or not replayable: a plain read whose lines go out directly.
    if (!replayable) {
        ReadXML();
        return;
    }
    LogLines read;
    HRESULT result;
    {
        // The braces end the batch, so ReadXML's lines are collected into read before
        // WriteLogLines writes them.
        const LogBatch kept(read);
        result = ReadXML();
    }
    WriteLogLines(read);
    // The lines are kept for later replay only after a successful read that m_fileState reports as
    // the same again, and only when read holds nothing but trace lines.
    if (result == S_OK && m_fileState.ReadTheSameAgain() && read.OnlyTraceLines())
        m_fileState.KeepReloadTrace(std::move(read));
}

bool CMBXProject::ElementsHeldOnlyHere() const {
    // These casts rely on FinalConstruct having created exactly these concrete classes through
    // MakeChild.
    return static_cast<const CTextSets*>(m_pTextSets.get())->ElementsHeldOnlyHere() &&
           static_cast<const CImageIndividualSets*>(m_pImageIndividualSets.get())->ElementsHeldOnlyHere() &&
           static_cast<const CFileIndividualSets*>(m_pFileIndividualSets.get())->ElementsHeldOnlyHere();
}

// Answers for the project as last saved: the object is reloaded from its file
// first (result ignored), replacing unsaved changes.
HRESULT CMBXProject::CheckFileExtension(const char* member, BSTR bstrFileName, VARIANT_BOOL* pVal, bool text) {
    const LogBatch lines;  // many lines in a moment (the reload's)
    return MemberFrame(Label(member), [&] {
        if (!pVal) return E_POINTER;
        *pVal = VARIANT_FALSE;
        // For example "Photo.JPG" gives "jpg": a leading dot is removed, then the result is
        // lowercased. List entries are not lowercased, so an entry such as "JPG" never matches.
        QString extension = VelmoraCOMMON::GetExtension(FromBstr(bstrFileName));
        if (extension.startsWith(u'.')) extension.remove(0, 1);
        extension = extension.toLower();
        // The reload runs before the list is read, so the answer comes from the project as its
        // file holds it.
        Reload();
        const QString& list = text ? m_strExtensionsTxt : m_strExtensionsImg;
        // With list "txt::log", the empty piece is skipped, so an empty extension never matches in
        // this loop.
        for (QStringView piece : QStringView(list).split(u':', Qt::SkipEmptyParts)) {
            if (piece == extension) {
                *pVal = VARIANT_TRUE;
                break;
            }
        }
        // For example "README" has an empty extension, and the text check accepts it while
        // ExtensionsTxtNone is nonzero. The image check never accepts it.
        if (text && m_ExtensionsTxtNone != VARIANT_FALSE && extension.isEmpty()) *pVal = VARIANT_TRUE;
        Trace(Label(member));
        return S_OK;
    });
}

STDMETHODIMP CMBXProject::CheckFileExtensionTxt(BSTR bstrFileName, VARIANT_BOOL* pVal) {
    return CheckFileExtension("CheckFileExtensionTxt", bstrFileName, pVal, true);
}

STDMETHODIMP CMBXProject::CheckFileExtensionImg(BSTR bstrFileName, VARIANT_BOOL* pVal) {
    return CheckFileExtension("CheckFileExtensionImg", bstrFileName, pVal, false);
}
