// The system's reason for a failed file operation, in the program's language:
// one wording for each cause a file operation meets (no space left, a
// read-only file system, no permission, no such file or folder, a file where
// a folder was meant, a link loop, a busy file, an I/O error, ...), and for
// any other error its number, never the system's own English text. Every
// message that names a system reason takes it from here.
#pragma once

#include <QString>

namespace win {

// The reason for the error number `error` (an errno value).
QString SystemReason(int error);

}  // namespace win
