// The current time as seconds and its local-time text, for the logger and
// the evidence writers.
#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

#include "com/types.h"

// The class library's OLE exception: a failure with its HRESULT.
class COleException : public std::runtime_error {
public:
    explicit COleException(HRESULT sc);
    HRESULT m_sc;
};

// The current time as a 64-bit count of seconds since 1970 (UTC).
std::int64_t GetCurrentTimeValue();

// The time in local time, formatted by a strftime pattern into at most 127
// characters; empty when formatting fails or the text would be longer.
// The time zone is the one TZ named when the module was loaded; a later
// change of TZ is followed only after tzset (tests do so).
// A time that has no local time throws COleException(E_INVALIDARG).
QString FormatTimeValue(std::int64_t time, const QString& pattern);
