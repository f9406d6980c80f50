// The integer value of a typed or stored text, read the way _wtoi reads it.
#pragma once

#include <QStringView>

// Leading white space (space, tab to carriage return) skipped, an optional
// sign, then the leading decimal digits; 0 when no digit comes first. Values
// beyond 32 bits saturate at INT_MIN / INT_MAX.
int IntegerValue(QStringView text);

// Whether the text is made of the digits "0123456789" alone (false when empty).
bool IsDigitsOnly(QStringView text);
