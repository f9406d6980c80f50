// Fixture of the model tests: registers libVelmora.so into the test's own
// registry and creates every object through CoCreateInstance.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

#include "ComTest.h"
#include "VelmoraLib_h.h"

// Readable failure output for texts.
inline void PrintTo(const QStringList& texts, std::ostream* os) { *os << texts.join(u" | ").toStdString(); }

namespace modeltest {

using testsupport::B;
using testsupport::Str;
using testsupport::Take;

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

class ModelTest : public testsupport::ComTest {
protected:
    // Tracing on writes the settings file with the log level "FLOW" before the
    // library is loaded; off, the library finds no file and logs errors only.
    explicit ModelTest(bool tracing = false) : tracing_(tracing) {}
    void SetUp() override;
    void TearDown() override;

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
