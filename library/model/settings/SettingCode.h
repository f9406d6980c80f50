// Setting codes: a three-letter prefix and five digits ("TXT00001",
// "IMG00042"), made by the text and the image settings collections alike.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "com/oleauto.h"

namespace settings {

// A collection holding this many settings or more makes no further code.
inline constexpr LONG kMaxSettingCount = 99999;

// The number of a code: its text from the fourth character on, read as a
// decimal integer the way _wtoi reads it (leading blanks and a sign allowed,
// 0 when no digit comes first, saturated at the int range).
int CodeNumber(const QString& code);

// The number of the next code: the largest number in use plus one; when
// that passes 99999, the lowest number from 1 that no code carries.
int NextCodeNumber(const std::vector<int>& numbers);

// CreateCD of a collection named `className` ("CTextSets") holding `count`
// elements whose codes `codeAt` reads: the next code "<prefix>%05d" as a
// new string with S_OK, or, at the limit, the limit message box, a null
// code and S_FALSE. Nothing is stored or reserved.
HRESULT CreateSettingCode(const QString& className, const QString& prefix, LONG count,
                          const std::function<QString(LONG)>& codeAt, BSTR* pVal);

}  // namespace settings
