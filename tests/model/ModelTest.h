// Fixture of the model tests: registers libVelmora.so into the test's own
// registry and creates every object through CoCreateInstance.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

#include "TestSupport.h"
#include "VelmoraLib_h.h"
#include "com/comdef.h"
#include "com/objbase.h"
#include "com/server.h"

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) { *os << texts.join(u" | ").toStdString(); }

namespace modeltest {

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

// The text of a string handed out; the caller's copy is freed.
inline QString Take(BSTR text) {
    QString result = text ? QString::fromUtf16(text, SysStringLen(text)) : QString();
    SysFreeString(text);
    return result;
}

// True when the string handed out is allocated (an empty field is "" not null).
struct Handed {
    bool allocated;
    QString text;
};
template <class I>
Handed Get(I* object, HRESULT (STDMETHODCALLTYPE I::*getter)(BSTR*)) {
    BSTR text = nullptr;
    EXPECT_EQ(S_OK, (object->*getter)(&text));
    const bool allocated = text != nullptr;
    return {allocated, Take(text)};
}

// The trace texts (level "F") and error lines (level "E", "E:" + text) of the log.
QStringList LogLines();

class ModelTest : public ::testing::Test {
protected:
    // Tracing on writes the settings file with the log level "FLOW" before the
    // library is loaded; off, the library finds no file and logs errors only.
    explicit ModelTest(bool tracing = false) : tracing_(tracing) {}
    void SetUp() override;
    void TearDown() override;

    template <class I>
    _com_ptr_t<I> Create(REFCLSID clsid) {
        _com_ptr_t<I> object;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(I), reinterpret_cast<void**>(&object)));
        return object;
    }

    // Log lines the settings classes wrote since the last call (the server
    // frame's own lines left out).
    QStringList NewLogLines();

private:
    bool tracing_;
    qsizetype seen_ = 0;
};

// Same COM identity (IUnknown pointers equal).
bool SameObject(IUnknown* a, IUnknown* b);

}  // namespace modeltest
