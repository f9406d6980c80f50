// Sheet names Excel accepts, made from any text (a file's title, say).
#pragma once

#include <QString>

// What stands in a sheet name for a character Excel does not allow there.
inline constexpr char16_t kXlsSheetNameStandIn = u'_';

// The text with each character Excel refuses in a sheet name replaced by
// kXlsSheetNameStandIn: ":", "\", "/", "?", "*", "[", "]", and an apostrophe
// at the start or the end. The length is kept, so cutting a name to Excel's
// 31 characters before or after gives the same name; a name cut after this
// is passed again for an apostrophe the cut left at its end.
QString XlsSheetNameText(const QString& text);
