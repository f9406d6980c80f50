// The project file: Open the input, Save it, Open and Save again; the two
// saved files must be equal, byte for byte.
#include <QDir>
#include <QFile>

#include "FuzzSupport.h"
#include "VelmoraLib_h.h"
#include "com/comdef.h"
#include "com/objbase.h"
#include "com/server.h"
#include "win/modal.h"

namespace {

using ProjectPtr = _com_ptr_t<IMBXProject>;

BSTR Bstr(const QString& text) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()));
}

QString Name(IMBXProject* project) {
    BSTR name = nullptr;
    project->get_ProjectName(&name);
    const QString text = QString::fromUtf16(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

// Opens folder/p.mbxproj and saves it; the bytes saved, or empty when Open or Save failed.
QByteArray OpenAndSave(const QString& folder) {
    ProjectPtr project;
    if (FAILED(CoCreateInstance(CLSID_MBXProject, nullptr, CLSCTX_ALL, __uuidof(IMBXProject),
                                reinterpret_cast<void**>(&project))))
        fuzz::Fail("cannot create a project");
    BSTR dir = Bstr(folder), name = Bstr(QStringLiteral("p"));
    project->put_ProjectDirectory(dir);
    project->put_ProjectName(name);
    SysFreeString(dir);
    SysFreeString(name);
    if (project->Open() != S_OK || project->Save() != S_OK) return {};
    // The name may come from the file; the save went to that name, in the same folder.
    const QString saved = folder + u'/' + Name(project) + QStringLiteral(".mbxproj");
    QByteArray bytes = fuzz::ReadBytes(saved);
    if (bytes.isEmpty()) fuzz::Fail("Save answered S_OK without a file");
    QFile::remove(saved);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WorkDir();
    win::setModalHandler([](const win::ModalRequest&) { return IDOK; });
    if (CoInitialize(nullptr) != S_OK ||
        ComRegisterServer(QStringLiteral(MOBRIX_BIN_DIR "/libVelmora.so"), false) != S_OK)
        fuzz::Fail("cannot register libVelmora.so");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString folder = fuzz::WorkDir() + QStringLiteral("/project");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    fuzz::WriteBytes(folder + QStringLiteral("/p.mbxproj"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray first = OpenAndSave(folder);
    if (first.isEmpty()) return 0;
    fuzz::WriteBytes(folder + QStringLiteral("/p.mbxproj"), first);
    const QByteArray second = OpenAndSave(folder);
    if (second != first) fuzz::Fail("the saved file reads back as another project");
    if (QDir(fuzz::WorkDir()).entryList(QDir::Files | QDir::Hidden).size() != 0)
        fuzz::Fail("a save wrote outside the project folder");
    return 0;
}
