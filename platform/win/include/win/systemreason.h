// The system's reason for a failed file operation, in the program's language:
// one wording for the causes a user meets (no space left, a read-only file
// system, no permission, no such file or folder, a folder where a file was
// meant, a name too long, a quota used up), the system's own text for the
// rest. Every message that names a system reason takes it from here.
#pragma once

#include <QString>

namespace win {

// The reason for the error number `error` (an errno value).
QString SystemReason(int error);

}  // namespace win
