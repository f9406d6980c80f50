// The name of a detail sheet of the text run's workbook.
#pragma once

#include <QString>
#include <functional>

// The first of T, T(2), T(3)... that isTaken refuses, where T is `title`
// with the characters Excel refuses in a sheet name replaced
// (XlsSheetNameText); a name never exceeds Excel's 31 characters: a long
// title is cut to 31 characters, and before a suffix to 31 less the suffix's
// length.
QString DetailSheetName(const QString& title, const std::function<bool(const QString&)>& isTaken);
