// GUIDs in their braced text form.
#include <QString>

#include "Internal.h"
#include "com/objbase.h"

namespace com::internal {

// Prints Data1 as eight hex digits, Data2 and Data3 as four, then each Data4 byte as two, with the
// first two bytes before the last dash. The result is always 38 characters, and %X makes it upper
// case.
QString GuidToString(REFGUID g) {
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                             g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                             g.Data4[7]);
}

// Writes *guid only after every character has been checked, so a malformed text leaves the
// caller's GUID unchanged. Both upper and lower case hex digits are accepted.
bool GuidFromString(const QString& text, GUID* guid) {
    // Exactly 38 characters: braces, 32 hex digits, dashes at fixed places.
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}') return false;
    // Dash positions counted from the opening brace: 1 brace plus 8 digits puts the first dash at
    // 9, and each later group adds 4 digits and a dash.
    static constexpr int kDashes[] = {9, 14, 19, 24};
    std::uint8_t bytes[16];
    int nibble = 0;
    for (int i = 1; i < 37; ++i) {
        if (i == kDashes[0] || i == kDashes[1] || i == kDashes[2] || i == kDashes[3]) {
            if (text[i] != u'-') return false;
            continue;
        }
        char16_t c = text[i].unicode();
        int v;
        if (c >= u'0' && c <= u'9') v = c - u'0';
        else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
        else return false;
        // An even nibble count starts a byte in its high half and an odd one fills the low half.
        // For example, "{12" makes bytes[0] 0x12, and the 32 digits fill all 16 bytes.
        if (nibble % 2 == 0) bytes[nibble / 2] = static_cast<std::uint8_t>(v << 4);
        else bytes[nibble / 2] |= static_cast<std::uint8_t>(v);
        ++nibble;
    }
    // The text lists Data1 most significant digit first, so "{12345678-" gives 0x12345678 whatever
    // the host byte order.
    guid->Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
                  bytes[3];
    guid->Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    return true;
}

}  // namespace com::internal

using com::internal::GuidFromString;
using com::internal::GuidToString;

extern "C" {

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    if (!lpsz || !pclsid) return E_INVALIDARG;
    // A malformed text yields GUID_NULL and CO_E_CLASSSTRING here, while IIDFromString answers the
    // same input with E_INVALIDARG.
    if (!GuidFromString(QString::fromUtf16(lpsz), pclsid)) {
        *pclsid = GUID_NULL;
        return CO_E_CLASSSTRING;
    }
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid) {
    if (!lpsz || !piid) return E_INVALIDARG;
    if (!GuidFromString(QString::fromUtf16(lpsz), piid)) {
        *piid = GUID_NULL;
        return E_INVALIDARG;
    }
    return S_OK;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    QString text = GuidToString(rguid);
    // The buffer needs room for 38 characters plus the terminator (cchMax of at least 39). When it
    // is too small or null, nothing is written and 0 is returned; otherwise the return counts the
    // terminator.
    if (!lpsz || cchMax < text.size() + 1) return 0;
    std::memcpy(lpsz, text.utf16(), sizeof(char16_t) * text.size());
    lpsz[text.size()] = 0;
    return static_cast<int>(text.size()) + 1;
}

}  // extern "C"
