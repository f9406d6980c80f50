// The file search of a folder as Windows does it: which names a pattern
// finds, and the order in which a folder's entries are found (Windows returns
// them in case-insensitive name order, and so do the listings here).
#pragma once

#include <QString>

namespace VelmoraCOMMON {

// UTF-16 code units after simple upper-casing, ties by plain code-unit order.
bool FileSearchLess(const QString& a, const QString& b);

// Whether a file search for pattern finds name, with the wildcards of the
// system's file search (FindFirstFile), case ignored as FileSearchLess
// ignores it:
//   "*"  any run of characters; followed by "." it stops before the name's
//        last dot, so "*.txt" finds a.txt but not a.txt.bak
//   "?"  one character other than "."; at a "." or the end of the name it
//        matches nothing, so "??.log" finds a.log and "a?" finds a
//   "."  before "*" or "?" and at the end of the pattern: a dot, or nothing
//        at the end of the name, so "*." finds names without a dot and
//        "name*.*" finds name
// Every other character is itself ("[" too). "*.*" finds every name. Names
// are matched as they are: there are no short (8.3) names to match.
bool FileSearchMatches(const QString& name, const QString& pattern);

}  // namespace VelmoraCOMMON
