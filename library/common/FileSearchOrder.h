// The file search of a folder as Windows does it: which names a pattern
// finds, and the order in which a folder's entries are found (Windows returns
// them in case-insensitive name order, and so do the listings here).
#pragma once

#include <QString>

namespace VelmoraCOMMON {

// UTF-16 code units after simple upper-casing, ties by plain code-unit order.
bool FileSearchLess(const QString& a, const QString& b);

// Whether a file search for pattern finds name: "*" matches any run of
// characters, "?" exactly one, every other character itself ("[" too), case
// ignored as FileSearchLess ignores it. "*.*" finds every name, names without
// a dot included.
bool FileSearchMatches(const QString& name, const QString& pattern);

}  // namespace VelmoraCOMMON
