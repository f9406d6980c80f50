// The bytes of a project file (written to disk by VelmoraCOMMON::ReplaceFile). A project
// file is XML 1.0 declared "Shift_JIS" and written in code page 932, as the
// Windows program writes it; the reader (VelmoraCOMMON::ParseXmlFile) reads
// a declared Shift_JIS as code page 932 too.
#pragma once

#include <QByteArray>
#include <QString>
#include <libxml/tree.h>

#include "com/types.h"

namespace project {

// The largest project file that is read or written: 64 MiB. A larger file is
// refused before it is read (it would hold the program for seconds and take
// gigabytes of memory), and a project that would make a larger file is not
// saved, so every file a save makes can be opened again.
inline constexpr qint64 kMaxProjectFileBytes = qint64(64) * 1024 * 1024;

// The tree below `root` as a project file: the declaration (version "1.0",
// encoding "Shift_JIS", standalone), one element per line indented by two
// spaces per depth, CR LF line ends. Throws VelmoraCOMMON::ComError.
QByteArray SerializeProjectFile(xmlNodePtr root);

// Text of an XML document in code page 932; a character that code page 932
// cannot hold, or would read back as another character (the yen sign
// becomes a backslash there), is written as a character reference "&#N;".
// Only for text where such a reference is allowed (element content).
QByteArray ToCp932Xml(const QString& text);

}  // namespace project
