// Helpers of the tests that reach the library's objects through COM: strings
// passed in and handed out, the servers registered from the build, and a
// fixture base that creates objects by class identifier.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <dlfcn.h>
#include <filesystem>
#include <ostream>
#include <string>

#include "TestSupport.h"
#include "com/comdef.h"
#include "com/objbase.h"
#include "com/server.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace testsupport {

inline QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A string passed in: a BSTR copy of `text` (null for null) that frees itself.
class Str {
public:
    explicit Str(const char16_t* text) : text_(text ? SysAllocString(text) : nullptr) {}
    explicit Str(const QString& text)
        : text_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()))) {}
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    ~Str() { SysFreeString(text_); }
    operator BSTR() const { return text_; }

private:
    BSTR text_;
};
inline Str B(const char16_t* text) { return Str(text); }
inline Str B(const QString& text) { return Str(text); }
inline Str B(const std::filesystem::path& path) { return Str(Q(path)); }

// The text of a string handed out; the caller's copy is freed.
inline QString Take(BSTR text) {
    QString result = text ? QString::fromUtf16(text, SysStringLen(text)) : QString();
    SysFreeString(text);
    return result;
}

// Registers the built server `library` (e.g. "libVelmora.so") in the test's
// registry. A server library reads the settings file when the process first
// loads it and keeps that log level for the life of the process, so the first
// registration of a process loads it with tracing on, whichever test comes
// first, and leaves the data folder as it was found. What a library does at
// its first load is checked in a process of its own (expectInFreshProcess).
inline HRESULT registerServer(const std::string& library) {
    const std::filesystem::path path = binDir() / library;
    if (void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
        return ComRegisterServer(Q(path), false);
    }
    const std::filesystem::path top = dataFolder().parent_path();  // $XDG_DATA_HOME/KORVANE
    const std::filesystem::path settings = dataFolder() / "MOBRIX.INI";
    const bool hadTop = std::filesystem::exists(top);
    const bool hadSettings = std::filesystem::exists(settings);
    const std::string kept = hadSettings ? readFile(settings) : std::string();
    enableTracing();
    const HRESULT hr = ComRegisterServer(Q(path), false);
    if (!hadTop)
        std::filesystem::remove_all(top);  // the settings file and the lines of the load
    else if (hadSettings)
        writeFile(settings, kept);
    else
        std::filesystem::remove(settings);
    return hr;
}

// A fixture that creates objects through CoCreateInstance.
class ComTest : public ::testing::Test {
protected:
    template <class I>
    _com_ptr_t<I> Create(REFCLSID clsid) {
        _com_ptr_t<I> object;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(I), reinterpret_cast<void**>(&object)));
        return object;
    }
};

}  // namespace testsupport
