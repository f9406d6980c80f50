// Text between QString and the wrappers' _bstr_t.
#pragma once

#include <QString>

#include "com/comdef.h"

inline _bstr_t ToBstr(const QString& text) { return _bstr_t(reinterpret_cast<const OLECHAR*>(text.utf16())); }

inline QString FromBstr(const _bstr_t& text) {
    return QString::fromUtf16(static_cast<const OLECHAR*>(text), text.length());
}
