// A COM error raised by the library's own helpers (the XML readers): a
// failing HRESULT with its message text, as the compiler's COM support
// raises it. Deliberately not a std::exception, so that handlers of the
// class library's exceptions do not swallow it.
#pragma once

#include <QString>

#include "com/types.h"

namespace VelmoraCOMMON {

class ComError {
public:
    explicit ComError(HRESULT hr) : hr_(hr) {}
    // An error with its own text (what failed and why) in place of the HRESULT's.
    ComError(HRESULT hr, const QString& message) : hr_(hr), message_(message) {}
    HRESULT Error() const { return hr_; }
    // The error's own text, else the system's text for the HRESULT, e.g.
    // "Invalid pointer" for E_POINTER.
    QString ErrorMessage() const;

private:
    HRESULT hr_;
    QString message_;
};

// The message text of an HRESULT ("Unknown error 0x%08X" when it has none).
QString ComErrorMessage(HRESULT hr);

}  // namespace VelmoraCOMMON
