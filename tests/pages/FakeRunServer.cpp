// A server library standing in for the library's comparison and evidence-file
// classes: each call is appended as one line to fake-runs.txt in the test's
// work folder; the method named by MOBRIX_FAKE_FAIL answers E_FAIL.
#include <QFile>
#include <QString>
#include <cstdlib>

#include "VelmoraLib_h.h"
#include "com/atl.h"

namespace {

// Opens the file in append mode for every line, so lines from both classes and from successive
// runs pile up in call order. If the file cannot be opened, the line is dropped.
void Record(const QString& line) {
    QFile file(QString::fromLocal8Bit(std::getenv("MOBRIX_TEST_WORK")) + QStringLiteral("/fake-runs.txt"));
    if (file.open(QIODevice::Append)) file.write((line + u'\n').toUtf8());
}

// E_FAIL only when the variable equals the method name exactly. With Execute set, Execute fails on
// both classes, since both ask for that name, while ExecuteText still succeeds.
HRESULT Answer(const char* method) {
    const char* fail = std::getenv("MOBRIX_FAKE_FAIL");
    return fail && qstrcmp(fail, method) == 0 ? E_FAIL : S_OK;
}

// A null BSTR becomes an empty string. SysStringLen gives the length, so the text is not cut at an
// embedded null.
QString Text(BSTR text) { return text ? QString::fromUtf16(text, SysStringLen(text)) : QString(); }

// Getters answer E_NOTIMPL, and each setter and action writes its name and value. Only Project,
// Execute and ExecuteText can be made to fail.
class CFakeCompare : public com::CoClass<CFakeCompare, IMBXCompare> {
public:
    STDMETHODIMP get_Project(IMBXProject**) override { return E_NOTIMPL; }
    STDMETHODIMP put_Project(IMBXProject* value) override {
        // Only whether a project was passed is written: 1 or 0.
        Record(QStringLiteral("Project ") + (value ? u'1' : u'0'));
        return Answer("Project");
    }
    STDMETHODIMP get_SourceDirectory(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_SourceDirectory(BSTR value) override {
        Record(QStringLiteral("SourceDirectory ") + Text(value));
        return S_OK;
    }
    STDMETHODIMP get_CompareDirectory(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_CompareDirectory(BSTR value) override {
        Record(QStringLiteral("CompareDirectory ") + Text(value));
        return S_OK;
    }
    STDMETHODIMP get_EvidenceFile(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_EvidenceFile(BSTR value) override {
        Record(QStringLiteral("EvidenceFile ") + Text(value));
        return S_OK;
    }
    STDMETHODIMP get_DirHierarchyCount(short*) override { return E_NOTIMPL; }
    STDMETHODIMP put_DirHierarchyCount(short value) override {
        Record(QStringLiteral("DirHierarchyCount ") + QString::number(value));
        return S_OK;
    }
    STDMETHODIMP get_CommonEnableFlag(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_CommonEnableFlag(VARIANT_BOOL value) override {
        // The VARIANT_BOOL is written as a number, so VARIANT_TRUE shows as -1 and VARIANT_FALSE
        // as 0.
        Record(QStringLiteral("CommonEnableFlag ") + QString::number(value));
        return S_OK;
    }
    STDMETHODIMP get_IndividualEnableFlag(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_IndividualEnableFlag(VARIANT_BOOL value) override {
        Record(QStringLiteral("IndividualEnableFlag ") + QString::number(value));
        return S_OK;
    }
    STDMETHODIMP ClearData() override {
        Record(QStringLiteral("ClearData"));
        return S_OK;
    }
    STDMETHODIMP Execute() override {
        Record(QStringLiteral("Execute"));
        return Answer("Execute");
    }
    STDMETHODIMP ExecuteText() override {
        Record(QStringLiteral("ExecuteText"));
        return Answer("ExecuteText");
    }
    void FinalRelease() { Record(QStringLiteral("Released")); }
};

// Same pattern as CFakeCompare for the evidence-file interface: setters record, getters answer
// E_NOTIMPL, and Project and Execute follow the fail variable.
class CFakeEvidence : public com::CoClass<CFakeEvidence, IEvidenceFile> {
public:
    STDMETHODIMP get_Directory(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Directory(BSTR value) override {
        Record(QStringLiteral("Directory ") + Text(value));
        return S_OK;
    }
    STDMETHODIMP get_EvidenceFile(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_EvidenceFile(BSTR value) override {
        Record(QStringLiteral("EvidenceFile ") + Text(value));
        return S_OK;
    }
    STDMETHODIMP get_Project(IMBXProject**) override { return E_NOTIMPL; }
    STDMETHODIMP put_Project(IMBXProject* value) override {
        Record(QStringLiteral("Project ") + (value ? u'1' : u'0'));
        return Answer("Project");
    }
    STDMETHODIMP ClearData() override {
        Record(QStringLiteral("ClearData"));
        return S_OK;
    }
    STDMETHODIMP Execute() override {
        Record(QStringLiteral("Execute"));
        return Answer("Execute");
    }
    void FinalRelease() { Record(QStringLiteral("Released")); }
};

// Registrar script: under HKCR\CLSID, NoRemove keeps the CLSID key itself and ForceRemove rebuilds
// this class's key. InprocServer32 gets the module path in place of %MODULE%.
constexpr char16_t kCompareScript[] = uR"(
HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{FCA5969D-2D0D-4491-A0C4-486F309EE134}' = s 'MBXCompare Class'
        {
            InprocServer32 = s '%MODULE%'
        }
    }
})";

constexpr char16_t kEvidenceScript[] = uR"(
HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{A3E1AC09-5C4F-4360-A945-99D77EC747DD}' = s 'EvidenceFile Class'
        {
            InprocServer32 = s '%MODULE%'
        }
    }
})";

// Ties each fake class to the real class id and its script, so creating those class ids, once
// registered, builds these fakes.
com::ObjectEntry objectMap[] = {
    com::ObjectEntryFor<CFakeCompare>(CLSID_MBXCompare, kCompareScript),
    com::ObjectEntryFor<CFakeEvidence>(CLSID_EvidenceFile, kEvidenceScript),
};

// The module serves the objects listed in objectMap; the macros below export the server entry
// points for it.
com::Module module(objectMap);

}  // namespace

COM_SERVER_MODULE(module)
COM_SERVER_EXPORTS()
