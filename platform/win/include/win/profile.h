// The private-profile (INI) functions with the Windows semantics the system
// relies on: sections and keys match case-insensitively, values are trimmed
// and lose one pair of enclosing quotes, every other line of the file stays
// as it was, the file is created by the first write and rewritten atomically
// (temporary file, then rename). The text is UTF-8; a BOM is kept.
#pragma once

#include <QString>
#include <cstddef>

#include "com/types.h"

namespace win {

// An argument that Windows lets be NULL. A QString (even a null QString) is
// text; only nullptr stands for NULL, so an empty field never deletes a key.
class ProfileText {
public:
    ProfileText(std::nullptr_t) {}
    ProfileText(const QString& text) : text_(text), isNull_(false) {}
    ProfileText(const char16_t* text) : isNull_(text == nullptr) {
        if (text) text_ = QString::fromUtf16(text);
    }
    ProfileText(const char* utf8) : isNull_(utf8 == nullptr) {
        if (utf8) text_ = QString::fromUtf8(utf8);
    }
    bool isNull() const { return isNull_; }
    const QString& text() const { return text_; }

private:
    QString text_;
    bool isNull_ = true;
};

}  // namespace win

// Reads a value into `buffer` of `size` characters, always terminated.
// Section and key given: the value (or the default, trailing blanks removed,
// when the file, section or key is missing); a longer value is cut to
// size - 1 characters, which is also the answer then. Section NULL: every
// section name; key NULL: every key of the section; each name ends with a
// null character and the list with a second one, a list that does not fit
// is cut and the answer is size - 2. Answers the characters stored, without
// the final null character.
DWORD GetPrivateProfileStringW(win::ProfileText section, win::ProfileText key,
                               win::ProfileText defaultValue, WCHAR* buffer, DWORD size,
                               const QString& fileName);

// The same, storing into `returned` what the buffer would hold, up to the
// answered count (a list keeps its embedded null characters).
DWORD GetPrivateProfileStringW(win::ProfileText section, win::ProfileText key,
                               win::ProfileText defaultValue, QString& returned, DWORD size,
                               const QString& fileName);

// Writes "key=value" into the section: replaces the key's line, or adds it
// after the section's last entry, or adds the section at the end of the file.
// Key NULL deletes the whole section; value NULL deletes the key. Section NULL
// answers FALSE (as Windows does after flushing its cache). A section name
// with "]", a key with "=" or any argument with a line break is refused
// (FALSE, nothing written), as it would change other entries. The folder must
// exist. Answers TRUE on success.
BOOL WritePrivateProfileStringW(win::ProfileText section, win::ProfileText key,
                                win::ProfileText value, const QString& fileName);
