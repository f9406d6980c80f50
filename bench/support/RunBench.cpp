// Runs one whole run through COM on SOURCE and COMPARE with a new project,
// writing EVIDENCE.xlsx, and prints the run's wall time. Built twice: as
// textrun_bench (".txt" files, ExecuteText) and, with IMAGE_RUN, as
// imagerun_bench (".png" files, Execute).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "VelmoraLib_h.h"
#include "com/comdef.h"
#include "com/objbase.h"
#include "com/server.h"

namespace {

// A string passed in: a BSTR copy that frees itself.
class Str {
public:
    // Copies the UTF-16 text using the length from size(), so the BSTR needs no terminator from
    // the QString and keeps any embedded NUL characters.
    explicit Str(const QString& text)
        : text_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()))) {}
    // Copying is deleted because every copy would free the same BSTR in its destructor.
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    ~Str() { SysFreeString(text_); }
    // The BSTR lives as long as the Str, so a temporary Str(...) passed into a put_ call stays
    // valid until that call returns.
    operator BSTR() const { return text_; }

private:
    BSTR text_;
};

// Resolves a command-line path against the current directory, so the COM objects are given
// absolute directories and file names.
QString Absolute(const char* path) { return QDir(QString::fromLocal8Bit(path)).absolutePath(); }

#ifdef IMAGE_RUN
constexpr const char* kName = "imagerun_bench";
constexpr const char* kRun = "Execute";
#else
constexpr const char* kName = "textrun_bench";
constexpr const char* kRun = "ExecuteText";
#endif

// Reports the failed step with its HRESULT in hex and returns exit code 1.
int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "%s: %s failed (0x%08x)\n", kName, what, unsigned(hr));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE COMPARE EVIDENCE.xlsx\n", kName);
        return 2;
    }
    QTemporaryDir registry;  // never the user's own registry
    // The temporary directory is created in every case but used only when MOBRIX_REGISTRY_DIR is
    // not already set; an existing value is left as it is.
    if (!std::getenv("MOBRIX_REGISTRY_DIR")) setenv("MOBRIX_REGISTRY_DIR", registry.path().toUtf8().constData(), 1);
    // Both servers must register with S_OK before COM is initialised, or main exits at once.
    for (const char* server : {VELMORA_PATH, EXCEL_SERVER_PATH})
        if (const HRESULT hr = ComRegisterServer(QString::fromUtf8(server), false); hr != S_OK)
            return Fail(server, hr);
    CoInitialize(nullptr);
    int rc = 0;
    {
        // The block ends before CoUninitialize, so both smart pointers release their objects and
        // the project directory is removed while COM is still initialised.
        QTemporaryDir projectDir;
        _com_ptr_t<IMBXProject> project;
        HRESULT hr = CoCreateInstance(CLSID_MBXProject, nullptr, CLSCTX_ALL, __uuidof(IMBXProject),
                                      reinterpret_cast<void**>(&project));
        if (hr != S_OK) return Fail("MBXProject", hr);
        project->put_ProjectDirectory(Str(projectDir.path()));
        project->put_ProjectName(Str(QStringLiteral("bench")));
        // A new project lists no extensions.
#ifdef IMAGE_RUN
        project->put_ExtensionsImg(Str(QStringLiteral("png")));
#else
        project->put_ExtensionsTxt(Str(QStringLiteral("txt")));
#endif
        // The project is saved before MBXCompare is created and given it.
        if ((hr = project->Save()) != S_OK) return Fail("Save", hr);

        _com_ptr_t<IMBXCompare> compare;
        hr = CoCreateInstance(CLSID_MBXCompare, nullptr, CLSCTX_ALL, __uuidof(IMBXCompare),
                              reinterpret_cast<void**>(&compare));
        if (hr != S_OK) return Fail("MBXCompare", hr);
        compare->put_Project(project);
        compare->put_SourceDirectory(Str(Absolute(argv[1])));
        compare->put_CompareDirectory(Str(Absolute(argv[2])));
        compare->put_EvidenceFile(Str(Absolute(argv[3])));

        // Only the Execute or ExecuteText call is timed; registration and project setup are not.
        const auto start = std::chrono::steady_clock::now();
#ifdef IMAGE_RUN
        hr = compare->Execute();
#else
        hr = compare->ExecuteText();
#endif
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A failed run still prints its time, and rc becomes 1, returned after CoUninitialize.
        if (hr != S_OK) rc = Fail(kRun, hr);
        std::printf("%s %.3f s\n", kRun, seconds);
    }
    CoUninitialize();
    return rc;
}
