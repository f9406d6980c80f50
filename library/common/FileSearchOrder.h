// The order in which a folder's entries are found: Windows returns them in
// case-insensitive name order, and so do the listings here.
#pragma once

#include <QString>

namespace VelmoraCOMMON {

// UTF-16 code units after simple upper-casing, ties by plain code-unit order.
bool FileSearchLess(const QString& a, const QString& b);

}  // namespace VelmoraCOMMON
