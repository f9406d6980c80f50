// Fixture of the project tests: registers libVelmora.so into the test's own
// registry, creates projects through CoCreateInstance and describes a whole
// project as text, so two projects compare in one assertion.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <ostream>
#include <string>

#include "TestSupport.h"
#include "VelmoraLib_h.h"
#include "com/comdef.h"
#include "com/objbase.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace projecttest {

using ProjectPtr = _com_ptr_t<IMBXProject>;

// A string passed in: a BSTR copy that frees itself.
class Str {
public:
    explicit Str(const QString& text)
        : text_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()))) {}
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    ~Str() { SysFreeString(text_); }
    operator BSTR() const { return text_; }

private:
    BSTR text_;
};
inline Str B(const QString& text) { return Str(text); }

// The text of a string handed out; the caller's copy is freed.
inline QString Take(BSTR text) {
    QString result = text ? QString::fromUtf16(text, SysStringLen(text)) : QString();
    SysFreeString(text);
    return result;
}

// Every value of the project, its children included, one line each.
QStringList Describe(IMBXProject* project);

// Fills a project with every kind of setting: Japanese texts, characters
// only code page 932 has, one outside it, a rule with <>&" and multi-line text.
void Fill(IMBXProject* project);

// Text as code page 932 bytes (the form the Windows program writes).
std::string ToCp932(const QString& text);

// The log file's text.
QString LogText();

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new project in the test's folder with that name.
    ProjectPtr NewProject(const QString& name = QStringLiteral("sample"));
    // Where NewProject(name) keeps its file.
    std::filesystem::path FileOf(const QString& name = QStringLiteral("sample")) const;

    template <class I>
    _com_ptr_t<I> Create(REFCLSID clsid) {
        _com_ptr_t<I> object;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(I), reinterpret_cast<void**>(&object)));
        return object;
    }

    std::filesystem::path dir_;
};

}  // namespace projecttest
