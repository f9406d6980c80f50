// Helpers of the tests that reach the library's objects through COM: strings
// passed in and handed out, the servers registered from the build, and a
// fixture base that creates objects by class identifier.
#pragma once

#include <gtest/gtest.h>

#include <QString>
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

// Registers the built server `library` (e.g. "libVelmora.so") in the test's registry.
inline HRESULT registerServer(const std::string& library) { return ComRegisterServer(Q(binDir() / library), false); }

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
